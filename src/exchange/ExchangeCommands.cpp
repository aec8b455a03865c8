#include "ExchangeCommands.h"

#include "CsvImport.h"
#include "ExportFile.h"
#include "FailedLinesFile.h"
#include "FaultWording.h"
#include "FileReplace.h"
#include "ImportFile.h"
#include "ListColumn.h"
#include "Prompts.h"
#include "RecordImport.h"
#include "RecordListController.h"
#include "RecordListModel.h"
#include "RecordRows.h"
#include "WorkbookExport.h"
#include "WorkerWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

ExchangeCommands::ExchangeCommands(
    RecordImport &db, Prompts &prompts, RecordListController &list, const QString &runDirectory, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_prompts(prompts)
    , m_list(list)
    , m_runDirectory(runDirectory)
{
    // The shown totals are never older than a tenth of a second, and a file of a million lines
    // does not flood the window with a message per line.
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &ExchangeCommands::publishProgress);
    // The export command waits for its reload, the only one that writes a file, before it reads
    // what the writer found.
    // A workbook holds every character: it needs no word on GBK.
    m_list.setExportWriter([this](const RecordRows &rows, const QString &file) {
        return WorkbookExport::isWorkbookName(file) ? WorkbookExport::writeRows(file, rows)
                                                    : ExportFile::writeRows(file, rows, &m_outsideGbk);
    });
}

namespace {

QString stoppedAtText(const ImportProgress &progress)
{
    return FaultWording::told(FaultWording::Notice::ImportStoppedAt, { QString::number(progress.stoppedAtLine) }).text;
}
}

ExchangeCommands::~ExchangeCommands()
{
    for (const auto &progress : std::as_const(m_imports))
        progress->stop = true;
    m_pool.waitForDone();
}

QString ExchangeCommands::chooseFile(bool save, const QString &title)
{
    FileDialogRequest request;
    request.kind = save ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
    request.title = title;
    // The CSV first; a workbook chosen once is offered first again for the rest of the run.
    request.filter = QStringLiteral("*.csv;;*.xlsx");
    const bool workbook = WorkbookExport::isWorkbookName(m_lastFile);
    request.selectedFilter = workbook ? QStringLiteral("*.xlsx") : QStringLiteral("*.csv");
    request.defaultSuffix = workbook ? QStringLiteral("xlsx") : QStringLiteral("csv");
    request.folder = m_runDirectory;
    request.fileName = m_lastFile;
    const QString chosen = m_prompts.chooseFile(request);
    if (!chosen.isEmpty())
        m_lastFile = chosen;
    return chosen;
}

void ExchangeCommands::reportWrite(bool written, const QString &path)
{
    if (written)
        FaultWording::tell(m_prompts, FaultWording::Notice::Exported);
    else
        FaultWording::tell(m_prompts, FaultWording::Notice::FileNotSaved, { path });
}

bool ExchangeCommands::keepExport(const QString &part, const QString &path)
{
    // A spreadsheet reading the file as GBK would show these characters as "??", and the records
    // would come back from it as new ones: the user chooses before the file takes its name.
    if (m_outsideGbk.characters > 0) {
        QString records = m_outsideGbk.named.join(QStringLiteral("、"));
        if (m_outsideGbk.records > m_outsideGbk.named.size())
            records += QStringLiteral(" 等");
        if (!FaultWording::tell(m_prompts, FaultWording::Notice::OutsideGbk,
                { QString::number(m_outsideGbk.characters), QString::number(m_outsideGbk.records), records })) {
            QFile::remove(part);
            return false;
        }
    }
    const bool written = FileReplace::replace(part, path);
    if (!written)
        QFile::remove(part);
    reportWrite(written, path);
    return written;
}

void ExchangeCommands::exportCurrentView()
{
    const QString path = chooseFile(true, QStringLiteral("选择导出的文件名"));
    if (path.isEmpty())
        return;
    if (WorkbookExport::isWorkbookName(path)) {
        // The workbook's writer takes the name itself once the file is complete.
        ReloadRequest request;
        request.wait = true;
        request.exportFile = path;
        const RecordListController::ExportOutcome outcome = m_list.reload(request);
        if (outcome != RecordListController::ExportOutcome::None)
            reportWrite(outcome == RecordListController::ExportOutcome::Written, path);
        return;
    }
    // The file is written under a name of its own beside the chosen one, which it takes once the
    // user has seen what it holds.
    const QString part = FileReplace::createPart(path);
    if (part.isEmpty())
        return reportWrite(false, path);
    // The reload writes the file from the rows it reads, in the list's order; a query that cannot
    // run has been reported by the reload and writes nothing.
    m_outsideGbk = OutsideGbk();
    ReloadRequest request;
    request.wait = true;
    request.exportFile = part;
    const RecordListController::ExportOutcome outcome = m_list.reload(request);
    if (outcome == RecordListController::ExportOutcome::Written) {
        keepExport(part, path);
        return;
    }
    QFile::remove(part);
    if (outcome != RecordListController::ExportOutcome::None)
        reportWrite(false, path);
}

