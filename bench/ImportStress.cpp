// Imports a generated export file of N lines (a million unless told) into a fresh database and
// checks the outcome: the four counters match what the file holds, the table holds every added
// record, the database passes its integrity check. Prints the counts and the time taken.
//   import_stress [LINES] [RUNDIR]
// RUNDIR keeps the file (import.csv) and the database (date/hrdate.qzpt); without it a temporary
// folder is used and removed.
#include "CsvFormat.h"
#include "CsvImport.h"
#include "Database.h"
#include "RunDirectory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

struct Expected {
    int added = 0;
    int addFailed = 0;
    int updated = 0;
};

// Most lines add a new applicant; every tenth repeats the pair of the line five before it (an
// update), every thousandth is cut short and one in a thousand more has no date (add failures).
// Some values hold commas and quotes, some remarks are long.
QByteArray generate(int lines, Expected &expected)
{
    QByteArray bytes = CsvFormat::headerLine();
    CsvFormat::LineWriter writer;
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const QDate start(2013, 1, 1);
    for (int i = 0; i < lines; ++i) {
        if (i % 1000 == 999) {
            bytes += "1,2,3,4\r\n";
            ++expected.addFailed;
            continue;
        }
        const int pair = i % 10 == 9 ? i - 5 : i;
        const QDate date = start.addDays(i % 3650);
        const bool noDate = i % 1000 == 500;
        QString fields[CsvFormat::FieldCount] = { QString::number(date.month()) + QStringLiteral("月份"),
            noDate ? QStringLiteral("待定") : date.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("周一"),
            i % 7 == 0 ? QStringLiteral("远帆,分公司") : QStringLiteral("远帆科技"), QStringLiteral("小李"),
            QStringLiteral("应聘者%1").arg(pair), QStringLiteral("1%1").arg(pair, 10, 10, QLatin1Char('0')),
            QStringLiteral("刘经理"), i % 3 ? yes : no,
            i % 11 == 0 ? QStringLiteral("说\"明\"").repeated(200) : QStringLiteral("电话未接通 下周再约"),
            i % 5 ? no : yes };
        writer.append(fields, bytes);
        if (pair != i)
            ++expected.updated;
        else if (noDate)
            ++expected.addFailed;
        else
            ++expected.added;
    }
    return bytes;
}

int count(Database &db, const QString &sql)
{
    RecordSet set = db.query(sql);
    set.step();
    return set.atEnd() ? -1 : set.integer(0);
}

}

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir temporary;
    const QString runDirectory = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    if (lines < 0 || !QDir().mkpath(runDirectory)) {
        std::fprintf(stderr, "usage: import_stress [LINES] [RUNDIR]\n");
        return 2;
    }

    Expected expected;
    const QByteArray bytes = generate(lines, expected);
    QFile file(QDir(runDirectory).filePath(QStringLiteral("import.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    file.close();

    QFile::remove(RunDirectory::databaseFile(runDirectory));
    Database db;
    if (!db.openInRunDirectory(runDirectory)) {
        std::fprintf(stderr, "cannot open the database under %s\n", qPrintable(runDirectory));
        return 1;
    }
    ImportProgress progress;
    QElapsedTimer timer;
    timer.start();
    const CsvImport::Outcome outcome = CsvImport::run(db, bytes, progress);
    const double seconds = timer.elapsed() / 1000.0;

    RecordSet check = db.query(QStringLiteral("pragma integrity_check"));
    check.step();
    const QString integrity = check.atEnd() ? QString() : check.text(0);
    check.close();
    const int records = count(db, QStringLiteral("select count(*) from main_qzpt_com"));

    std::printf("file: %s, %lld bytes, %d lines\n", qPrintable(file.fileName()), qint64(bytes.size()), lines);
    std::printf("import: %.1f s, %d data lines, added %d, add failures %d, updated %d, update failures %d\n", seconds,
        int(progress.lines), int(progress.added), int(progress.addFailed), int(progress.updated),
        int(progress.updateFailed));
    std::printf(
        "expected: added %d, add failures %d, updated %d\n", expected.added, expected.addFailed, expected.updated);
    std::printf("table: %d records, integrity check: %s\n", records, qPrintable(integrity));

    const bool ok = outcome == CsvImport::Outcome::Finished && progress.lines == lines
        && progress.added == expected.added && progress.addFailed == expected.addFailed
        && progress.updated == expected.updated && progress.updateFailed == 0 && records == expected.added
        && integrity == QStringLiteral("ok");
    std::printf("%s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
