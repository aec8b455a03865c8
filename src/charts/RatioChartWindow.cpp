#include "RatioChartWindow.h"

#include "ChartColours.h"
#include "ChartCounts.h"
#include "Controls.h"
#include "DateText.h"
#include "FaultWording.h"
#include "OuterSize.h"
#include "PieLabels.h"
#include "Prompts.h"
#include "TypedText.h"
#include "WorkerWait.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

RatioChartWindow::Chart s_preferredChart = RatioChartWindow::Chart::Range;
RatioChartWindow::PrinterSource s_printerSource;
RatioChartWindow::Today s_today;

// Room around the chart's title, pie and legend.
const QMargins chartMargins(8, 8, 8, 8);
// The printed chart: a square of this side, (30, 30) from the paper's corner, in hundredths of an inch.
constexpr int printUnitsPerInch = 100;
const QRectF printArea(30, 30, 750, 750);
// The smallest window (inside its frame) that shows both rows whole and the legend's twelve months.
const QSize minimumWindowSize(500, 470);

std::unique_ptr<QPrinter> askForPrinter(QWidget *parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

QDate today()
{
    return s_today ? s_today() : QDate::currentDate();
}

QString people(double count)
{
    return QString::number(qint64(count)) + QStringLiteral("人");
}

using Controls::pixelFont;

// Every control of the window writes in the same 12-pixel font.
template <typename W> W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    Controls::place(widget, name, left, top, width, height);
    widget->setFont(pixelFont(12));
    return widget;
}

void label(QWidget *parent, const char *name, const QString &text, int left, int top, int width)
{
    place(new QLabel(text, parent), name, left, top, width, 24);
}

// A box of the measures, each shown by its caption and holding its value.
template <class Measure>
QComboBox *dropDownList(
    QWidget *parent, const char *name, const std::vector<Measure> &measures, int left, int top, int width)
{
    auto *combo = place(new QComboBox(parent), name, left, top, width, 20);
    for (const Measure measure : measures)
        combo->addItem(ChartCounts::caption(measure), int(measure));
    combo->setCurrentIndex(0);
    return combo;
}

QDateEdit *datePicker(QWidget *parent, const char *name, int left, int top)
{
    QDateEdit *edit = Controls::dateBox(parent, name, left, top);
    edit->setFont(pixelFont(12));
    return edit;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top, int width)
{
    return place(new QPushButton(caption, parent), name, left, top, width, 24);
}

}

