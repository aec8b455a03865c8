#pragma once

#include <QString>

#include <array>

// What the login may do with a log on a server, as its privileges on the log's tables allow: the
// program disables the commands it may not run and says why in their tooltips. The server refuses
// them all the same; this only spares the user a refusal. The single-user file allows everything.
class AccessRights {
public:
    // The program's commands, grouped as the privileges they need.
    enum Command {
        See, // list, sort, search, export, chart
        Change, // add and change records
        Import, // change records from an export file, through a temporary table of the session
        Delete,
        BackUp, // a copy of the whole log, the history of deleted records with it
        EditLookupLists,
        ReadHistory, // the history of the records that exist
    };
    static constexpr int CommandCount = ReadHistory + 1;

    // Allows nothing.
    AccessRights() = default;
    // Allows every command: the single-user file.
    static AccessRights everything();

    bool allows(Command command) const { return m_allowed[size_t(command)]; }
    void setAllowed(Command command, bool allowed) { m_allowed[size_t(command)] = allowed; }

    // Why the command is not allowed, as its tooltip says it ("需要管理员权限"); empty when it is.
    QString denial(Command command) const;
    // The login's level in a word: "管理员", "招聘专员", "只读", or "无权限" when it may not even
    // see the records. A level is had only with every command of it, whoever granted them.
    QString level() const;

private:
    std::array<bool, CommandCount> m_allowed {};
};
