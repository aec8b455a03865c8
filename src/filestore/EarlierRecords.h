#pragma once

#include <QString>

// Records that an earlier version of the program, or a start with an administrator's rights, kept
// beside an installed program file (its "date" and "数据库备份" folders there), taken into the
// user's data folder once, so that no start opens a second, empty log while they sit there unseen.
class EarlierRecords {
public:
    // Takes what lies beside the program in programFolder into runDirectory, when the two differ:
    // into an empty or missing log the whole data folder moves (copied, then removed where the
    // program folder may be written); where the user's log already holds records, the earlier file
    // goes into its backup folder under a name of its own, and neither log is changed. What was
    // taken is noted in runDirectory, so the same files are not taken again. Returns what the user
    // is to be told, empty when nothing was found.
    static QString take(const QString &programFolder, const QString &runDirectory);

    // The note in the run directory of the files taken.
    static QString notePath(const QString &runDirectory);
};