RatioChartWindow::RatioChartWindow(RecordReading &store, Prompts &prompts, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("RatioChartWindow"));
    setWindowTitle(QStringLiteral("占比图表"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    buildMonthlyRow();
    buildRangeRow();
    buildChart();

    // Leaving a field of one row makes that row's "确定" the one Enter presses. The year's edit line
    // hands its focus to its combo box, so the combo box alone sees the focus leave.
    for (QWidget *field :
        std::initializer_list<QWidget *> { m_year, m_monthlyMeasure, m_firstDay, m_lastDay, m_rangeMeasure })
        field->installEventFilter(this);
    connect(m_monthlyButton, &QPushButton::clicked, this, &RatioChartWindow::monthlyChart);
    connect(m_rangeButton, &QPushButton::clicked, this, &RatioChartWindow::rangeChart);
    connect(m_printButton, &QPushButton::clicked, this, &RatioChartWindow::printChart);

    // Both "确定" are designed as default buttons, but a window has only one: the one chosen last
    // during this run.
    applyDefaultButton();

    OuterSize::apply(this, QSize(626, 536), OuterSize::Sizing::Resizable);
    // Smaller than this, the legend would lose months and the rows their buttons.
    setMinimumSize(minimumWindowSize);
    onOpen();
}

RatioChartWindow::Chart RatioChartWindow::preferredChart()
{
    return s_preferredChart;
}

void RatioChartWindow::setPreferredChart(Chart chart)
{
    s_preferredChart = chart;
}

void RatioChartWindow::setPrinterSource(PrinterSource source)
{
    s_printerSource = std::move(source);
}

void RatioChartWindow::setToday(Today today)
{
    s_today = std::move(today);
}

void RatioChartWindow::buildMonthlyRow()
{
    label(this, "透明标签1", QStringLiteral("查看"), 14, 8, 32);
    m_year = place(new QComboBox(this), "组合框1", 46, 10, 56, 20);
    m_year->setEditable(true);
    // A typed year is only read by the monthly chart, never added to the list.
    m_year->setInsertPolicy(QComboBox::NoInsert);
    m_year->addItems({ QStringLiteral("2015"), QStringLiteral("2016"), QStringLiteral("2017") });
    m_year->lineEdit()->setFont(pixelFont(12));
    label(this, "透明标签2", QStringLiteral("年每个月的"), 110, 8, 64);
    m_monthlyMeasure = dropDownList(this, "组合框2", ChartCounts::monthlyMeasures(), 173, 10, 112);
    m_monthlyButton = button(this, "按钮1", QStringLiteral("确定"), 293, 8, 40);
    m_printButton = button(this, "按钮14", QStringLiteral("打印"), 403, 8, 72);
    m_printButton->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    m_printButton->setIconSize(QSize(16, 14));
}

void RatioChartWindow::buildRangeRow()
{
    label(this, "透明标签3", QStringLiteral("查看从"), 14, 38, 42);
    m_firstDay = datePicker(this, "日期框1", 56, 40);
    label(this, "透明标签4", QStringLiteral("到"), 169, 38, 24);
    m_lastDay = datePicker(this, "日期框2", 184, 40);
    label(this, "透明标签5", QStringLiteral("的"), 297, 38, 24);
    m_rangeMeasure = dropDownList(this, "组合框3", ChartCounts::rangeMeasures(), 312, 40, 120);
    m_rangeButton = button(this, "按钮2", QStringLiteral("确定"), 435, 38, 40);
}

void RatioChartWindow::buildChart()
{
    m_series = new QPieSeries;
    auto *chart = new QChart;
    chart->addSeries(m_series);
    styleChart(chart);

    m_chartView = new QChartView(chart, this);
    m_chartView->setObjectName(QStringLiteral("饼形图控件1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setGeometry(0, 80, 616, 529);

    showItems({ { QStringLiteral("数据项1"), QColor(0x3b, 0x7d, 0xd8), 10 } }, QString());
}

void RatioChartWindow::styleChart(QChart *chart)
{
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    // The white of the chart reaches the edges of its control.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(chartMargins);
    QFont title = pixelFont(19);
    title.setBold(true);
    chart->setTitleFont(title);
    chart->setTitleBrush(QColor(0x33, 0x33, 0x33));
    QLegend *legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignRight);
    legend->setFont(pixelFont(12));
    legend->setLabelColor(QColor(0x33, 0x33, 0x33));
    for (QAbstractSeries *series : chart->series()) {
        if (auto *pie = qobject_cast<QPieSeries *>(series))
            new PieLabels(chart, pie);
    }
}

void RatioChartWindow::fillChart(QChart *chart, QPieSeries *series, const QList<Item> &items, const QString &title)
{
    chart->setTitle(title);
    series->clear();
    for (const Item &item : items) {
        QPieSlice *slice = series->append(item.name, item.value);
        slice->setColor(item.colour);
        slice->setBorderColor(Qt::white);
        slice->setBorderWidth(1);
    }
    // Beside each slice: its name, its count and its share of the whole, which the chart computes
    // once every slice is in. The labels are laid out by PieLabels, so that none covers another; a
    // slice of 0 takes no room on the pie and shows no label.
    for (QPieSlice *slice : series->slices()) {
        slice->setLabel(slice->label() + QLatin1Char(' ') + people(slice->value()) + QLatin1Char(' ')
            + QString::number(slice->percentage() * 100, 'f', 1) + QLatin1Char('%'));
        slice->setLabelVisible(false);
    }
    if (PieLabels *labels = PieLabels::of(chart))
        labels->relayout();
    // The legend names every item with its count, zeros included: a small slice whose label finds no
    // room beside the pie is read there.
    const QList<QLegendMarker *> markers = chart->legend()->markers(series);
    for (qsizetype i = 0; i < markers.size() && i < items.size(); ++i)
        markers.at(i)->setLabel(items.at(i).name + QLatin1Char(' ') + people(items.at(i).value));
}

void RatioChartWindow::showItems(const QList<Item> &items, const QString &title)
{
    m_items = items;
    m_title = title;
    fillChart(m_chartView->chart(), m_series, items, title);
}

void RatioChartWindow::onOpen()
{
    const int year = today().year();
    m_year->clear();
    for (int i = 0; i < 5; ++i)
        m_year->addItem(QString::number(year - i));
    m_year->setCurrentText(QString::number(year));
    monthlyChart();
}

void RatioChartWindow::monthlyChart()
{
    bool isNumber = false;
    // A Chinese input method types full-width digits (２０１６); they are the same digits.
    const QString yearText = TypedText::halfWidthDigits(m_year->currentText()).trimmed();
    const double typed = yearText.toDouble(&isNumber);
    if (!isNumber || !(typed - 2000 > 1e-7 && typed - 3000 < -1e-7))
        return;
    // A year with a fraction is the year of no record: every month counts 0.
    const bool whole = std::abs(typed - std::round(typed)) <= 1e-7;
    const int year = whole ? int(std::round(typed)) : 0;

    const auto measure = MonthlyMeasure(m_monthlyMeasure->currentData().toInt());
    const StoreResult<std::array<int, 12>> counts
        = runAndWait(m_counting, [this, year, measure] { return ChartCounts::monthly(m_store, year, measure); });
    if (!counts) {
        tellUncounted(counts.fault());
        return;
    }

    QList<ChartColours::Range> ranges;
    QList<double> values;
    int total = 0;
    for (int month = 1; month <= 12; ++month) {
        ranges << ChartColours::monthRange(month);
        values << counts->at(month - 1);
        total += counts->at(month - 1);
    }
    const QList<ChartColours::ColourRef> colours = ChartColours::pick(ranges, values);
    QList<Item> items;
    for (int month = 1; month <= 12; ++month)
        items.append(
            { DateText::monthText(month), ChartColours::toColor(colours.at(month - 1)), values.at(month - 1) });
    showItems(items,
        (whole ? QString::number(year) : yearText) + QStringLiteral("年每个月的") + ChartCounts::caption(measure)
            + QStringLiteral("（共") + people(total) + QStringLiteral("）"));
}

void RatioChartWindow::tellUncounted(StoreFault fault)
{
    // A lost connection to the server is said as such.
    FaultWording::tell(m_prompts, FaultWording::Command::Read, fault);
}

void RatioChartWindow::rangeChart()
{
    const QDate first = m_firstDay->date();
    const QDate last = m_lastDay->date();
    const auto measure = ChartCounts::RangeMeasure(m_rangeMeasure->currentData().toInt());
    const StoreResult<ChartCounts::Range> counts = runAndWait(
        m_counting, [this, first, last, measure] { return ChartCounts::range(m_store, first, last, measure); });
    if (!counts) {
        tellUncounted(counts.fault());
        return;
    }
    const QList<ChartColours::ColourRef> colours
        = ChartColours::pick({ ChartColours::yesRange(counts->yes), ChartColours::noRange(counts->no) },
            { double(counts->yes), double(counts->no) });
    showItems({ { counts->yesName, ChartColours::toColor(colours.at(0)), double(counts->yes) },
                  { counts->noName, ChartColours::toColor(colours.at(1)), double(counts->no) } },
        DateText::dateText(first) + QStringLiteral("到") + DateText::dateText(last) + QStringLiteral("的")
            + ChartCounts::caption(measure) + QStringLiteral("（共") + people(counts->yes + counts->no)
            + QStringLiteral("）"));
}

void RatioChartWindow::printChart()
{
    const std::unique_ptr<QPrinter> printer = s_printerSource ? s_printerSource(this) : askForPrinter(this);
    if (!printer)
        return;
    // The square is placed from the paper's corner, not from the printer's margins.
    printer->setFullPage(true);
    paintPage(*printer);
}

void RatioChartWindow::paintPage(QPaintDevice &page) const
{
    // The page gets a chart of its own, laid out as a square, so that it looks the same whatever the
    // window's size and shape.
    QGraphicsScene scene;
    auto *series = new QPieSeries;
    auto *chart = new QChart;
    chart->addSeries(series);
    styleChart(chart);
    fillChart(chart, series, m_items, m_title);
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), printArea.size()));
    scene.setSceneRect(chart->geometry());

    QPainter painter;
    if (!painter.begin(&page))
        return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double x = double(page.logicalDpiX()) / printUnitsPerInch;
    const double y = double(page.logicalDpiY()) / printUnitsPerInch;
    const QRectF target(printArea.left() * x, printArea.top() * y, printArea.width() * x, printArea.height() * y);
    scene.render(&painter, target, scene.sceneRect(), Qt::IgnoreAspectRatio);
    painter.end();
}

