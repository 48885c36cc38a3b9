-- SPDX-License-Identifier: GPL-3.0-or-later
-- Rights: machines add runs and read their class; teachers read their class and keep its
-- names. Nobody but the owner changes or deletes a run. Read by schema.sql and by the step to
-- version 4 alike (psql's \ir), once the tables are there.

-- The roles the login acts as (itself and every role it is a member of, through any chain),
-- worked out once a statement: a class is the login's when its machine_role or teacher_role
-- is one of them, found through the index on that column, not by asking of every class. In
-- PL/pgSQL, so that a server connection plans them once.
CREATE OR REPLACE FUNCTION hyakumasu_roles() RETURNS name[]
    LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    RETURN ARRAY(
        WITH RECURSIVE member_of(id) AS (
            SELECT to_regrole(quote_ident(current_user))::oid
            UNION
            SELECT m.roleid FROM pg_auth_members m JOIN member_of ON m.member = member_of.id
        )
        SELECT pg_get_userbyid(id) FROM member_of);
END
$$;

CREATE INDEX IF NOT EXISTS classes_machine_role ON classes (machine_role);
CREATE INDEX IF NOT EXISTS classes_teacher_role ON classes (teacher_role);

-- The classes whose machines (or teachers) the login acts for.
CREATE OR REPLACE FUNCTION hyakumasu_machine_classes() RETURNS integer[]
    LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    RETURN ARRAY(SELECT id FROM classes WHERE machine_role = ANY (hyakumasu_roles()));
END
$$;
CREATE OR REPLACE FUNCTION hyakumasu_teacher_classes() RETURNS integer[]
    LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    RETURN ARRAY(SELECT id FROM classes WHERE teacher_role = ANY (hyakumasu_roles()));
END
$$;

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
    USING (machine_role = ANY ((SELECT hyakumasu_roles())::name[]));
CREATE POLICY classes_teacher ON classes FOR SELECT TO hyakumasu_teacher
    USING (teacher_role = ANY ((SELECT hyakumasu_roles())::name[]));

CREATE POLICY children_machine ON children FOR SELECT TO hyakumasu_machine
    USING (class_id = ANY ((SELECT hyakumasu_machine_classes())::integer[]));
CREATE POLICY children_teacher ON children FOR ALL TO hyakumasu_teacher
    USING (class_id = ANY ((SELECT hyakumasu_teacher_classes())::integer[]))
    WITH CHECK (class_id = ANY ((SELECT hyakumasu_teacher_classes())::integer[]));

CREATE POLICY runs_machine_add ON runs FOR INSERT TO hyakumasu_machine
    WITH CHECK (class_id = ANY ((SELECT hyakumasu_machine_classes())::integer[]));
CREATE POLICY runs_machine_read ON runs FOR SELECT TO hyakumasu_machine
    USING (class_id = ANY ((SELECT hyakumasu_machine_classes())::integer[]));
CREATE POLICY runs_teacher_read ON runs FOR SELECT TO hyakumasu_teacher
    USING (class_id = ANY ((SELECT hyakumasu_teacher_classes())::integer[]));
