-- SPDX-License-Identifier: GPL-3.0-or-later
-- Each class's ended months kept ready for the year's CSV and the most-missed facts: the
-- period's value is mostly the same ended months built again and again. Read by schema.sql
-- and by the step to version 7 alike, after runs.sql and rights.sql; safe to read again.

-- Per class and ended month that has runs, the month's part of the values the program asks:
-- csv as hyakumasu_period_csv gives it (per run in start order, its fields packed), facts the
-- month's missed facts counted (per fact, in key order, an int4 key: unit, first number,
-- second number and sign, a byte each from the highest; then an int4 count; none when no run
-- missed any), and how many runs. Compressed by lz4, which reads back at memory speed: a
-- fifth of the kept bytes saved.
CREATE TABLE IF NOT EXISTS class_months (
    class_id integer NOT NULL REFERENCES classes (id),
    month date NOT NULL,
    runs integer NOT NULL,
    csv bytea COMPRESSION lz4 NOT NULL,
    facts bytea COMPRESSION lz4,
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
-- after it is there. Only while every check holds: the values are asked only then, and the
-- checks keep each number within its bits.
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
        -- The same bytes as hyakumasu_period_csv gives of these runs.
        INSERT INTO class_months (class_id, month, runs, csv, facts)
            SELECT r.class_id, p.month, r.kept_runs, r.csv, f.facts
            FROM (SELECT class_id, count(*) AS kept_runs,
                         string_agg(int8send(coalesce(child_id, 0)) || timestamp_send(started)
                                    || int8send(((((((unit::int8 * 128 + problems) * 2
                                                     + large::int) * 4096 + seconds) * 128
                                                   + wrong_count) * 8 + ending) * 4 + source))
                                    || CASE WHEN id ~ '^[0-9a-f]{32}$'
                                       THEN '\x00'::bytea || decode(id, 'hex')
                                       ELSE textsend(id) || '\x00'::bytea END
                                    || CASE WHEN wrong = '[]' THEN '\x00'::bytea
                                       ELSE textsend(wrong::text) || '\x00'::bytea END,
                                    ''::bytea ORDER BY started, seq) AS csv
                  FROM runs
                  WHERE started >= p.month::timestamp
                        AND started < p.month::timestamp + interval '1 month'
                        AND class_id NOT IN (SELECT class_id FROM class_months
                                             WHERE month = p.month)
                  GROUP BY class_id) r
            LEFT JOIN (SELECT class_id, string_agg(int4send(k) || int4send(t.times), ''::bytea
                                                   ORDER BY k) AS facts
                       FROM (SELECT class_id, unit * 16777216 + (f->>0)::int * 65536
                                        + (f->>1)::int * 256 + (f->>2)::int AS k,
                                    count(*)::int AS times
                             FROM runs, jsonb_array_elements(wrong) f
                             WHERE started >= p.month::timestamp
                                   AND started < p.month::timestamp + interval '1 month'
                                   AND wrong <> '[]'
                             GROUP BY 1, 2) t
                       GROUP BY class_id) f ON f.class_id = r.class_id;
        GET DIAGNOSTICS n = ROW_COUNT;
        built := built + n;
    END LOOP;
    RETURN built;
END
$$;

-- A class's runs of a period (from t0, before t1) for the program, as the teacher sees them
-- (their rights, the rows' policies): an ended month kept in class_months is taken from there
-- when none of its runs lies outside the period, the rest of the period from the runs. Plans
-- made once for the session, for any period: planning the statement over every month was
-- most of the server's time.
--
-- The CSV's value: per run, in start order, the child (0 for the guest) and the start
-- (timestamp_send: microseconds since 2000-01-01), each an int8; unit, count, large, seconds,
-- wrong count, ending and source in one int8; the id, as a zero byte and its 16 bytes when it
-- is the program's form (32 lowercase hex digits), else its text ended by a zero byte, which no
-- text of the server's holds; the missed facts as the server writes the jsonb (none for []),
-- ended by a zero byte.
-- Asked only while every check holds (all_checked), which keeps each number within its bits.
CREATE OR REPLACE FUNCTION hyakumasu_period_csv(asked integer, t0 timestamp, t1 timestamp,
                                                OUT all_checked boolean, OUT run_count bigint,
                                                OUT bytes bytea)
    LANGUAGE plpgsql STABLE AS $$
BEGIN
    SELECT (SELECT hyakumasu_runs_checked()), coalesce(sum(p.n), 0),
           string_agg(p.v, ''::bytea ORDER BY p.at, p.seq)
        INTO all_checked, run_count, bytes
        FROM generate_series(date_trunc('month', t0), t1, interval '1 month') g(m)
        LEFT JOIN LATERAL (
            SELECT true AS found, c.runs, c.csv FROM class_months c
            WHERE c.class_id = asked AND c.month = g.m::date
                  AND NOT EXISTS (SELECT FROM runs r WHERE r.class_id = asked
                                  AND r.started >= g.m AND r.started < t0)
                  AND NOT EXISTS (SELECT FROM runs r WHERE r.class_id = asked
                                  AND r.started >= t1
                                  AND r.started < g.m + interval '1 month')) c ON true
        CROSS JOIN LATERAL (
            SELECT g.m, 0::bigint, c.runs, c.csv WHERE c.found
            UNION ALL
            SELECT r.started, r.seq, 1,
                   int8send(coalesce(r.child_id, 0)) || timestamp_send(r.started)
                   || int8send(((((((r.unit::int8 * 128 + r.problems) * 2 + r.large::int)
                                   * 4096 + r.seconds) * 128 + r.wrong_count) * 8 + r.ending)
                                * 4 + r.source))
                   || CASE WHEN r.id ~ '^[0-9a-f]{32}$'
                      THEN '\x00'::bytea || decode(r.id, 'hex')
                      ELSE textsend(r.id) || '\x00'::bytea END
                   || CASE WHEN r.wrong = '[]' THEN '\x00'::bytea
                      ELSE textsend(r.wrong::text) || '\x00'::bytea END
            FROM runs r
            WHERE c.found IS NULL AND r.class_id = asked AND r.started >= greatest(g.m, t0)
                  AND r.started < least(g.m + interval '1 month', t1)) p(at, seq, n, v)
        WHERE (SELECT hyakumasu_runs_checked());
END
$$;

-- The missed facts of the same period: the kept months' counts (class_months.facts, one
-- after the other) and, of the runs read live, per run that has any, its unit (int2) and its
-- facts as the server writes the jsonb, ended by a zero byte. The program adds them up.
CREATE OR REPLACE FUNCTION hyakumasu_period_missed(asked integer, t0 timestamp, t1 timestamp,
                                                   OUT all_checked boolean, OUT counts bytea,
                                                   OUT lists bytea)
    LANGUAGE plpgsql STABLE AS $$
BEGIN
    SELECT (SELECT hyakumasu_runs_checked()), string_agg(p.f, ''::bytea),
           string_agg(p.v, ''::bytea)
        INTO all_checked, counts, lists
        FROM generate_series(date_trunc('month', t0), t1, interval '1 month') g(m)
        LEFT JOIN LATERAL (
            SELECT true AS found, c.facts FROM class_months c
            WHERE c.class_id = asked AND c.month = g.m::date
                  AND NOT EXISTS (SELECT FROM runs r WHERE r.class_id = asked
                                  AND r.started >= g.m AND r.started < t0)
                  AND NOT EXISTS (SELECT FROM runs r WHERE r.class_id = asked
                                  AND r.started >= t1
                                  AND r.started < g.m + interval '1 month')) c ON true
        CROSS JOIN LATERAL (
            SELECT c.facts, NULL::bytea WHERE c.found
            UNION ALL
            SELECT NULL::bytea, int2send(r.unit) || textsend(r.wrong::text) || '\x00'::bytea
            FROM runs r
            WHERE c.found IS NULL AND r.class_id = asked AND r.started >= greatest(g.m, t0)
                  AND r.started < least(g.m + interval '1 month', t1)
                  AND r.wrong <> '[]') p(f, v)
        WHERE (SELECT hyakumasu_runs_checked());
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
    -- The period's two run as the teacher who asks, under the rows' policies; one plan for
    -- any period, kept for the session (the server's own choice is five plans first).
    EXECUTE format('ALTER FUNCTION hyakumasu_period_csv(integer, timestamp, timestamp) SET '
                   'search_path = %I, pg_catalog, pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION hyakumasu_period_missed(integer, timestamp, timestamp) SET '
                   'search_path = %I, pg_catalog, pg_temp', current_schema());
END
$$;
ALTER FUNCTION hyakumasu_period_csv(integer, timestamp, timestamp)
    SET plan_cache_mode = force_generic_plan;
ALTER FUNCTION hyakumasu_period_missed(integer, timestamp, timestamp)
    SET plan_cache_mode = force_generic_plan;
REVOKE ALL ON FUNCTION hyakumasu_runs_changed(), hyakumasu_months_truncated(),
    hyakumasu_build_months(), hyakumasu_period_csv(integer, timestamp, timestamp),
    hyakumasu_period_missed(integer, timestamp, timestamp) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION hyakumasu_period_csv(integer, timestamp, timestamp),
    hyakumasu_period_missed(integer, timestamp, timestamp) TO hyakumasu_teacher;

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
