-- The three levels of access to the recruitment log on a PostgreSQL server, as roles that an
-- administrator grants to each recruiter's login. Run once in each database that holds a log, by
-- its owner (or a superuser), after the log's tables exist:
--
--   psql -d recruitment -v ON_ERROR_STOP=1 -1 -f src/serverstore/ServerSchema.sql
--   psql -d recruitment -v ON_ERROR_STOP=1 -1 -f tools/server-roles.sql
--
-- Running it again does no harm: roles that exist are kept, grants given again change nothing.
-- The roles hold privileges only and cannot log in; each level is a member of the one below it
-- and so holds its privileges too:
--
--   recruitment_viewer     sees, sorts, searches, exports and charts the records; reads the history
--                          of the records that exist
--   recruitment_recruiter  also adds, changes and imports records
--   recruitment_admin      also deletes records, edits the lookup lists, reads the history of
--                          deleted records and so backs up the whole log
--
-- The program decides what a login may do from its privileges on the tables, not from these names,
-- so an administrator may just as well grant privileges to a login directly.

do $$
begin
    if not exists (select from pg_roles where rolname = 'recruitment_viewer') then
        create role recruitment_viewer nologin;
    end if;
    if not exists (select from pg_roles where rolname = 'recruitment_recruiter') then
        create role recruitment_recruiter nologin;
    end if;
    if not exists (select from pg_roles where rolname = 'recruitment_admin') then
        create role recruitment_admin nologin;
    end if;
    -- Each level a member of the one below; asked first, as granting a membership again is
    -- answered with a notice.
    if not pg_has_role('recruitment_recruiter', 'recruitment_viewer', 'member') then
        grant recruitment_viewer to recruitment_recruiter;
    end if;
    if not pg_has_role('recruitment_admin', 'recruitment_recruiter', 'member') then
        grant recruitment_recruiter to recruitment_admin;
    end if;
    -- The database and the schema are named as they are where the script runs.
    execute format('grant connect, temporary on database %I to recruitment_viewer', current_database());
    execute format('grant usage on schema %I to recruitment_viewer', current_schema());
    -- The identity's sequence, for a record added with an id given by the server.
    execute format('grant usage on sequence %s to recruitment_recruiter',
        pg_get_serial_sequence('main_qzpt_com', 'id'));
end
$$;

-- The history is written by the server's triggers alone; no level writes it. No level holds a
-- privilege that writes a whole table either: PostgreSQL lets whoever holds UPDATE, DELETE or
-- TRUNCATE on a table lock all of it against every colleague. A recruiter writes the records'
-- columns and takes the import's lock; an administrator deletes records and saves the lookup
-- lists through the log's functions, which write with the owner's rights.
grant select on main_qzpt_com, lookup_list, record_history to recruitment_viewer;
revoke insert, update, delete, truncate, trigger, references on main_qzpt_com, lookup_list, record_history
    from recruitment_viewer, recruitment_recruiter, recruitment_admin;
-- The records' columns as the log names them.
do $$
begin
    execute format('grant insert (%1$s), update (%1$s) on main_qzpt_com to recruitment_recruiter',
        recruitment_record_columns());
end
$$;
grant execute on function main_qzpt_com_lock_for_import() to recruitment_recruiter;
grant execute on function main_qzpt_com_delete(bigint), lookup_list_save(text, text) to recruitment_admin;
