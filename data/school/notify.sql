-- SPDX-License-Identifier: GPL-3.0-or-later
-- Each new run is told on its class's channel, hyakumasu_class_<class id>, so that a teacher's
-- board shows it at once. Only the class and the run's id are told ("<class id> <run id>"):
-- whoever hears it reads the run through its own rights, and the channel's name comes from
-- the class's number, never from what a machine sent. Safe to read again (an upgrade step may
-- read it too): the function is replaced and the trigger made anew.

CREATE OR REPLACE FUNCTION runs_notify() RETURNS trigger LANGUAGE plpgsql
    SET search_path = pg_catalog AS $$
BEGIN
    PERFORM pg_notify('hyakumasu_class_' || NEW.class_id::text,
                      NEW.class_id::text || ' ' || NEW.id);
    RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS runs_notify ON runs;
CREATE TRIGGER runs_notify AFTER INSERT ON runs
    FOR EACH ROW EXECUTE FUNCTION runs_notify();
