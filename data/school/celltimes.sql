-- SPDX-License-Identifier: GPL-3.0-or-later
-- Each problem's time of a drill on screen, read by runs.sql (a new server) and by the step to
-- version 5 alike (psql's \ir), so the two cannot come apart. Safe to read twice.

-- The program's compact form: a byte 1, then for each problem answered the tenths of a second
-- it took as an unsigned little-endian 16-bit number; no more times than problems, and all of
-- them within the run's seconds and 2 seconds of slack (the clock shows whole seconds).
CREATE OR REPLACE FUNCTION hyakumasu_cell_times_ok(t bytea, seconds integer, problems integer)
    RETURNS boolean LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    n integer;
    most integer;
    total integer := 0;
BEGIN
    IF t IS NULL OR seconds IS NULL OR problems IS NULL THEN
        RETURN false;
    END IF;
    IF length(t) < 3 OR length(t) % 2 <> 1 OR get_byte(t, 0) <> 1 THEN
        RETURN false;
    END IF;
    n := (length(t) - 1) / 2;
    IF n > problems THEN
        RETURN false;
    END IF;
    most := 10 * (seconds + 2);
    FOR i IN 0 .. n - 1 LOOP
        total := total + get_byte(t, 1 + 2 * i) + 256 * get_byte(t, 2 + 2 * i);
        IF total > most THEN
            RETURN false;
        END IF;
    END LOOP;
    RETURN true;
END
$$;

-- None for a run done on paper or kept before drills timed their problems.
ALTER TABLE runs ADD COLUMN IF NOT EXISTS cell_times bytea;
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = 'runs'::regclass
                   AND conname = 'runs_cell_times_check') THEN
        ALTER TABLE runs ADD CONSTRAINT runs_cell_times_check CHECK (cell_times IS NULL
            OR (source <> 3 AND hyakumasu_cell_times_ok(cell_times, seconds, problems)));
    END IF;
END
$$;
