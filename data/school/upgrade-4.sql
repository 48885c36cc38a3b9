-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 3 to version 4, the form for a city's server: the
-- runs in one partition per month, each ended month kept in class order; a sheet in the
-- program's compact form; rights found through an index of the classes' roles. Run once, as
-- the database's owner, with the machines' sending stopped or not (they wait):
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-4.sql
-- It copies every run, so it takes a while and twice the runs' disk for that time. Until it
-- has run, the program says that the database is of an old form and the machines keep their
-- runs.
--
-- Rows kept around the checks stay kept: a check that some old row fails is left NOT VALID (it
-- holds for every new row) and said in a NOTICE with the count of such rows, and the program
-- leaves those rows out. A sheet that could not be read before cannot be read now either.

BEGIN;

DO $$
BEGIN
    IF (SELECT max(version) FROM schema_version) <> 3 THEN
        RAISE EXCEPTION 'this script upgrades version 3 only';
    END IF;
END
$$;

-- Nobody adds a run while they are copied.
LOCK TABLE runs IN EXCLUSIVE MODE;

-- The old table aside, under names the new one does not take.
ALTER TABLE runs RENAME TO runs_3;
ALTER TABLE runs_3 RENAME CONSTRAINT runs_pkey TO runs_3_pkey;
ALTER TABLE runs_3 RENAME CONSTRAINT runs_seq_key TO runs_3_seq_key;
ALTER INDEX runs_class_started RENAME TO runs_3_class_started;
ALTER INDEX runs_child RENAME TO runs_3_child;
ALTER SEQUENCE runs_seq_seq RENAME TO runs_3_seq_seq;
DROP POLICY classes_machine ON classes;
DROP POLICY classes_teacher ON classes;
DROP POLICY children_machine ON children;
DROP POLICY children_teacher ON children;

\ir checks.sql
\ir runs.sql

-- A sheet of version 3 (JSON) in the compact form; one the checks refuse becomes a byte no
-- sheet starts with, so that it stays unreadable and the row left out.
CREATE FUNCTION pg_temp.sheet_bytes(s jsonb) RETURNS bytea LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    hex text;
BEGIN
    IF s IS NULL THEN
        RETURN NULL;
    END IF;
    IF NOT coalesce(hyakumasu_sheet_ok(s), false) THEN
        RETURN '\x00';
    END IF;
    hex := '01' || lpad(to_hex((s ->> 'unit')::integer), 2, '0');
    IF (s ->> 'unit')::integer <= 14 THEN
        hex := hex || (SELECT string_agg(lpad(to_hex(v::integer), 2, '0') || '00', '' ORDER BY n)
                       FROM jsonb_array_elements_text(s -> 'col') WITH ORDINALITY t(v, n))
                   || (SELECT string_agg(lpad(to_hex(v::integer), 2, '0') || '00', '' ORDER BY n)
                       FROM jsonb_array_elements_text(s -> 'row') WITH ORDINALITY t(v, n))
                   || (SELECT string_agg(lpad(to_hex(v::integer), 2, '0'), '' ORDER BY n)
                       FROM jsonb_array_elements_text(s -> 'cells') WITH ORDINALITY t(v, n));
    ELSE
        hex := hex || (SELECT string_agg(lpad(to_hex((f ->> 0)::integer), 2, '0') || '00'
                                         || lpad(to_hex((f ->> 1)::integer), 2, '0') || '00'
                                         || lpad(to_hex((f ->> 2)::integer), 2, '0'),
                                         '' ORDER BY n)
                       FROM jsonb_array_elements(s -> 'problems') WITH ORDINALITY t(f, n));
    END IF;
    RETURN decode(hex, 'hex');
END
$$;

-- The checks off while the old rows come over, then back as they were: each validated when
-- every row holds it, else left NOT VALID and said.
CREATE TEMPORARY TABLE checks_of_runs ON COMMIT DROP AS
    SELECT conname, pg_get_constraintdef(oid) AS def FROM pg_constraint
    WHERE conrelid = 'runs'::regclass AND contype = 'c';
DO $$
DECLARE
    c record;
BEGIN
    FOR c IN SELECT conname FROM checks_of_runs LOOP
        EXECUTE format('ALTER TABLE runs DROP CONSTRAINT %I', c.conname);
    END LOOP;
END
$$;

-- A month for every month the runs cover, and the months ahead.
DO $$
BEGIN
    PERFORM hyakumasu_add_months(min(started)::date, max(started)::date)
        FROM runs_3 WHERE isfinite(started);
END
$$;

INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, seconds, wrong_count,
                  wrong, ending, source, repeat_of, sheet, sheet_no, received, machine, seq)
    OVERRIDING SYSTEM VALUE
    SELECT id, class_id, child_id, started, unit, problems, large, seconds, wrong_count, wrong,
           ending, source, repeat_of, pg_temp.sheet_bytes(sheet), sheet_no, received, machine,
           seq
    FROM runs_3;
DO $$
BEGIN
    PERFORM setval(pg_get_serial_sequence('runs', 'seq'), coalesce(max(seq), 0) + 1, false)
        FROM runs;
END
$$;

DO $$
DECLARE
    c record;
    failing bigint;
BEGIN
    FOR c IN SELECT conname, def FROM checks_of_runs ORDER BY conname LOOP
        EXECUTE format('SELECT count(*) FROM runs WHERE NOT coalesce(%s, true)',
                       substring(c.def FROM '^CHECK (.*)$'))
            INTO failing;
        EXECUTE format('ALTER TABLE runs ADD CONSTRAINT %I %s NOT VALID', c.conname, c.def);
        IF failing = 0 THEN
            EXECUTE format('ALTER TABLE runs VALIDATE CONSTRAINT %I', c.conname);
        ELSE
            RAISE NOTICE '% rows of runs fail %; they are kept, and the program leaves them out',
                failing, c.conname;
        END IF;
    END LOOP;
END
$$;

DROP TABLE runs_3;

\ir sender.sql
\ir notify.sql
\ir rights.sql

DO $$ BEGIN PERFORM hyakumasu_maintain(); END $$;

INSERT INTO schema_version (version) VALUES (4);

COMMIT;

ANALYZE runs;
