-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 1 to version 2: the number printed on a sheet done
-- on paper is kept with its run. Run once, as the database's owner:
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-2.sql
-- Until then the machines keep their runs and say that the database is of an old form.

BEGIN;

DO $$
BEGIN
    IF (SELECT max(version) FROM schema_version) <> 1 THEN
        RAISE EXCEPTION 'this script upgrades version 1 only';
    END IF;
END
$$;

ALTER TABLE runs ADD COLUMN sheet_no text CHECK (length(sheet_no) BETWEEN 1 AND 32);
INSERT INTO schema_version (version) VALUES (2);

COMMIT;
