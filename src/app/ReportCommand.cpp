/*
 * Turns a command line into a written report in two stages: the constructor sorts and checks the
 * arguments, then run opens the store, counts and saves the file. A problem found while sorting is
 * only kept as a refusal text, which run prints before it touches the store. Failures go to the
 * error stream with a non-zero exit code, and the output stream gets just the closing line of a
 * report that was written.
 */
#include "ReportCommand.h"

#include "FaultWording.h"
#include "FileReplace.h"
#include "Prompts.h"
#include "RecordStore.h"
#include "ReportCounts.h"
#include "ReportPage.h"
#include "RunDirectory.h"
#include "StoreOpening.h"
#include "TrendChart.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

const QString reportOption = QStringLiteral("--report");
const QString fromOption = QStringLiteral("--from");
const QString toOption = QStringLiteral("--to");
const QString outOption = QStringLiteral("--out");

// What the store would show in a message box, written to standard error.
class ErrorStreamPrompts : public Prompts {
public:
    explicit ErrorStreamPrompts(QTextStream &err)
        : m_err(err)
    {
    }
    // False is also what a dialog gives when it is left without its OK button, so a question asked
    // through here counts as declined and nothing waits for an answer.
    bool message(const QString &text, const QString &, Icon, Buttons) override
    {
        m_err << text << Qt::endl;
        return false;
    }
    QString chooseFile(const FileDialogRequest &) override { return QString(); }

private:
    QTextStream &m_err;
};

// Text that does not fit the pattern, or names no real day such as 2024-02-30, gives an invalid
// date, which the constructor turns into a refusal.
QDate dayOf(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

bool ReportCommand::isAsked(const QStringList &arguments)
{
    // The search starts after the program's name. The equals sign belongs to the second test, so
    // --report=X counts but a longer option such as --reports does not.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == reportOption || arguments.at(i).startsWith(reportOption + QLatin1Char('=')))
            return true;
    }
    return false;
}

// Stops at the first problem and leaves the remaining members at their defaults, so they may be
// used only while m_refusal is empty. An option given twice keeps its last value.
ReportCommand::ReportCommand(const QStringList &arguments)
{
    QString grouping, from, to;
    bool groupingGiven = false, fromGiven = false, toGiven = false, outGiven = false;
    m_storeArguments << arguments.value(0);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        QString option;
        for (const QString &name : { reportOption, fromOption, toOption, outOption }) {
            if (argument == name || argument.startsWith(name + QLatin1Char('=')))
                option = name;
        }
        // Words that are not the report's go on in their order, after the program's name, so an
        // option of the store and its separate value stay side by side.
        if (option.isEmpty()) {
            m_storeArguments << argument;
            continue;
        }
        QString value;
        if (argument == option) {
            // The value is the next word, and stepping onto it here keeps the loop from reading it
            // again as an option or passing it to the store.
            if (++i == arguments.size()) {
                m_refusal = QStringLiteral("参数 %1 后面缺少值。").arg(option);
                return;
            }
            value = arguments.at(i);
        } else {
            // Skips the name and the equals sign: --from=2024-03-01 has a name of 6 characters, so
            // the value starts at position 7.
            value = argument.mid(option.size() + 1);
        }
        if (option == reportOption) {
            grouping = value;
            groupingGiven = true;
        } else if (option == fromOption) {
            from = value;
            fromGiven = true;
        } else if (option == toOption) {
            to = value;
            toGiven = true;
        } else {
            m_out = value;
            outGiven = true;
        }
    }
    const std::optional<ReportGrouping> chosen = ReportGroupings::fromCaption(grouping.trimmed());
    if (!groupingGiven || !chosen) {
        m_refusal = QStringLiteral("参数 --report 后面要写 邀约者、面试人 或 主体，而不是“%1”。").arg(grouping);
        return;
    }
    m_grouping = *chosen;
    if (!fromGiven || !toGiven) {
        m_refusal = QStringLiteral("统计报表需要 --from 和 --to：期间的第一天和最后一天（YYYY-MM-DD）。");
        return;
    }
    m_from = dayOf(from);
    m_to = dayOf(to);
    if (!m_from.isValid() || !m_to.isValid()) {
        m_refusal = QStringLiteral("日期无法识别：%1。请写成 YYYY-MM-DD，例如 2024-03-01。")
                        .arg(!m_from.isValid() ? from : to);
        return;
    }
    // The suffix is compared in lower case, so March.PDF is accepted and written as PDF.
    const QString suffix = QFileInfo(m_out).suffix().toLower();
    if (!outGiven || m_out.trimmed().isEmpty()
        || (suffix != QStringLiteral("csv") && suffix != QStringLiteral("pdf"))) {
        m_refusal = QStringLiteral("参数 --out 后面要写以 .csv 或 .pdf 结尾的文件名。");
        return;
    }
    m_pdf = suffix == QStringLiteral("pdf");
}

void ReportCommand::prepareApplication()
{
#ifndef Q_OS_WIN
    // The pages are painted without a screen: a job started by cron has no display to open.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

int ReportCommand::run(const QString &runDirectory, QTextStream &out, QTextStream &err) const
{
    if (!m_refusal.isEmpty()) {
        err << m_refusal << Qt::endl << QStringLiteral("用 --help 查看用法。") << Qt::endl;
        return 2;
    }
    const StoreOpening opening(m_storeArguments, runDirectory);
    StoreOpening::Opened opened = opening.openWithoutWindow(err);
    if (!opened.store)
        return opened.exitCode;
    // A server store comes back already connected, while the file store is only created so far.
    // That is why the file check and the opening below are skipped for a team's store.
    RecordStore &store = *opened.store;
    // A job never makes an empty log where there was none: a missing file is told.
    if (!store.team() && !QFileInfo::exists(RunDirectory::databaseFile(runDirectory))) {
        err << FaultWording::told(FaultWording::Notice::NoRecordFile, { RunDirectory::databaseFile(runDirectory) }).text
            << Qt::endl;
        return 1;
    }
    ErrorStreamPrompts prompts(err);
    if (!store.team() && !store.openInRunDirectory(runDirectory)) {
        err << FaultWording::told(FaultWording::Notice::DatabaseNotOpened).text << Qt::endl;
        return 1;
    }

    const ReportPeriod period = ReportPeriod::of(ReportPeriod::Kind::Free, QDate(), m_from, m_to);
    const StoreResult<Report> report
        = ReportCounts::report(store, m_grouping, period, period.previous(ReportPeriod::Kind::Free));
    if (!report) {
        FaultWording::tell(prompts, FaultWording::Command::Read, report.fault());
        return 1;
    }
    bool written = false;
    if (m_pdf) {
        written = ReportPage::writePdf(m_out, *report, TrendChart::colours());
    } else {
        QSaveFile file(m_out);
        const QByteArray bytes = report->table.csv();
        // The steps run in order and stop at the first failure. QSaveFile keeps the bytes in a
        // temporary file until the commit, so a short write never replaces an earlier report of
        // the same name.
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && FileReplace::commit(file);
    }
    if (!written) {
        err << FaultWording::told(FaultWording::Notice::FileNotSaved, { m_out }).text << Qt::endl;
        return 1;
    }
    out << FaultWording::told(FaultWording::Notice::ReportWritten, { m_out }).text << Qt::endl;
    return 0;
}
