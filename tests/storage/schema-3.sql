-- SPDX-License-Identifier: GPL-3.0-or-later
-- A school's database as version 3 of the schema made it, for the tests of the steps from it
-- and from the versions before (which take it apart to the form they had).

BEGIN;

-- Group roles: every machine's login role is a member of hyakumasu_machine, every teacher's of
-- hyakumasu_teacher. Which class a login sees is decided by the classes table below.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'hyakumasu_machine') THEN
        CREATE ROLE hyakumasu_machine NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'hyakumasu_teacher') THEN
        CREATE ROLE hyakumasu_teacher NOLOGIN;
    END IF;
END
$$;

\ir ../../data/school/checks.sql

-- The program refuses a database whose version it does not know.
CREATE TABLE schema_version (
    version integer NOT NULL
);
INSERT INTO schema_version (version) VALUES (3);

-- One row per class. machine_role and teacher_role name the roles whose members act for the
-- class (a per-class login role, or a group of them).
CREATE TABLE classes (
    id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL UNIQUE CHECK (length(name) BETWEEN 1 AND 40),
    machine_role name NOT NULL,
    teacher_role name NOT NULL
);

CREATE TABLE children (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    class_id integer NOT NULL REFERENCES classes (id),
    name text NOT NULL CONSTRAINT children_name_check CHECK (hyakumasu_name_ok(name)),
    grade smallint NOT NULL DEFAULT 1 CHECK (grade BETWEEN 1 AND 6),
    UNIQUE (class_id, name),
    UNIQUE (id, class_id)
);

-- One row per drill. The id is made on the machine, so a run sent twice is kept once; it is
-- unique within its class only, so that no machine learns from a refusal which ids another
-- class holds. A child's runs go with the child when the teacher removes the name.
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
    sheet jsonb CONSTRAINT runs_sheet_check CHECK (sheet IS NULL OR hyakumasu_sheet_ok(sheet)),
    -- The number printed on the sheet, for a run done on paper.
    sheet_no text CHECK (length(sheet_no) BETWEEN 1 AND 32),
    received timestamptz NOT NULL DEFAULT now(),
    -- The login the run came in with, set by the server (runs_machine below).
    machine text NOT NULL DEFAULT session_user,
    seq bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
    PRIMARY KEY (class_id, id),
    CONSTRAINT runs_wrong_count_problems CHECK (wrong_count <= problems),
    CONSTRAINT runs_wrong_check CHECK (hyakumasu_facts_ok(wrong, wrong_count)),
    FOREIGN KEY (child_id, class_id) REFERENCES children (id, class_id) ON DELETE CASCADE
);
CREATE INDEX runs_class_started ON runs (class_id, started);
CREATE INDEX runs_child ON runs (child_id, unit, problems, seq);

\ir ../../data/school/sender.sql

-- Rights: machines add runs and read their class; teachers read their class and keep its
-- names. Nobody but the owner changes or deletes a run.
REVOKE ALL ON schema_version, classes, children, runs FROM PUBLIC;
GRANT SELECT ON schema_version, classes TO hyakumasu_machine, hyakumasu_teacher;
GRANT SELECT ON children TO hyakumasu_machine;
GRANT SELECT, INSERT, UPDATE, DELETE ON children TO hyakumasu_teacher;
GRANT SELECT, INSERT ON runs TO hyakumasu_machine;
GRANT SELECT ON runs TO hyakumasu_teacher;

ALTER TABLE classes ENABLE ROW LEVEL SECURITY;
ALTER TABLE children ENABLE ROW LEVEL SECURITY;
ALTER TABLE runs ENABLE ROW LEVEL SECURITY;

CREATE POLICY classes_machine ON classes FOR SELECT TO hyakumasu_machine
    USING (pg_has_role(machine_role, 'MEMBER'));
CREATE POLICY classes_teacher ON classes FOR SELECT TO hyakumasu_teacher
    USING (pg_has_role(teacher_role, 'MEMBER'));

CREATE POLICY children_machine ON children FOR SELECT TO hyakumasu_machine
    USING (class_id IN (SELECT id FROM classes WHERE pg_has_role(machine_role, 'MEMBER')));
CREATE POLICY children_teacher ON children FOR ALL TO hyakumasu_teacher
    USING (class_id IN (SELECT id FROM classes WHERE pg_has_role(teacher_role, 'MEMBER')))
    WITH CHECK (class_id IN (SELECT id FROM classes WHERE pg_has_role(teacher_role, 'MEMBER')));

CREATE POLICY runs_machine_add ON runs FOR INSERT TO hyakumasu_machine
    WITH CHECK (class_id IN (SELECT id FROM classes WHERE pg_has_role(machine_role, 'MEMBER')));
CREATE POLICY runs_machine_read ON runs FOR SELECT TO hyakumasu_machine
    USING (class_id IN (SELECT id FROM classes WHERE pg_has_role(machine_role, 'MEMBER')));
CREATE POLICY runs_teacher_read ON runs FOR SELECT TO hyakumasu_teacher
    USING (class_id IN (SELECT id FROM classes WHERE pg_has_role(teacher_role, 'MEMBER')));

COMMIT;
