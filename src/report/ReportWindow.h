#pragma once

#include "ReportCounts.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QThreadPool>

#include <functional>
#include <memory>

class Prompts;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class QTabWidget;
class RecordReading;
class ReportTableModel;

// The report window (统计报表): the figures of each inviter, interviewer or hiring entity in a period
// beside the period before, the year's ledger and the period's trend; printed, saved as PDF and
// exported as CSV.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    // folder: where the file dialogs open.
    ReportWindow(RecordReading &store, Prompts &prompts, const QString &folder, QWidget *parent = nullptr);
    ~ReportWindow() override;

    // The day the periods are reckoned from; the program's is today.
    using Today = std::function<QDate()>;
    static void setToday(Today today);
    // Where 打印 prints, as the chart window's printing: the program shows a preview with its print
    // dialog; tests hand a printer that writes a PDF file. An empty source brings the preview back.
    using PrinterSource = std::function<std::unique_ptr<QPrinter>(QWidget *parent)>;
    static void setPrinterSource(PrinterSource source);

    const Report &report() const { return m_report; }
    const ReportLedger &ledger() const { return m_ledger; }
    QChart *trendChart() const;

    // 统计: counts the chosen period and grouping, and the ledger of the chosen year.
    void count();
    // 打印 and 保存PDF: the report's pages, then the ledger's. 导出CSV: the table of the page shown,
    // the ledger's (of the figure chosen there) or the report's.
    void printReport();
    void savePdf();
    void exportCsv();

private:
    void buildControls();
    // The period box chose a period: the date boxes show its days.
    void showPeriodDays();
    void showTrend();
    void countLedger();
    void showLedger();
    ReportLedger::Figure ledgerFigure() const;
    // Whether the ledger's page is shown: the CSV export writes the ledger then.
    bool ledgerShown() const;
    QString chooseFile(const QString &title, const QString &suffix, const QString &name);
    QString fileStem() const;
    ReportGrouping grouping() const;

    RecordReading &m_store;
    Prompts &m_prompts;
    QString m_folder;
    Report m_report;
    ReportLedger m_ledger;
    QList<QColor> m_colours;
    QString m_lastFile;
    QString m_trendTitle;

    QComboBox *m_period = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_grouping = nullptr;
    QPushButton *m_countButton = nullptr;
    QLabel *m_periodLine = nullptr;
    QTabWidget *m_pages = nullptr;
    QTableView *m_table = nullptr;
    ReportTableModel *m_model = nullptr;
    QSpinBox *m_year = nullptr;
    QComboBox *m_ledgerFigure = nullptr;
    QTableWidget *m_ledgerTable = nullptr;
    QChartView *m_trend = nullptr;
    bool m_settingDays = false;
    QThreadPool m_counting; // declared last: it waits for its worker before the rest goes
};
