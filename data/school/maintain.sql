-- SPDX-License-Identifier: GPL-3.0-or-later
-- The runs' months: made ahead, kept in class order once ended, and each class's ended months
-- kept ready (class_months, months.sql). Read by runs.sql and by the step to version 6 alike;
-- safe to read again.

-- Makes the month partitions from first's month to last's that are missing, moving the rows
-- of those months out of runs_other; gives how many it made.
CREATE OR REPLACE FUNCTION hyakumasu_add_months(first date, last date) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    month date := date_trunc('month', first);
    part text;
    made integer := 0;
BEGIN
    WHILE month <= last LOOP
        part := 'runs_' || to_char(month, 'YYYY_MM');
        IF to_regclass(part) IS NULL THEN
            -- Rows of the month kept in runs_other until now go into it as they were, their
            -- sender too.
            IF to_regclass('pg_temp.runs_moving') IS NULL THEN
                CREATE TEMPORARY TABLE runs_moving (LIKE runs) ON COMMIT DROP;
            END IF;
            WITH moved AS (DELETE FROM runs_other WHERE started >= month
                           AND started < month + interval '1 month' RETURNING *)
                INSERT INTO runs_moving SELECT * FROM moved;
            EXECUTE format('CREATE TABLE %I PARTITION OF runs FOR VALUES FROM (%L) TO (%L)',
                           part, month, month + interval '1 month');
            IF EXISTS (SELECT 1 FROM runs_moving) THEN
                EXECUTE format('ALTER TABLE %I DISABLE TRIGGER runs_machine', part);
                EXECUTE format('INSERT INTO %I SELECT * FROM runs_moving', part);
                EXECUTE format('ALTER TABLE %I ENABLE TRIGGER runs_machine', part);
                TRUNCATE runs_moving;
            END IF;
            -- A month emptied at once drops what is kept of it (class_months).
            IF to_regprocedure('hyakumasu_months_truncated()') IS NOT NULL THEN
                EXECUTE format('CREATE TRIGGER class_months_truncated AFTER TRUNCATE ON %I '
                               'FOR EACH STATEMENT EXECUTE FUNCTION hyakumasu_months_truncated()',
                               part);
            END IF;
            made := made + 1;
        END IF;
        month := month + interval '1 month';
    END LOOP;
    RETURN made;
END
$$;

-- The administrator's maintenance, once a day or at least once a month (see the README): the
-- months ahead made, each month that has ended rewritten in class order, and its classes'
-- parts kept ready.
CREATE OR REPLACE FUNCTION hyakumasu_maintain(ahead integer DEFAULT 3) RETURNS text
    LANGUAGE plpgsql AS $$
DECLARE
    made integer;
    p record;
    ordered integer := 0;
    built integer := 0;
BEGIN
    made := hyakumasu_add_months(current_date,
                                 (current_date + make_interval(months => ahead))::date);
    FOR p IN SELECT c.relname AS part, i.relname AS idx
             FROM pg_inherits h
             JOIN pg_class c ON c.oid = h.inhrelid
             JOIN pg_index x ON x.indrelid = c.oid
             JOIN pg_class i ON i.oid = x.indexrelid
             JOIN pg_inherits hi ON hi.inhrelid = x.indexrelid
                                AND hi.inhparent = 'runs_class_started'::regclass
             LEFT JOIN runs_ordered o ON o.part = c.relname
             WHERE h.inhparent = 'runs'::regclass
                   AND c.relname ~ '^runs_[0-9]{4}_[0-9]{2}$'
                   AND to_date(substr(c.relname, 6), 'YYYY_MM') + interval '1 month'
                       <= date_trunc('month', current_date)
                   AND (o.part IS NULL OR c.reltuples > o.tuples * 1.01 + 100)
             ORDER BY 1 LOOP
        EXECUTE format('CLUSTER %I USING %I', p.part, p.idx);
        EXECUTE format('ANALYZE %I', p.part);
        INSERT INTO runs_ordered
            SELECT p.part, reltuples FROM pg_class WHERE relname = p.part
            ON CONFLICT (part) DO UPDATE SET tuples = excluded.tuples;
        ordered := ordered + 1;
    END LOOP;
    -- Then each class's ended months kept ready, from the rows in their new order.
    IF to_regprocedure('hyakumasu_build_months()') IS NOT NULL THEN
        built := hyakumasu_build_months();
    END IF;
    RETURN format('%s months made, %s months put in class order, %s class months kept', made,
                  ordered, built);
END
$$;

