/*
 * Takes turns running the two sides of a comparison and reduces each side's times to a median in
 * milliseconds. A negative time marks failure from the single run up to the result, so callers
 * test the sign. The table printer and the database cache stand apart from the timing and share no
 * state with it.
 */
#include "Trials.h"

#include "Database.h"
#include "RecordGenerator.h"
#include "RunDirectory.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace Trials {

// Sorts its own copy. An even count averages the middle two: 4, 1, 3, 2 gives 2.5. No values give
// -1, which stays negative after the division to milliseconds in alternate, so zero runs read as
// failed.
double median(std::vector<qint64> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

Medians alternate(const QString &label, const QString &tool, int runs, const Trial &ours, const Trial &theirs)
{
    progress(label + QStringLiteral(": warming up"));
    Medians result;
    // The warm-up times are dropped. If our side fails here, the other is not started.
    if (ours().nanoseconds < 0 || theirs().nanoseconds < 0) {
        progress(QStringLiteral("  failed"));
        return result;
    }
    std::vector<qint64> oursTimes;
    std::vector<qint64> theirTimes;
    for (int i = 0; i < runs; ++i) {
        const Sample a = ours();
        const Sample b = theirs();
        if (a.nanoseconds < 0 || b.nanoseconds < 0) {
            progress(QStringLiteral("  run %1 failed").arg(i + 1));
            // A fresh result, so the note gathered from earlier runs goes too.
            return Medians();
        }
        oursTimes.push_back(a.nanoseconds);
        theirTimes.push_back(b.nanoseconds);
        result.note = a.note;
        progress(QStringLiteral("  run %1: ours %2 ms, %3 %4 ms")
                     .arg(i + 1)
                     .arg(a.nanoseconds / 1e6, 0, 'f', 1)
                     .arg(tool)
                     .arg(b.nanoseconds / 1e6, 0, 'f', 1));
    }
    result.ours = median(oursTimes) / 1e6;
    result.theirs = median(theirTimes) / 1e6;
    return result;
}

namespace {
int displayWidth(const QString &text)
{
    int width = 0;
    // The fullwidth forms and ideographs lie above this bound, while ≤ (U+2264) lies below: "≤ 1"
    // takes 3 cells, 未到岗 takes 6.
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}
}

void printTable(const std::vector<QStringList> &rows, int firstRight, int lastRight)
{
    if (rows.empty())
        return;
    // The header fixes the number of columns; cells beyond it are neither measured nor printed.
    std::vector<int> widths(size_t(rows.front().size()), 0);
    for (const QStringList &r : rows)
        for (int c = 0; c < r.size() && c < int(widths.size()); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], displayWidth(r[c]));
    const auto print = [&](const QStringList &r) {
        QString out = QStringLiteral("|");
        for (int c = 0; c < r.size() && c < int(widths.size()); ++c) {
            const QString padding(widths[size_t(c)] - displayWidth(r[c]), QLatin1Char(' '));
            const bool right = c >= firstRight && c <= lastRight;
            out += QLatin1Char(' ') + (right ? padding + r[c] : r[c] + padding) + QStringLiteral(" |");
        }
        std::printf("%s\n", out.toUtf8().constData());
    };
    print(rows.front());
    QString rule = QStringLiteral("|");
    // Two more dashes than the width, for the space on either side of a cell.
    for (const int w : widths)
        rule += QString(w + 2, QLatin1Char('-')) + QLatin1Char('|');
    std::printf("%s\n", rule.toUtf8().constData());
    for (size_t i = 1; i < rows.size(); ++i)
        print(rows[i]);
    std::fflush(stdout);
}

QString cachedDatabase(const QString &cache, int records)
{
    const QString runDirectory = cache + QStringLiteral("/") + QString::number(records);
    const QString file = RunDirectory::databaseFile(runDirectory);
    if (QFileInfo::exists(file))
        return file;
    const QString partial = runDirectory + QStringLiteral(".partial");
    // Clears what an interrupted generation left behind.
    QDir(partial).removeRecursively();
    progress(QStringLiteral("generating %1 records into %2 (once)").arg(records).arg(runDirectory));
    if (!RecordGenerator::createDatabase(partial, records) || !QDir().rename(partial, runDirectory))
        return QString();
    // Names the final folder, so it holds only once the rename has succeeded.
    return file;
}

} // namespace Trials
