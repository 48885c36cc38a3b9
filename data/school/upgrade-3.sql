-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 2 to version 3: each run keeps the login of the
-- machine that sent it, set by the server. Run once, as the database's owner:
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-3.sql
-- Runs kept before it carry the sender "unknown". Until then the machines keep their runs and
-- say that the database is of an old form.

BEGIN;

DO $$
BEGIN
    IF (SELECT max(version) FROM schema_version) <> 2 THEN
        RAISE EXCEPTION 'this script upgrades version 2 only';
    END IF;
END
$$;

ALTER TABLE runs ADD COLUMN machine text NOT NULL DEFAULT 'unknown';
ALTER TABLE runs ALTER COLUMN machine SET DEFAULT session_user;

CREATE FUNCTION runs_machine() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'UPDATE' THEN
        NEW.machine := OLD.machine;
    ELSE
        NEW.machine := session_user;
    END IF;
    RETURN NEW;
END
$$;
CREATE TRIGGER runs_machine BEFORE INSERT OR UPDATE ON runs
    FOR EACH ROW EXECUTE FUNCTION runs_machine();

INSERT INTO schema_version (version) VALUES (3);

COMMIT;
