-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 4 to version 5. Run once, as the database's owner:
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-5.sql

BEGIN;

-- ---- The class's plan (class_plans), which the teacher's board follows. ----
-- Needs nothing of the runs; safe to run on a server that has the table already.
\ir classplan.sql
-- ---- end of the class's plan ----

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

COMMIT;
