#include "RatioChartWindow.h"

#include "DatePicker.h"
#include "OuterSize.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QPieSeries>
#include <QPushButton>

#include <algorithm>

namespace {

int s_defaultQuery = 0;

QFont pixelFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

template <typename W> W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(left, top, width, height);
    widget->setFont(pixelFont(12));
    return widget;
}

void label(QWidget *parent, const char *name, const QString &text, int left, int top, int width)
{
    place(new QLabel(text, parent), name, left, top, width, 24);
}

QComboBox *dropDownList(QWidget *parent, const char *name, const QStringList &items, int left, int top, int width)
{
    auto *combo = place(new QComboBox(parent), name, left, top, width, 20);
    combo->addItems(items);
    combo->setCurrentIndex(0);
    return combo;
}

QDateEdit *datePicker(QWidget *parent, const char *name, int left, int top)
{
    auto *edit = place(new QDateEdit(QDate::currentDate(), parent), name, left, top, 110, 20);
    DatePicker::setUp(edit);
    return edit;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top, int width)
{
    return place(new QPushButton(caption, parent), name, left, top, width, 24);
}

}

RatioChartWindow::RatioChartWindow(Database &db, Prompts &prompts, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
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
    onOpen();
}

int RatioChartWindow::defaultQuery()
{
    return s_defaultQuery;
}

void RatioChartWindow::setDefaultQuery(int selector)
{
    s_defaultQuery = selector;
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
    m_monthlyMeasure = dropDownList(this, "组合框2",
        { QStringLiteral("总人数占比"), QStringLiteral("到岗人数占比"), QStringLiteral("未到岗人数占比"),
            QStringLiteral("录用跟踪占比"), QStringLiteral("未录用跟踪占比") },
        173, 10, 112);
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
    m_rangeMeasure = dropDownList(
        this, "组合框3", { QStringLiteral("是否到岗占比"), QStringLiteral("是否录用跟踪占比") }, 312, 40, 120);
    m_rangeButton = button(this, "按钮2", QStringLiteral("确定"), 435, 38, 40);
}

void RatioChartWindow::buildChart()
{
    m_series = new QPieSeries;
    m_series->append(QStringLiteral("数据项1"), 10);

    auto *chart = new QChart;
    chart->addSeries(m_series);
    chart->setTitleFont(pixelFont(19));
    chart->legend()->setVisible(true);
    chart->legend()->setFont(pixelFont(12));

    m_chartView = new QChartView(chart, this);
    m_chartView->setObjectName(QStringLiteral("饼形图控件1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setGeometry(0, 80, 616, 529);
}

void RatioChartWindow::onOpen() { }

void RatioChartWindow::monthlyChart() { }

void RatioChartWindow::rangeChart() { }

void RatioChartWindow::printChart() { }

void RatioChartWindow::resizeChart()
{
    // The chart follows the window's outer height, frame and caption bar included, and keeps its
    // place under the two rows; it is allowed to reach past the bottom edge, as designed.
    const int chartHeight = std::max(0, OuterSize::of(this).height() - 7);
    m_chartView->setGeometry(0, 80, chartHeight + 80, chartHeight);
}

void RatioChartWindow::preferMonthly()
{
    s_defaultQuery = 1;
    applyDefaultButton();
}

void RatioChartWindow::preferRange()
{
    s_defaultQuery = 0;
    applyDefaultButton();
}

void RatioChartWindow::applyDefaultButton()
{
    const bool monthly = s_defaultQuery == 1;
    m_monthlyButton->setDefault(monthly);
    m_rangeButton->setDefault(!monthly);
}

void RatioChartWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    resizeChart();
}

bool RatioChartWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Opening a field's own drop-down or calendar is not leaving the field.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == m_year || watched == m_monthlyMeasure)
            preferMonthly();
        else if (watched == m_firstDay || watched == m_lastDay || watched == m_rangeMeasure)
            preferRange();
    }
    return QDialog::eventFilter(watched, event);
}
