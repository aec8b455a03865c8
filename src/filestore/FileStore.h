#pragma once

#include <QString>

#include <memory>

class Prompts;
class QObject;
class RecordStore;

// The single-user file's store as the program's start makes and opens it: all that the code which
// chooses a store (StoreOpening, main) knows of the file's store, which it sees as a RecordStore.
namespace FileStore {

// A store of the single-user file, not open yet.
std::unique_ptr<RecordStore> create();
// Whether the store is the single-user file's.
bool isFileStore(const RecordStore &store);

// What an earlier version left beside an installed program file, taken into the run directory
// (EarlierRecords::take): what the user is to be told, empty when nothing was taken.
QString takeEarlierRecords(const QString &programFolder, const QString &runDirectory);
// Opens the file's store in runDirectory as the program starts (FileOpening::open); true at once
// for any other store. False when the program is to end: the user has been told why.
bool openAtStart(RecordStore &store, const QString &runDirectory, Prompts &prompts);
// Reads the open file whole for damage on a thread of its own (FileOpening::watchForDamage); nothing
// for any other store.
void watchForDamage(RecordStore &store, const QString &runDirectory, Prompts &prompts, QObject *context);

} // namespace FileStore
