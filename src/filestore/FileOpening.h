#pragma once

#include <QString>

class Database;
class QObject;
class Prompts;

// Opens the single-user file as the program starts, and tells the user when the records are not
// where they should be: a database file that is gone while the files of an earlier log are still
// there (its lookup lists, its backups, its journal), a file that is damaged, and a file or folder
// that cannot be opened or written, with the reason and the path. A first start in an empty run
// directory stays silent and makes the empty database.
class FileOpening {
public:
    enum class Integrity { Whole, Damaged, Unknown };

    // Opens db in runDirectory, asking the user what to do about a missing file. False when the
    // program is to end: the user has been told why, or chose to end.
    static bool open(Database &db, const QString &runDirectory, Prompts &prompts);

    // Whether the database file at path reads whole, on a connection of its own that only reads and
    // so never changes the file: a damaged page or a file that is no database is Damaged; one that
    // cannot be read at all (gone, locked) is Unknown. Reads every page: a fifth of a second for a
    // million records.
    static Integrity integrity(const QString &path);

    // The newest backup (by the time it was written) in the run directory's backup folder; empty
    // when there is none.
    static QString newestBackup(const QString &runDirectory);

    // Reads the open file whole on a thread of its own, so that the window goes on meanwhile (the
    // program starts it once the first list is in). A file found damaged is written no more (db refuses writes from
    // then on) and the user is told on context's thread. When context goes, the reading is stopped
    // and waited for.
    static void watchForDamage(Database &db, const QString &runDirectory, Prompts &prompts, QObject *context);

    // What the user is told of a damaged file: its path, the newest backup or that there is none,
    // and that nothing is written into the file; stillShown: the records that still read are listed.
    static QString damagedText(const QString &runDirectory, bool stillShown);
};
