#pragma once

#include <QString>

// Where the program keeps its data folder, decided by what kind of copy it is and never by what it
// may write at that moment (an administrator's start could write a system folder that the next
// start cannot). A portable copy (the zip, a build tree, a folder a user unpacked) carries a marker
// file beside the program and keeps its data there; every other copy is installed (the Windows
// installer, the Debian package, cmake --install) and keeps its data in the user's own data folder.
class RunDirectory {
public:
    // The name of the marker file beside a portable copy's program file.
    static QString portableMarker();
    // Whether the program file in programFolder is a portable copy's.
    static bool isPortable(const QString &programFolder);

    // The run directory for a program file in programFolder: the program folder itself for a
    // portable copy, also where it cannot be written (opening the database then says why); the
    // user's data folder otherwise, created when it is chosen. One that cannot be created is still
    // returned, and opening the database there then fails and says so.
    static QString forProgramFolder(const QString &programFolder);

    // The data folder under a run directory ("date") and the single-user file in it ("hrdate.qzpt").
    static QString dataFolder(const QString &runDirectory);
    static QString databaseFile(const QString &runDirectory);
};
