-- SPDX-License-Identifier: GPL-3.0-or-later
-- The runs table of a city's server: one partition per month of the start, made ahead by the
-- administrator's maintenance (hyakumasu_maintain), a month that has ended kept in class
-- order so that a class's year lies on few pages. Read by schema.sql and by the step to
-- version 4 alike (psql's \ir), after checks.sql.

-- One row per drill. The id is made on the machine, so a run sent twice is kept once; it is
-- unique within its class and start only (a run sent again has the start it had), so that no
-- machine learns from a refusal which ids another class holds. A child's runs go with the
-- child when the teacher removes the name.
CREATE TABLE runs (
    id text NOT NULL CHECK (length(id) BETWEEN 1 AND 64),
    class_id integer NOT NULL REFERENCES classes (id),
    child_id bigint,
    started timestamp NOT NULL CONSTRAINT runs_started_check CHECK (isfinite(started)),
    unit smallint NOT NULL CHECK (unit BETWEEN 1 AND 20),
    problems smallint NOT NULL CHECK (problems IN (10, 20, 30, 50, 100)),
    large boolean NOT NULL,
    -- A drill stops itself at 50 minutes.
    seconds integer NOT NULL CONSTRAINT runs_seconds_check CHECK (seconds BETWEEN 0 AND 3600),
    wrong_count smallint NOT NULL CHECK (wrong_count BETWEEN 0 AND 100),
    -- The problems that had a wrong answer, [[a, b, op], ...]; a run done on paper has the
    -- count alone.
    wrong jsonb NOT NULL DEFAULT '[]',
    ending smallint NOT NULL CHECK (ending BETWEEN 1 AND 4),
    source smallint NOT NULL CHECK (source BETWEEN 1 AND 3),
    repeat_of text CONSTRAINT runs_repeat_of_check CHECK (length(repeat_of) BETWEEN 1 AND 64),
    -- The problem set in the program's compact form (hyakumasu_sheet_ok).
    sheet bytea CONSTRAINT runs_sheet_check CHECK (sheet IS NULL OR hyakumasu_sheet_ok(sheet)),
    -- The number printed on the sheet, for a run done on paper.
    sheet_no text CHECK (length(sheet_no) BETWEEN 1 AND 32),
    received timestamptz NOT NULL DEFAULT now(),
    -- The login the run came in with, set by the server (runs_machine).
    machine text NOT NULL DEFAULT session_user,
    -- The order runs arrived in.
    seq bigint GENERATED ALWAYS AS IDENTITY,
    PRIMARY KEY (class_id, id, started),
    CONSTRAINT runs_wrong_count_problems CHECK (wrong_count <= problems),
    CONSTRAINT runs_wrong_check CHECK (hyakumasu_facts_ok(wrong, wrong_count)),
    FOREIGN KEY (child_id, class_id) REFERENCES children (id, class_id) ON DELETE CASCADE
) PARTITION BY RANGE (started);

-- Starts no month holds (before the first month made, or rows stored around the checks).
CREATE TABLE runs_other PARTITION OF runs DEFAULT;

-- Version 5: each problem's time of a drill on screen (cell_times), with its check.
\ir celltimes.sql
-- End of version 5's problem times.

-- The teacher's day, period and most-missed facts: the class's runs by start, the missed
-- facts at hand without the row.
CREATE INDEX runs_class_started ON runs (class_id, started) INCLUDE (unit, wrong);
-- A child's runs of a unit in the order they came, and the latest one.
CREATE INDEX runs_child ON runs (class_id, child_id, seq);

-- Whether every check of the runs holds for every row: then what a view reads needs no check
-- of its own. A check dropped, or left NOT VALID by an upgrade, makes it false.
CREATE OR REPLACE FUNCTION hyakumasu_runs_checked() RETURNS boolean
    LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    RETURN (SELECT count(*) = 10 FROM pg_constraint
    WHERE conrelid = 'runs'::regclass AND contype = 'c' AND convalidated
          AND conname IN ('runs_unit_check', 'runs_problems_check', 'runs_seconds_check',
                          'runs_wrong_count_check', 'runs_ending_check', 'runs_source_check',
                          'runs_started_check', 'runs_wrong_count_problems', 'runs_wrong_check',
                          'runs_sheet_check'));
END
$$;

-- The ended months put in class order, and how many rows each held then: one that has grown
-- by a hundredth since (runs sent late) is put in order again.
CREATE TABLE runs_ordered (
    part name PRIMARY KEY,
    tuples real NOT NULL
);

-- The months' partitions and their maintenance.
\ir maintain.sql

-- The program's questions are short: compiling them to machine code (JIT) would cost more
-- than it saves, and the planner counts many more missed facts than there are. Starting
-- parallel workers for a class's year costs more than they save too (its most-missed facts
-- took 36 to 46 ms with two, 23 to 38 ms with none).
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET jit = off', current_database());
    EXECUTE format('ALTER DATABASE %I SET max_parallel_workers_per_gather = 0',
                   current_database());
END
$$;