void ExchangeCommands::exportRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    const QString path = chooseFile(true, QStringLiteral("选择导出的文件名"));
    if (path.isEmpty())
        return;
    // Written on a worker while the window keeps painting, from the rows the list holds now: the
    // model keeps these for the worker and shows newer ones in rows of its own.
    const std::shared_ptr<const RecordRows> held = m_list.model()->sharedRows();
    const auto fill = [held, rows](int i, QString(&fields)[RecordFields::ExportCount]) {
        for (int c = 0; c < RecordFields::ExportCount; ++c)
            fields[c] = held->cellText(rows.at(i), ListColumn::Month + c);
    };
    if (WorkbookExport::isWorkbookName(path)) {
        const bool written
            = runAndWait(m_pool, [&] { return WorkbookExport::write(path, int(rows.size()), fill); });
        return reportWrite(written, path);
    }
    const QString part = FileReplace::createPart(path);
    if (part.isEmpty())
        return reportWrite(false, path);
    m_outsideGbk = OutsideGbk();
    const bool written
        = runAndWait(m_pool, [&] { return ExportFile::write(part, int(rows.size()), fill, &m_outsideGbk); });
    if (written) {
        keepExport(part, path);
        return;
    }
    QFile::remove(part);
    reportWrite(false, path);
}

void ExchangeCommands::importFile()
{
    const QString path = chooseFile(false, QStringLiteral("打开从本软件导出的数据表"));
    if (path.isEmpty())
        return;
    auto progress = std::make_shared<ImportProgress>();
    m_imports.append(progress);
    if (m_imports.size() == 1) {
        Q_EMIT importingChanged(true);
        Q_EMIT importProgressChanged(0);
        m_progressTimer.start();
    }
    RecordImport &db = m_db;
    m_pool.start([this, &db, path, progress] {
        // A workbook or an export file's text, by what the file holds; it is closed before the lines
        // not stored are written: they may take this very file's name, which Windows gives no new
        // file while the old one is open.
        std::vector<ImportFailure> failures;
        const WorkbookImport::Result result = ImportFile::run(db, path, *progress, &failures);
        const CsvImport::Outcome outcome = result.outcome;
        const QString refusal = result.refusal;
        // The lines not stored go beside the file, on this thread: a long list is no wait for the window.
        auto failed = std::make_shared<FailedLines>();
        failed->count = int(failures.size());
        if (!failures.empty()) {
            failed->path = FailedLinesFile::pathFor(path);
            failed->written = FailedLinesFile::write(failed->path, failures);
        }
        QMetaObject::invokeMethod(
            this,
            [this, progress, outcome, failed, refusal] { finishImport(progress, int(outcome), *failed, refusal); },
            Qt::QueuedConnection);
    });
}

void ExchangeCommands::publishProgress()
{
    if (m_imports.isEmpty())
        return;
    const ImportProgress &progress = *m_imports.constLast();
    if (progress.lines > 0)
        Q_EMIT importSummaryChanged(progress.summary());
    Q_EMIT importProgressChanged(progress.percent());
}

void ExchangeCommands::finishImport(
    const std::shared_ptr<ImportProgress> &progress, int outcome, const FailedLines &failed, const QString &refusal)
{
    m_imports.removeOne(progress);
    if (outcome != int(CsvImport::Outcome::NotAnExportFile)) {
        if (outcome == int(CsvImport::Outcome::Stopped))
            m_stopReport = progress->summary() + QLatin1Char('\n') + stoppedAtText(*progress);
        // With the server gone the list cannot be read either: a reading now would only say so in a
        // second message and take the counts of what was stored off the status bar.
        const bool serverLost
            = outcome == int(CsvImport::Outcome::DatabaseUnavailable) && progress->fault == StoreFault::Disconnected;
        if (!serverLost)
            m_list.reload();
        // The final totals come last, whatever the timer showed: a search's caption, which the
        // reload writes as it starts, stands behind them and comes back with the next search.
        if (progress->lines > 0) {
            QString summary = progress->summary();
            if (failed.written)
                summary += QStringLiteral("未导入的行见：") + QFileInfo(failed.path).fileName();
            Q_EMIT importSummaryChanged(summary);
        }
    }
    if (m_imports.isEmpty()) {
        m_progressTimer.stop();
        Q_EMIT importingChanged(false);
    }
    Q_EMIT importFinished();

    // The message comes last: behind it the list already reads what the import stored.
    if (!refusal.isEmpty()) {
        // A damaged workbook, or a zip that is none: said as such, not as a file of another kind.
        FaultWording::tell(m_prompts, FaultWording::Notice::ImportRefused, { refusal });
    } else if (outcome == int(CsvImport::Outcome::NotAnExportFile)) {
        FaultWording::tell(m_prompts, FaultWording::Notice::NotAnExportFile);
    } else if (outcome == int(CsvImport::Outcome::DatabaseUnavailable)) {
        // The summary shows the lines stored; the rest of the file was not read.
        const FaultWording::Told told = FaultWording::told(FaultWording::Command::Import, progress->fault);
        m_prompts.message(told.text + QLatin1Char('\n') + stoppedAtText(*progress), told.title, told.icon);
    }
    if (failed.count > 0) {
        FaultWording::tell(m_prompts,
            failed.written ? FaultWording::Notice::FailedLinesWritten : FaultWording::Notice::FailedLinesNotWritten,
            { QString::number(failed.count), failed.path });
    }
}

QString ExchangeCommands::stopImports()
{
    m_stopReport.clear();
    for (const auto &progress : std::as_const(m_imports))
        progress->stop = true;
    waitForImports();
    return m_stopReport;
}

void ExchangeCommands::waitForImports()
{
    while (isImporting()) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}
