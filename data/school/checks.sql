-- SPDX-License-Identifier: GPL-3.0-or-later
-- The functions the checks of the runs and names call, read by schema.sql and by the step to
-- version 3 alike (psql's \ir), so the two cannot come apart.

-- What the server keeps is checked here as the program checks what it reads back, so that no
-- machine can store a value the program would not have written. Plain functions, run with the
-- rights of whoever inserts.
CREATE OR REPLACE FUNCTION hyakumasu_number_ok(v jsonb, lo integer, hi integer) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    t text;
BEGIN
    IF v IS NULL OR jsonb_typeof(v) <> 'number' THEN
        RETURN false;
    END IF;
    t := v #>> '{}';
    RETURN t ~ '^-?[0-9]{1,6}$' AND t::integer BETWEEN lo AND hi;
END
$$;

-- [a, b, op]: two numbers of a problem (a division's divisor and quotient) and its operation.
CREATE OR REPLACE FUNCTION hyakumasu_fact_ok(f jsonb) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF f IS NULL OR jsonb_typeof(f) <> 'array' THEN
        RETURN false;
    END IF;
    IF jsonb_array_length(f) <> 3 THEN
        RETURN false;
    END IF;
    RETURN hyakumasu_number_ok(f -> 0, 0, 99) AND hyakumasu_number_ok(f -> 1, 0, 99)
        AND hyakumasu_number_ok(f -> 2, 1, 4);
END
$$;

-- An array of at most `most` problems.
CREATE OR REPLACE FUNCTION hyakumasu_facts_ok(facts jsonb, most integer) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF facts IS NULL OR most IS NULL OR jsonb_typeof(facts) <> 'array' THEN
        RETURN false;
    END IF;
    IF jsonb_array_length(facts) > most THEN
        RETURN false;
    END IF;
    RETURN NOT EXISTS (SELECT 1 FROM jsonb_array_elements(facts) f WHERE NOT hyakumasu_fact_ok(f));
END
$$;

-- An array of exactly n numbers from lo to hi.
CREATE OR REPLACE FUNCTION hyakumasu_numbers_ok(a jsonb, n integer, lo integer, hi integer) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF a IS NULL OR jsonb_typeof(a) <> 'array' THEN
        RETURN false;
    END IF;
    IF jsonb_array_length(a) <> n THEN
        RETURN false;
    END IF;
    RETURN NOT EXISTS (SELECT 1 FROM jsonb_array_elements(a) v
                       WHERE NOT hyakumasu_number_ok(v, lo, hi));
END
$$;

-- A problem set: {"unit", "col", "row", "cells"} for the hundred squares (units 1 to 14, every
-- cell once), {"unit", "problems"} for the hundred problems (units 15 to 20), nothing more.
CREATE OR REPLACE FUNCTION hyakumasu_sheet_ok(sheet jsonb) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    keys text[];
BEGIN
    IF sheet IS NULL OR jsonb_typeof(sheet) <> 'object' THEN
        RETURN false;
    END IF;
    IF NOT hyakumasu_number_ok(sheet -> 'unit', 1, 20) THEN
        RETURN false;
    END IF;
    SELECT array_agg(k ORDER BY k) INTO keys FROM jsonb_object_keys(sheet) k;
    IF (sheet ->> 'unit')::integer > 14 THEN
        IF keys IS DISTINCT FROM ARRAY['problems', 'unit']
            OR NOT hyakumasu_facts_ok(sheet -> 'problems', 100) THEN
            RETURN false;
        END IF;
        RETURN jsonb_array_length(sheet -> 'problems') = 100;
    END IF;
    IF keys IS DISTINCT FROM ARRAY['cells', 'col', 'row', 'unit']
        OR NOT hyakumasu_numbers_ok(sheet -> 'col', 10, 0, 99)
        OR NOT hyakumasu_numbers_ok(sheet -> 'row', 10, 0, 99)
        OR NOT hyakumasu_numbers_ok(sheet -> 'cells', 100, 0, 99) THEN
        RETURN false;
    END IF;
    RETURN (SELECT count(DISTINCT c) FROM jsonb_array_elements(sheet -> 'cells') c) = 100;
END
$$;

-- A child's name as the program takes it: 1 to 20 characters (code points of its composed
-- form), no control, line-break or bidirectional formatting character, not blanks alone.
CREATE OR REPLACE FUNCTION hyakumasu_name_ok(n text) RETURNS boolean
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT coalesce(length(normalize(n, NFC)) BETWEEN 1 AND 20
        AND n !~ '[\x01-\x1f\x7f-\x9f\u2028\u2029\u200e\u200f\u202a-\u202e\u2066-\u2069\u061c]'
        AND n ~ '[^ \u00a0\u00ad\u1680\u180e\u2000-\u200d\u202f\u205f\u2060-\u2064\u3000\ufeff]',
        false)
$$;

-- A sheet in the program's compact form: a format byte 1, the unit, then for the hundred
-- squares ten column and ten row headers (16-bit little-endian) and the hundred cells (one
-- byte each, every cell once), for the hundred problems a hundred problems of 5 bytes (a and
-- b 16-bit little-endian, the operation).
CREATE OR REPLACE FUNCTION hyakumasu_sheet_ok(sheet bytea) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    unit integer;
    seen boolean[];
    c integer;
    at integer;
BEGIN
    IF sheet IS NULL OR length(sheet) < 2 OR get_byte(sheet, 0) <> 1 THEN
        RETURN false;
    END IF;
    unit := get_byte(sheet, 1);
    IF unit BETWEEN 1 AND 14 THEN
        IF length(sheet) <> 142 THEN
            RETURN false;
        END IF;
        FOR at IN 2 .. 40 BY 2 LOOP
            IF get_byte(sheet, at) > 99 OR get_byte(sheet, at + 1) <> 0 THEN
                RETURN false;
            END IF;
        END LOOP;
        seen := array_fill(false, ARRAY[100]);
        FOR at IN 42 .. 141 LOOP
            c := get_byte(sheet, at);
            IF c > 99 OR seen[c + 1] THEN
                RETURN false;
            END IF;
            seen[c + 1] := true;
        END LOOP;
        RETURN true;
    END IF;
    IF unit NOT BETWEEN 15 AND 20 OR length(sheet) <> 502 THEN
        RETURN false;
    END IF;
    FOR at IN 2 .. 497 BY 5 LOOP
        IF get_byte(sheet, at) > 99 OR get_byte(sheet, at + 1) <> 0
            OR get_byte(sheet, at + 2) > 99 OR get_byte(sheet, at + 3) <> 0
            OR get_byte(sheet, at + 4) NOT BETWEEN 1 AND 4 THEN
            RETURN false;
        END IF;
    END LOOP;
    RETURN true;
END
$$;
