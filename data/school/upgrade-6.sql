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
-- while it is (a few seconds a million runs). The table as version 6 has it; the step to
-- version 7 makes it anew.
-- Per class and ended month that has runs, the month's part of the values the program asks:
-- csv as the program's CSV statement gives it (per run in start order, its fields packed),
-- missed as its most-missed statement does (per run with missed facts: unit, facts, zero
-- byte; none when no run missed any), and how many runs.
CREATE TABLE IF NOT EXISTS class_months (
    class_id integer NOT NULL REFERENCES classes (id),
    month date NOT NULL,
    runs integer NOT NULL,
    csv bytea NOT NULL,
    missed bytea,
    PRIMARY KEY (class_id, month)
);

-- Whoever reads a class's runs reads its months; only the schema's own functions write them.
REVOKE ALL ON class_months FROM PUBLIC;
GRANT SELECT ON class_months TO hyakumasu_machine, hyakumasu_teacher;
ALTER TABLE class_months ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS class_months_machine_read ON class_months;
CREATE POLICY class_months_machine_read ON class_months FOR SELECT TO hyakumasu_machine
    USING (class_id = ANY ((SELECT hyakumasu_machine_classes())::integer[]));
DROP POLICY IF EXISTS class_months_teacher_read ON class_months;
CREATE POLICY class_months_teacher_read ON class_months FOR SELECT TO hyakumasu_teacher
    USING (class_id = ANY ((SELECT hyakumasu_teacher_classes())::integer[]));

-- A month's row never differs from its runs: any run added, changed or removed drops the
-- rows of its class and month, which read live until the maintenance builds them again. In
-- the writer's session (a machine's insert, a teacher's removed name), so as the owner.
CREATE OR REPLACE FUNCTION hyakumasu_runs_changed() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        DELETE FROM class_months
            WHERE class_id = OLD.class_id AND month = date_trunc('month', OLD.started)::date;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        DELETE FROM class_months
            WHERE class_id = NEW.class_id AND month = date_trunc('month', NEW.started)::date;
    END IF;
    RETURN NULL;
END
$$;
-- Emptied at once, a month (or all of them) keeps nothing: every row goes, which is rare.
CREATE OR REPLACE FUNCTION hyakumasu_months_truncated() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    DELETE FROM class_months;
    RETURN NULL;
END
$$;

-- Builds the rows of the ended months' classes that have runs and no row; gives how many. A
-- month's writers wait while its rows are built, so that a run sent meanwhile drops the row
-- after it is there. Only while every check holds: the values are asked only then.
CREATE OR REPLACE FUNCTION hyakumasu_build_months() RETURNS integer
    LANGUAGE plpgsql SECURITY DEFINER SET client_encoding = 'UTF8' AS $$
DECLARE
    p record;
    n integer;
    built integer := 0;
BEGIN
    IF NOT hyakumasu_runs_checked() THEN
        RETURN 0;
    END IF;
    FOR p IN SELECT c.relname AS part, to_date(substr(c.relname, 6), 'YYYY_MM') AS month
             FROM pg_inherits h JOIN pg_class c ON c.oid = h.inhrelid
             WHERE h.inhparent = 'runs'::regclass
                   AND c.relname ~ '^runs_[0-9]{4}_[0-9]{2}$'
                   AND to_date(substr(c.relname, 6), 'YYYY_MM') + interval '1 month'
                       <= date_trunc('month', current_date)
             ORDER BY 1 LOOP
        EXECUTE format('LOCK TABLE %I IN SHARE MODE', p.part);
        -- The same bytes as the program's statements give of these runs.
        INSERT INTO class_months (class_id, month, runs, csv, missed)
            SELECT class_id, p.month, count(*),
                   string_agg(int8send(coalesce(child_id, 0)) || timestamp_send(started)
                              || int8send(((((((unit::int8 * 128 + problems) * 2 + large::int)
                                               * 4096 + seconds) * 128 + wrong_count) * 8
                                            + ending) * 4 + source))
                              || textsend(id)
                              || CASE WHEN wrong = '[]' THEN '\x0000'::bytea
                                 ELSE '\x00'::bytea || textsend(wrong::text) || '\x00'::bytea
                                 END, ''::bytea ORDER BY started, seq),
                   string_agg(int2send(unit) || textsend(wrong::text) || '\x00'::bytea,
                              ''::bytea ORDER BY started, seq) FILTER (WHERE wrong <> '[]')
            FROM runs
            WHERE started >= p.month::timestamp
                  AND started < p.month::timestamp + interval '1 month'
                  AND class_id NOT IN (SELECT class_id FROM class_months WHERE month = p.month)
            GROUP BY class_id;
        GET DIAGNOSTICS n = ROW_COUNT;
        built := built + n;
    END LOOP;
    RETURN built;
END
$$;

-- Each function names its tables through this schema alone: no schema the caller puts first,
-- nor a temporary table of the caller's, stands in for them.
DO $$
BEGIN
    EXECUTE format('ALTER FUNCTION hyakumasu_runs_changed() SET search_path = %I, pg_catalog, '
                   'pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION hyakumasu_months_truncated() SET search_path = %I, '
                   'pg_catalog, pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION hyakumasu_build_months() SET search_path = %I, pg_catalog, '
                   'pg_temp', current_schema());
END
$$;
REVOKE ALL ON FUNCTION hyakumasu_runs_changed(), hyakumasu_months_truncated(),
    hyakumasu_build_months() FROM PUBLIC;

DROP TRIGGER IF EXISTS class_months_changed ON runs;
CREATE TRIGGER class_months_changed AFTER INSERT OR UPDATE OR DELETE ON runs
    FOR EACH ROW EXECUTE FUNCTION hyakumasu_runs_changed();
-- TRUNCATE fires on the table named: the whole table, and each month made so far (the
-- maintenance gives each new month its own, hyakumasu_add_months).
DROP TRIGGER IF EXISTS class_months_truncated ON runs;
CREATE TRIGGER class_months_truncated AFTER TRUNCATE ON runs
    FOR EACH STATEMENT EXECUTE FUNCTION hyakumasu_months_truncated();
DO $$
DECLARE
    p name;
BEGIN
    FOR p IN SELECT c.relname FROM pg_inherits h JOIN pg_class c ON c.oid = h.inhrelid
             WHERE h.inhparent = 'runs'::regclass LOOP
        EXECUTE format('DROP TRIGGER IF EXISTS class_months_truncated ON %I', p);
        EXECUTE format('CREATE TRIGGER class_months_truncated AFTER TRUNCATE ON %I '
                       'FOR EACH STATEMENT EXECUTE FUNCTION hyakumasu_months_truncated()', p);
    END LOOP;
END
$$;
\ir maintain.sql
DO $$ BEGIN RAISE NOTICE '%', hyakumasu_maintain(); END $$;
-- ---- end of the class months ----

INSERT INTO schema_version (version) VALUES (6);

COMMIT;
