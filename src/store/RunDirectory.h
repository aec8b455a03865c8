#pragma once

#include <QString>

// Where the program keeps its data folder: beside the program file when that folder can be written
// (a copy run from a folder of its own), otherwise in the user's own data folder for the program
// (an installed copy in a system folder).
class RunDirectory {
public:
    // The run directory for a program file in programFolder. Writability is tried by creating a
    // file, not read from permission bits, which say nothing to an administrator or on a read-only
    // file system. The user's data folder is created when it is chosen; one that cannot be created
    // is still returned, and opening the database there then fails as it would anywhere.
    static QString forProgramFolder(const QString &programFolder);
};
