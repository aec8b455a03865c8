#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What the comparisons with the stores' own tools share: a run timed, runs of both sides in turn
// with their medians, the progress on standard error and the table on standard output.
namespace Trials {

// One measured run: its wall time (negative when it failed) and what it did, for the note column.
struct Sample {
    qint64 nanoseconds = -1;
    QString note;
};
using Trial = std::function<Sample()>;

struct Medians {
    double ours = -1; // milliseconds, negative when a run failed
    double theirs = -1;
    QString note; // the last of our runs'
};

// Times work, which returns the note.
template <typename F> Sample timed(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    QString note = work();
    return { timer.nsecsElapsed(), note };
}

double median(std::vector<qint64> values);
void progress(const QString &text);

// One unmeasured run of each side, then runs measured runs in turn: ours, the tool's, ours … The
// progress lines name the operation by label and the other side by tool. Negative medians when a
// run failed.
Medians alternate(const QString &label, const QString &tool, int runs, const Trial &ours, const Trial &theirs);

// Prints rows (the first the header) as a Markdown table, its columns padded to the widest cell
// (Chinese characters count twice) and the columns from firstRight to lastRight aligned right.
void printTable(const std::vector<QStringList> &rows, int firstRight, int lastRight);

// The generated single-user log of n records in the cache folder: made on first use into a folder
// that is renamed into place only when complete, so that a broken generation is never reused. Its
// file's path; empty when it could not be made.
QString cachedDatabase(const QString &cache, int records);

} // namespace Trials
