-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 4 to version 5. Run once, as the database's owner,
-- with the machines' sending stopped or not (they wait):
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-5.sql
-- Until it has run, the program says that the database is of an old form and the machines
-- keep their runs.

BEGIN;

DO $$
BEGIN
    IF (SELECT max(version) FROM schema_version) IS DISTINCT FROM 4 THEN
        RAISE EXCEPTION 'this script upgrades version 4 only';
    END IF;
END
$$;

-- ---- The class's plan (class_plans), which the teacher's board follows. ----
-- Needs nothing of the runs; safe to run on a server that has the table already.
\ir classplan.sql
-- ---- end of the class's plan ----

-- ---- Each problem's time of a drill on screen (runs.cell_times). ----
-- A column no old run has a value in, so nothing is copied and the check reads no old row's
-- times. A server brought to version 4 by the upgrade-4.sql beside this file has the column
-- already; then only the version is new.
\ir celltimes.sql
-- ---- end of the problem times ----

-- ---- The city server's speed ----
-- A version-4 database gets what runs.sql now sets on a new one: no parallel workers for the
-- program's short questions, whose start cost more than they saved. Safe to run again.
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET max_parallel_workers_per_gather = 0',
                   current_database());
END
$$;
-- ---- end of the city server's speed ----

INSERT INTO schema_version (version) VALUES (5);

COMMIT;
