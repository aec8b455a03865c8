#pragma once

#include "ReportGrouping.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QTextStream;

// The report without a window, for an office's scheduled jobs: --report 邀约者|面试人|主体 --from
// YYYY-MM-DD --to YYYY-MM-DD --out FILE writes the report of those days beside the period before as
// CSV or PDF (by the file's suffix) from the store the rest of the command line names, and ends.
class ReportCommand {
public:
    // Whether the arguments (the program's name first) ask for a report.
    static bool isAsked(const QStringList &arguments);

    // Reads the report's options out of the arguments; the others are the store's (--server).
    explicit ReportCommand(const QStringList &arguments);

    // What the job needs of the application it runs in: a window system that needs no display.
    static void prepareApplication();

    // Opens the store, counts, writes the file; 0 when it was written, 2 for arguments that cannot
    // be followed, 1 when the store could not be opened or could not count or the file not written.
    int run(const QString &runDirectory, QTextStream &out, QTextStream &err) const;

private:
    QString m_refusal; // why the report's options cannot be followed
    ReportGrouping m_grouping = ReportGrouping::Inviter;
    QDate m_from;
    QDate m_to;
    QString m_out;
    bool m_pdf = false;
    QStringList m_storeArguments;
};
