-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 6 to version 7. Run once, as the database's owner,
-- with the machines' sending stopped or not (they wait):
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-7.sql
-- Until it has run, the program says that the database is of an old form and the machines
-- keep their runs.

BEGIN;

DO $$
BEGIN
    IF (SELECT max(version) FROM schema_version) IS DISTINCT FROM 6 THEN
        RAISE EXCEPTION 'this script upgrades version 6 only';
    END IF;
END
$$;

-- ---- The kept months counted, and the period's questions as functions. ----
-- Each class's ended months keep their missed facts counted rather than listed run by run,
-- and the CSV and the most-missed facts are asked through functions whose plans the server
-- keeps. The kept months are made anew from the runs, at once (a few seconds a million runs),
-- the months' writers waiting while they are; no run changes.
DROP TABLE class_months;
\ir months.sql
DO $$ BEGIN RAISE NOTICE '% class months kept', hyakumasu_build_months(); END $$;
-- ---- end of the kept months ----

INSERT INTO schema_version (version) VALUES (7);

COMMIT;