void RatioChartWindow::resizeChart()
{
    // The chart follows the window's outer height, frame and caption bar included, and keeps its
    // place under the two rows; it is allowed to reach past the bottom edge, as designed.
    const int chartHeight = std::max(0, OuterSize::of(this).height() - 7);
    m_chartView->setGeometry(0, 80, chartHeight + 80, chartHeight);
}

void RatioChartWindow::prefer(Chart chart)
{
    s_preferredChart = chart;
    applyDefaultButton();
}

void RatioChartWindow::applyDefaultButton()
{
    const bool monthly = s_preferredChart == Chart::Monthly;
    m_monthlyButton->setDefault(monthly);
    m_rangeButton->setDefault(!monthly);
}

void RatioChartWindow::keepPieInSight()
{
    QMargins margins = chartMargins;
    margins.setBottom(margins.bottom() + std::max(0, m_chartView->geometry().bottom() + 1 - height()));
    // Nor the part past the right edge, where the legend would lose its months.
    margins.setRight(margins.right() + std::max(0, m_chartView->geometry().right() + 1 - width()));
    m_chartView->chart()->setMargins(margins);
}

void RatioChartWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    resizeChart();
    keepPieInSight();
}

bool RatioChartWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Opening a field's own drop-down or calendar is not leaving the field.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == m_year || watched == m_monthlyMeasure)
            prefer(Chart::Monthly);
        else if (watched == m_firstDay || watched == m_lastDay || watched == m_rangeMeasure)
            prefer(Chart::Range);
    }
    return QDialog::eventFilter(watched, event);
}
