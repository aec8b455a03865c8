#pragma once

#include "Prompts.h"
#include "StoreFault.h"

#include <QString>

// What the user is told when a command meets a fault of the store: one table for every window, so
// that a fault reads the same whichever command met it, and a new command picks its words here.
namespace FaultWording {

// The commands that tell a fault, by what they were doing.
enum class Command {
    Save, // the record editor's save
    Delete, // a deletion of records
    Import, // an import of a CSV file
    Read, // a reload of the list, the charts' counts
    SaveLookupList, // the lookup-list editor's save; a single-user file's list names its file
    LookUp, // the record editor looking a record up (its history)
    Backup, // a backup; its file's own faults name the file
};

struct Told {
    QString text;
    QString title;
    Prompts::Icon icon = Prompts::Icon::Error;

    bool operator==(const Told &other) const
    {
        return text == other.text && title == other.title && icon == other.icon;
    }
};

// The message for fault met by command. StoreFault::Rejected is a failure of the statement itself (a
// value the store refused): the command's own failure. file names the file a backup wrote, or the
// lookup list's file that could not be written.
Told told(Command command, StoreFault fault, const QString &file = QString());

// Tells it through prompts.
void tell(Prompts &prompts, Command command, StoreFault fault, const QString &file = QString());

} // namespace FaultWording
