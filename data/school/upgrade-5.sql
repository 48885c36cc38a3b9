-- SPDX-License-Identifier: GPL-3.0-or-later

-- ---- Block of the city server's speed (one of the blocks of version 5) ----
-- A version-4 database gets what runs.sql now sets on a new one: no parallel workers for the
-- program's short questions, whose start cost more than they saved. Safe to run again.
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET max_parallel_workers_per_gather = 0',
                   current_database());
END
$$;
-- ---- End of the block of the city server's speed ----
