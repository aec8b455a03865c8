/*
 * Turns the per-command flags into the Chinese texts shown to the user: the reason one command is
 * refused, and the level the login has reached. The level is worked out from three command tables,
 * while the reasons come from a separate switch, so a new command has to be placed in both.
 */
#include "AccessRights.h"

namespace {

// The commands of each level beyond the one below it.
constexpr AccessRights::Command viewerCommands[] = { AccessRights::See, AccessRights::ReadHistory };
constexpr AccessRights::Command recruiterCommands[] = { AccessRights::Change, AccessRights::Import };
constexpr AccessRights::Command adminCommands[]
    = { AccessRights::Delete, AccessRights::BackUp, AccessRights::EditLookupLists };

template <size_t n> bool allowsAll(const AccessRights &rights, const AccessRights::Command (&commands)[n])
{
    for (AccessRights::Command command : commands) {
        if (!rights.allows(command))
            return false;
    }
    return true;
}

} // namespace

AccessRights AccessRights::everything()
{
    AccessRights rights;
    rights.m_allowed.fill(true);
    return rights;
}

QString AccessRights::denial(Command command) const
{
    if (allows(command))
        return QString();
    switch (command) {
    case See:
    case ReadHistory:
        return QStringLiteral("需要查看权限");
    case Change:
    case Import:
        return QStringLiteral("需要招聘专员权限");
    case Delete:
    case BackUp:
    case EditLookupLists:
        return QStringLiteral("需要管理员权限");
    }
    return QString();
}

QString AccessRights::level() const
{
    // Levels are tested from the lowest up and the first incomplete one decides: a login allowed
    // See, ReadHistory, Change and Delete but not Import is "只读".
    if (!allowsAll(*this, viewerCommands))
        return QStringLiteral("无权限");
    if (!allowsAll(*this, recruiterCommands))
        return QStringLiteral("只读");
    if (!allowsAll(*this, adminCommands))
        return QStringLiteral("招聘专员");
    return QStringLiteral("管理员");
}
