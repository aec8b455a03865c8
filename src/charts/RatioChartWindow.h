#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QThreadPool>

#include <functional>
#include <memory>

class RecordReading;
enum class StoreFault;
class Prompts;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QPaintDevice;
class QPieSeries;
class QPrinter;
class QPushButton;

// The window of pie charts: records per month of a year, or arrival and hiring ratios in a range.
class RatioChartWindow : public QDialog {
    Q_OBJECT
public:
    RatioChartWindow(RecordReading &store, Prompts &prompts, QWidget *parent = nullptr);

    // The chart whose "确定" is the default button, kept for the whole run: the one whose fields the
    // user left last. The range chart when the program starts.
    enum class Chart { Range, Monthly };
    static Chart preferredChart();
    static void setPreferredChart(Chart chart);

    // The slices of 饼形图控件1, one per chart item.
    QPieSeries *series() const { return m_series; }

    // Where 按钮14 prints: the program lets the user choose a printer in the print dialog (on Linux
    // also a PDF file). Returns nothing when the user cancels. An empty source brings the dialog back.
    using PrinterSource = std::function<std::unique_ptr<QPrinter>(QWidget *parent)>;
    static void setPrinterSource(PrinterSource source);

    // The day the window opens on, whose year it charts first; the program's is today.
    using Today = std::function<QDate()>;
    static void setToday(Today today);

    // Draws the chart as shown on one page: a square at (30, 30) 750 wide, in hundredths of an inch
    // from the paper's corner, so that it has the same size on paper at every resolution.
    void paintPage(QPaintDevice &page) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QString name;
        QColor colour;
        double value = 0;
    };

    void buildMonthlyRow();
    void buildRangeRow();
    void buildChart();

    // Window created: fills the year list and draws the monthly chart of the current year.
    void onOpen();
    // 按钮1: one slice per month of the chosen year, counting the chosen measure.
    void monthlyChart();
    // 按钮2: two slices, yes against no, for the chosen flag in the chosen date range.
    void rangeChart();
    // 按钮14: the chart as shown, on one printed page.
    void printChart();
    // The chart is as high as the window's outer height less 7 and 80 wider than high, always at (0, 80).
    void resizeChart();
    // A field of the monthly row or of the range row lost the focus.
    void prefer(Chart chart);
    void applyDefaultButton();
    // The store could not count: the user is told why.
    void tellUncounted(StoreFault fault);

    // Replaces the chart's items and title.
    void showItems(const QList<Item> &items, const QString &title);
    // The chart's texts, legend and look, shared by the window and the printed page.
    static void styleChart(QChart *chart);
    static void fillChart(QChart *chart, QPieSeries *series, const QList<Item> &items, const QString &title);
    // The part of the chart that reaches past the window's bottom or right edge keeps nothing of the pie
    // or the legend.
    void keepPieInSight();
    // Counts run on a worker while the window waits (runAndWait): on a large file a count takes a
    // few hundred milliseconds, and waits for a reload that holds the database.
    RecordReading &m_store;
    Prompts &m_prompts;

    QComboBox *m_year = nullptr;
    QComboBox *m_monthlyMeasure = nullptr;
    QPushButton *m_monthlyButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QDateEdit *m_firstDay = nullptr;
    QDateEdit *m_lastDay = nullptr;
    QComboBox *m_rangeMeasure = nullptr;
    QPushButton *m_rangeButton = nullptr;
    QChartView *m_chartView = nullptr;
    QPieSeries *m_series = nullptr;
    QList<Item> m_items;
    QString m_title;
    QThreadPool m_counting; // declared last: it waits for its worker before the rest goes
};
