-- SPDX-License-Identifier: GPL-3.0-or-later
-- Brings a school's database from version 2 to version 3: each run keeps the login of the
-- machine that sent it, set by the server; the server checks the shape and size of the wrong
-- problems and of the sheet, the ranges of a run's numbers and a child's name by the program's
-- own rule; run ids are unique within their class only. Run once, as the database's owner:
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f upgrade-3.sql
-- Runs kept before it carry the sender "unknown". Until then the machines keep their runs and
-- say that the database is of an old form.
--
-- Rows already stored are kept as they are. A check that some old row fails is left NOT VALID
-- (it holds for every new row) and said in a NOTICE with the count of such rows; the program
-- leaves those rows out of what it shows and says how many it left out.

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

\ir sender.sql

\ir checks.sql

-- Earlier versions sent a lost sheet as one of unit 0; that is no sheet.
UPDATE runs SET sheet = NULL WHERE sheet ->> 'unit' = '0';

ALTER TABLE runs DROP CONSTRAINT runs_pkey, ADD PRIMARY KEY (class_id, id);

ALTER TABLE runs
    DROP CONSTRAINT runs_problems_check,
    ADD CONSTRAINT runs_problems_check CHECK (problems IN (10, 20, 30, 50, 100)),
    DROP CONSTRAINT runs_seconds_check,
    ADD CONSTRAINT runs_seconds_check CHECK (seconds BETWEEN 0 AND 3600) NOT VALID,
    ADD CONSTRAINT runs_started_check CHECK (isfinite(started)) NOT VALID,
    ADD CONSTRAINT runs_repeat_of_check CHECK (length(repeat_of) BETWEEN 1 AND 64) NOT VALID,
    ADD CONSTRAINT runs_sheet_check CHECK (sheet IS NULL OR hyakumasu_sheet_ok(sheet)) NOT VALID,
    ADD CONSTRAINT runs_wrong_count_problems CHECK (wrong_count <= problems) NOT VALID,
    ADD CONSTRAINT runs_wrong_check CHECK (hyakumasu_facts_ok(wrong, wrong_count)) NOT VALID;
ALTER TABLE children
    DROP CONSTRAINT children_name_check,
    ADD CONSTRAINT children_name_check CHECK (hyakumasu_name_ok(name)) NOT VALID;

DO $$
DECLARE
    c record;
    failing bigint;
BEGIN
    FOR c IN SELECT conrelid::regclass AS tab, conname, pg_get_constraintdef(oid) AS def
             FROM pg_constraint
             WHERE contype = 'c' AND NOT convalidated
                   AND conrelid IN ('runs'::regclass, 'children'::regclass) LOOP
        EXECUTE format('SELECT count(*) FROM %s WHERE NOT coalesce(%s, true)', c.tab,
                       substring(c.def FROM '^CHECK (.*) NOT VALID$'))
            INTO failing;
        IF failing = 0 THEN
            EXECUTE format('ALTER TABLE %s VALIDATE CONSTRAINT %I', c.tab, c.conname);
        ELSE
            RAISE NOTICE '% rows of % fail %; they are kept, and the program leaves them out',
                failing, c.tab, c.conname;
        END IF;
    END LOOP;
END
$$;

INSERT INTO schema_version (version) VALUES (3);

COMMIT;
