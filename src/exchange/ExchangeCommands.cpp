#include "ExchangeCommands.h"

#include "CsvImport.h"
#include "ExportFile.h"
#include "FaultWording.h"
#include "ImportFile.h"
#include "ListColumn.h"
#include "Prompts.h"
#include "RecordImport.h"
#include "RecordListController.h"
#include "WorkbookExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
    m_list.setExportWriter([](const RecordRows &rows, const QString &file) {
        return WorkbookExport::isWorkbookName(file) ? WorkbookExport::writeRows(file, rows)
                                                    : ExportFile::writeRows(file, rows);
    });
}

namespace {

QString stoppedAtText(const ImportProgress &progress)
{
    return QStringLiteral("导入已在文件的第") + QString::number(progress.stoppedAtLine)
        + QStringLiteral("行停止：之前的各行已导入，这一行和之后的行没有导入。");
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
    if (written) {
        m_prompts.message(QStringLiteral("导出文档成功！"), QStringLiteral("恭喜："), Prompts::Icon::None);
    } else {
        m_prompts.message(QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path), QStringLiteral("提示"),
            Prompts::Icon::Error);
    }
}

void ExchangeCommands::exportCurrentView()
{
    const QString path = chooseFile(true, QStringLiteral("选择导出的文件名"));
    if (path.isEmpty())
        return;
    // The reload writes the file from the rows it reads, in the list's order; a query that cannot
    // run has been reported by the reload and writes nothing.
    ReloadRequest request;
    request.wait = true;
    request.exportFile = path;
    const RecordListController::ExportOutcome outcome = m_list.reload(request);
    if (outcome != RecordListController::ExportOutcome::None)
        reportWrite(outcome == RecordListController::ExportOutcome::Written, path);
}

void ExchangeCommands::exportRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    const QString path = chooseFile(true, QStringLiteral("选择导出的文件名"));
    if (path.isEmpty())
        return;
    const RecordListModel *model = m_list.model();
    const auto fill = [&](int i, QString(&fields)[11]) {
        for (int c = 0; c < 11; ++c)
            fields[c] = model->cellText(rows.at(i), ListColumn::Month + c);
    };
    const bool written = WorkbookExport::isWorkbookName(path) ? WorkbookExport::write(path, int(rows.size()), fill)
                                                              : ExportFile::write(path, int(rows.size()), fill);
    reportWrite(written, path);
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
        const WorkbookImport::Result result = ImportFile::run(db, path, *progress);
        QMetaObject::invokeMethod(
            this, [this, progress, result] { finishImport(progress, int(result.outcome), result.refusal); },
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
    const qint64 total = progress.bytesTotal;
    Q_EMIT importProgressChanged(total > 0 ? int(progress.bytesDone * 100 / total) : 0);
}

void ExchangeCommands::finishImport(
    const std::shared_ptr<ImportProgress> &progress, int outcome, const QString &refusal)
{
    m_imports.removeOne(progress);
    if (outcome != int(CsvImport::Outcome::NotAnExportFile)) {
        // The final totals, whatever the timer showed last.
        if (progress->lines > 0)
            Q_EMIT importSummaryChanged(progress->summary());
        if (outcome == int(CsvImport::Outcome::Stopped))
            m_stopReport = progress->summary() + QLatin1Char('\n') + stoppedAtText(*progress);
        // With the server gone the list cannot be read either: a reading now would only say so in a
        // second message and take the counts of what was stored off the status bar.
        const bool serverLost
            = outcome == int(CsvImport::Outcome::DatabaseUnavailable) && progress->fault == StoreFault::Disconnected;
        if (!serverLost)
            m_list.reload();
    }
    if (m_imports.isEmpty()) {
        m_progressTimer.stop();
        Q_EMIT importingChanged(false);
    }
    Q_EMIT importFinished();

    // The message comes last: behind it the list already reads what the import stored.
    if (!refusal.isEmpty()) {
        // A damaged workbook, or a zip that is none: said as such, not as a file of another kind.
        m_prompts.message(refusal, QStringLiteral("提示"), Prompts::Icon::Error);
    } else if (outcome == int(CsvImport::Outcome::NotAnExportFile)) {
        m_prompts.message(
            QStringLiteral("请打开从本软件导出的信息表！"), QStringLiteral("墨川提醒您："), Prompts::Icon::None);
    } else if (outcome == int(CsvImport::Outcome::DatabaseUnavailable)) {
        // The summary shows the lines stored; the rest of the file was not read.
        const FaultWording::Told told = FaultWording::told(FaultWording::Command::Import, progress->fault);
        m_prompts.message(told.text + QLatin1Char('\n') + stoppedAtText(*progress), told.title, told.icon);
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
