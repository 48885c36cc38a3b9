-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 5 to version 6. Run once, as the database's owner,
-- with the machines' sending stopped or not (they wait):
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-6.sql
-- Until it has run, the program says that the database is of an old form and the machines
-- keep their runs.

BEGIN;

DO $$
BEGIN
    IF (SELECT max(version) FROM schema_version) IS DISTINCT FROM 5 THEN
        RAISE EXCEPTION 'this script upgrades version 5 only';
    END IF;
END
$$;

-- ---- The checks' names. ----
-- A server brought from version 3 by upgrade-4.sql has some checks of the runs under a name
-- ended by "1" (runs_unit_check1), which hyakumasu_runs_checked() does not know: every view
-- then read each row by itself. Each gets its own name back; a name already there is left.
DO $$
DECLARE
    c record;
BEGIN
    FOR c IN SELECT conname FROM pg_constraint
             WHERE conrelid = 'runs'::regclass AND contype = 'c' AND conname ~ '^runs_.*_check1$'
                   AND NOT EXISTS (SELECT 1 FROM pg_constraint o
                                   WHERE o.conrelid = 'runs'::regclass
                                         AND o.conname = left(pg_constraint.conname, -1)) LOOP
        EXECUTE format('ALTER TABLE runs RENAME CONSTRAINT %I TO %I', c.conname,
                       left(c.conname, -1));
    END LOOP;
END
$$;
-- ---- end of the checks' names ----

-- ---- Each class's ended months kept ready (class_months). ----
-- The table, its rights and the triggers that drop a month's row when its runs change; then
-- the maintenance that builds the rows, which is run at once: every ended month of a server
-- that holds runs is put in class order (if not yet) and built, the month's writers waiting
-- while it is (a few seconds a million runs).
\ir months.sql
\ir maintain.sql
DO $$ BEGIN RAISE NOTICE '%', hyakumasu_maintain(); END $$;
-- ---- end of the class months ----

INSERT INTO schema_version (version) VALUES (6);

COMMIT;
