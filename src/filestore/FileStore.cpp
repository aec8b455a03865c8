/*
 * Lets start-up code that holds only a RecordStore reach Database, FileOpening and EarlierRecords;
 * each function that takes a store tests its dynamic type and hands only a file store on.
 */
#include "FileStore.h"

#include "Database.h"
#include "EarlierRecords.h"
#include "FileOpening.h"

namespace FileStore {

std::unique_ptr<RecordStore> create()
{
    return std::make_unique<Database>();
}

bool isFileStore(const RecordStore &store)
{
    return dynamic_cast<const Database *>(&store) != nullptr;
}

QString takeEarlierRecords(const QString &programFolder, const QString &runDirectory)
{
    return EarlierRecords::take(programFolder, runDirectory);
}

bool openAtStart(RecordStore &store, const QString &runDirectory, Prompts &prompts)
{
    // Null for a store that is not a Database, which then counts as opened without FileOpening
    // being asked.
    auto *file = dynamic_cast<Database *>(&store);
    return !file || FileOpening::open(*file, runDirectory, prompts);
}

void watchForDamage(RecordStore &store, const QString &runDirectory, Prompts &prompts, QObject *context)
{
    if (auto *file = dynamic_cast<Database *>(&store))
        FileOpening::watchForDamage(*file, runDirectory, prompts, context);
}

} // namespace FileStore
