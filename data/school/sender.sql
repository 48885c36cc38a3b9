-- SPDX-License-Identifier: GPL-3.0-or-later
-- Which machine sent a run is the server's word, from the login it came in with: whatever the
-- client wrote there is replaced, and a run changed later keeps its sender.
-- Read by schema.sql and by the step to version 3 alike (psql's \ir), once the runs have
-- their machine column.

CREATE OR REPLACE FUNCTION runs_machine() RETURNS trigger LANGUAGE plpgsql AS $$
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
