-- SPDX-License-Identifier: GPL-3.0-or-later
-- A school's shared records. Run once, as the database's owner (a superuser or the role that
-- owns the database), in an empty database:
--   psql -v ON_ERROR_STOP=1 -d hyakumasu -f schema.sql
-- Then add a class (see the README): its machines' login role, its teacher's login role and a
-- row in classes naming both. A database made by an earlier version is brought up to this one
-- by the upgrade scripts beside this file, in order (upgrade-2.sql: version 1 to 2,
-- upgrade-3.sql: version 2 to 3, upgrade-4.sql: version 3 to 4, upgrade-5.sql: version 4 to 5,
-- upgrade-6.sql: version 5 to 6, upgrade-7.sql: version 6 to 7).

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

\ir checks.sql

-- The program refuses a database whose version it does not know.
CREATE TABLE schema_version (
    version integer NOT NULL
);
INSERT INTO schema_version (version) VALUES (7);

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

\ir runs.sql

\ir sender.sql
\ir notify.sql

\ir rights.sql
\ir classplan.sql
\ir months.sql

-- The months around today, for the first runs.
DO $$ BEGIN PERFORM hyakumasu_maintain(); END $$;

COMMIT;
