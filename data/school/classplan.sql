-- SPDX-License-Identifier: GPL-3.0-or-later
-- The class's plan: one unit and count (and, when named, one printed sheet) day after day from
-- a first day, which the teacher's board follows. One current plan a class. The class's teacher
-- reads, makes and ends it; the class's machines may read it; nobody else sees it. Safe to read
-- again (schema.sql and the step to version 5 both read it, with psql's \ir), once the classes
-- and the rights functions are there.

CREATE TABLE IF NOT EXISTS class_plans (
    class_id integer PRIMARY KEY REFERENCES classes (id) ON DELETE CASCADE,
    unit smallint NOT NULL CONSTRAINT class_plans_unit CHECK (unit BETWEEN 1 AND 20),
    problems smallint NOT NULL CONSTRAINT class_plans_problems
        CHECK (problems IN (10, 20, 30, 50, 100)),
    -- As the sheet prints it and runs keep it: six letters and digits.
    sheet_no text CONSTRAINT class_plans_sheet_no CHECK (sheet_no ~ '^[0-9A-Z]{6}$'),
    first_day date NOT NULL CONSTRAINT class_plans_first_day CHECK (isfinite(first_day)),
    days smallint NOT NULL CONSTRAINT class_plans_days CHECK (days BETWEEN 1 AND 60),
    made_by name NOT NULL DEFAULT current_user,
    made_at timestamptz NOT NULL DEFAULT now()
);

-- Who made it and when is the server's word, not the client's.
CREATE OR REPLACE FUNCTION class_plans_made() RETURNS trigger LANGUAGE plpgsql
    SET search_path = pg_catalog AS $$
BEGIN
    NEW.made_by := current_user;
    NEW.made_at := now();
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS class_plans_made ON class_plans;
CREATE TRIGGER class_plans_made BEFORE INSERT OR UPDATE ON class_plans
    FOR EACH ROW EXECUTE FUNCTION class_plans_made();

REVOKE ALL ON class_plans FROM PUBLIC;
GRANT SELECT ON class_plans TO hyakumasu_machine;
GRANT SELECT, INSERT, UPDATE, DELETE ON class_plans TO hyakumasu_teacher;
ALTER TABLE class_plans ENABLE ROW LEVEL SECURITY;

DROP POLICY IF EXISTS class_plans_machine ON class_plans;
DROP POLICY IF EXISTS class_plans_teacher ON class_plans;
CREATE POLICY class_plans_machine ON class_plans FOR SELECT TO hyakumasu_machine
    USING (class_id = ANY ((SELECT hyakumasu_machine_classes())::integer[]));
CREATE POLICY class_plans_teacher ON class_plans FOR ALL TO hyakumasu_teacher
    USING (class_id = ANY ((SELECT hyakumasu_teacher_classes())::integer[]))
    WITH CHECK (class_id = ANY ((SELECT hyakumasu_teacher_classes())::integer[]));
