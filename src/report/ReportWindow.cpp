/*
 * Runs the report dialog: its controls choose a period, a grouping and a year, one worker thread
 * counts, and the results are shown as a table, a ledger and a trend, printed or saved. Each
 * request takes the next number in m_state and starts a worker with copies of its choices. The
 * worker posts its result to the window's thread, where reportCounted() or ledgerCounted() keeps
 * it only if its number is still the newest. Printing, PDF and CSV work from the results last
 * kept, m_report and m_ledger.
 */
#include "ReportWindow.h"

#include "Controls.h"
#include "DateText.h"
#include "FaultWording.h"
#include "FileReplace.h"
#include "Prompts.h"
#include "ReportPage.h"
#include "ReportTableModel.h"
#include "TrendChart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Both are shared by all windows of the process. While s_today is empty the system's date counts,
// and while s_printerSource is empty printing goes through the preview.
ReportWindow::Today s_today;
ReportWindow::PrinterSource s_printerSource;

QDate today()
{
    return s_today ? s_today() : QDate::currentDate();
}

// The program's printing: a preview of the pages, from which the user prints on a printer of the
// print dialog (on Linux also to a PDF file); the preview paints the pages itself.
void previewAndPrint(QWidget *parent, const std::function<void(QPrinter &)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    // Capturing paint by reference holds because exec() below returns only when the preview is
    // closed. The preview may ask for the pages more than once, so paint must be repeatable.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, parent, [&paint](QPrinter *shown) { paint(*shown); });
    preview.exec();
}

QPushButton *button(QWidget *parent, const QString &caption)
{
    auto *made = new QPushButton(caption, parent);
    // The caption doubles as the object name, so changing a caption also changes the name the
    // button is found by.
    made->setObjectName(caption);
    return made;
}

} // namespace

// The newest report and ledger asked for, by number: a worker whose count is outdated before it
// begins skips it, and a result that comes after a newer request is dropped.
struct ReportWindow::CountState {
    // Atomic because the window's thread raises the numbers while the worker reads them. The
    // report and the ledger are numbered apart, so choosing another year does not outdate a report
    // still being counted.
    std::atomic<int> report { 0 };
    std::atomic<int> ledger { 0 };
    // The numbers last settled (shown, told or dropped as outdated), on the window's thread only.
    int reportSettled = 0;
    int ledgerSettled = 0;
};

ReportWindow::ReportWindow(RecordReading &store, Prompts &prompts, const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_prompts(prompts)
    , m_folder(folder)
    , m_colours(TrendChart::colours())
    , m_state(std::make_shared<CountState>())
{
    // One thread makes the counts run one after another in the order asked for, so this window
    // never reads the store from two workers at once.
    m_counting.setMaxThreadCount(1);
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(QStringLiteral("统计报表"));
    buildControls();
    // Sixteen columns show whole at this size; a smaller screen (a laptop's, or one scaled up) gets
    // the window as large as it holds, and the table scrolls.
    QSize size(1240, 660);
    // On a screen with 1024 by 700 available the window becomes 984 by 640. Without a screen to
    // ask, the full size stands.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() - QSize(40, 60));
    resize(size);
    {
        // One count as the window opens, not one for the period chosen and another below.
        const QSignalBlocker blocker(m_period);
        // The index in kinds() is also the index in the box, since buildControls() fills the box
        // from that same list.
        m_period->setCurrentIndex(int(ReportPeriod::kinds().indexOf(ReportPeriod::Kind::ThisMonth)));
    }
    showPeriodDays();
    count();
}

ReportWindow::~ReportWindow()
{
    // Counts not begun are dropped; the pool's end then waits for the one running, whose result is
    // posted to this window and discarded with it.
    m_state->report.fetch_add(1);
    // Raising the numbers makes a worker that has been started but has not yet compared its number
    // return without counting. The store has to outlive the window, because a running worker still
    // reads it.
    m_state->ledger.fetch_add(1);
    m_counting.clear();
}

void ReportWindow::setToday(Today day)
{
    s_today = std::move(day);
}

void ReportWindow::setPrinterSource(PrinterSource source)
{
    s_printerSource = std::move(source);
}

QChart *ReportWindow::trendChart() const
{
    return m_trend->chart();
}

void ReportWindow::buildControls()
{
    setFont(Controls::pixelFont(12));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);

    row->addWidget(new QLabel(QStringLiteral("期间"), this));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("期间"));
    // The kind travels as the item's data and is read back from there, so the order of the items
    // need not match the values of the enum. The grouping box works the same way.
    for (ReportPeriod::Kind kind : ReportPeriod::kinds())
        m_period->addItem(ReportPeriod::caption(kind), int(kind));
    row->addWidget(m_period);
    row->addWidget(new QLabel(QStringLiteral("从"), this));
    m_from = Controls::dateBox(this, "从", 0, 0);
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("到"), this));
    m_to = Controls::dateBox(this, "到", 0, 0);
    row->addWidget(m_to);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("分组"), this));
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("分组"));
    for (ReportGrouping grouping : ReportGroupings::all())
        m_grouping->addItem(ReportGroupings::caption(grouping), int(grouping));
    row->addWidget(m_grouping);
    m_countButton = button(this, QStringLiteral("统计"));
    // Enter in the dialog presses 统计 unless another button has the focus, so a free range can be
    // typed and counted from the keyboard.
    m_countButton->setDefault(true);
    row->addWidget(m_countButton);
    row->addStretch(1);
    auto *print = button(this, QStringLiteral("打印"));
    print->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    auto *pdf = button(this, QStringLiteral("保存PDF"));
    auto *csv = button(this, QStringLiteral("导出CSV"));
    for (QPushButton *out : { print, pdf, csv })
        row->addWidget(out);

    auto *lineRow = new QHBoxLayout;
    layout->addLayout(lineRow);
    m_periodLine = new QLabel(this);
    m_periodLine->setObjectName(QStringLiteral("期间说明"));
    lineRow->addWidget(m_periodLine, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("统计状态"));
    m_status->setStyleSheet(QStringLiteral("color: #a05a00;"));
    lineRow->addWidget(m_status);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("页"));
    layout->addWidget(m_pages, 1);

    m_model = new ReportTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("报表"));
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // Set after sorting is enabled, so the header's signal reaches the model and its arrow agrees
    // with the model's own starting order, the most records first.
    m_table->horizontalHeader()->setSortIndicator(ReportTable::Records, Qt::DescendingOrder);
    m_table->horizontalHeader()->setDefaultSectionSize(74);
    m_table->setColumnWidth(ReportTable::Name, 100);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_pages->addTab(m_table, QStringLiteral("报表"));

    auto *ledgerPage = new QWidget(this);
    auto *ledgerLayout = new QVBoxLayout(ledgerPage);
    auto *ledgerRow = new QHBoxLayout;
    ledgerLayout->addLayout(ledgerRow);
    ledgerRow->addWidget(new QLabel(QStringLiteral("年份"), ledgerPage));
    m_year = new QSpinBox(ledgerPage);
    m_year->setObjectName(QStringLiteral("年份"));
    m_year->setRange(1900, 2999);
    // Set before valueChanged is connected below, so filling in the year starts no count. The
    // boxes are likewise filled before their signals are connected.
    m_year->setValue(today().year());
    ledgerRow->addWidget(m_year);
    ledgerRow->addWidget(new QLabel(QStringLiteral("显示"), ledgerPage));
    m_ledgerFigure = new QComboBox(ledgerPage);
    m_ledgerFigure->setObjectName(QStringLiteral("台账数字"));
    for (ReportLedger::Figure figure : ReportLedger::figures())
        m_ledgerFigure->addItem(ReportLedger::caption(figure));
    ledgerRow->addWidget(m_ledgerFigure);
    ledgerRow->addStretch(1);
    m_ledgerTable = new QTableWidget(ledgerPage);
    m_ledgerTable->setObjectName(QStringLiteral("台账"));
    m_ledgerTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ledgerTable->verticalHeader()->hide();
    m_ledgerTable->verticalHeader()->setDefaultSectionSize(20);
    m_ledgerTable->horizontalHeader()->setDefaultSectionSize(62);
    ledgerLayout->addWidget(m_ledgerTable, 1);
    m_pages->addTab(ledgerPage, QStringLiteral("台账"));

    // The view takes ownership of the chart; trendChart() hands out a pointer to it that lasts as
    // long as the window.
    m_trend = new QChartView(new QChart, this);
    m_trend->setObjectName(QStringLiteral("趋势"));
    m_trend->setRenderHint(QPainter::Antialiasing);
    m_pages->addTab(m_trend, QStringLiteral("趋势"));

    connect(m_period, &QComboBox::currentIndexChanged, this, [this] {
        showPeriodDays();
        count();
    });
    // Days typed into the boxes make a free range, counted when 统计 is pressed.
    for (QDateEdit *box : { m_from, m_to }) {
        connect(box, &QDateEdit::dateChanged, this, [this] {
            // showPeriodDays() sets both boxes too, and without this check the kind just chosen
            // would at once turn into a free range.
            if (m_settingDays)
                return;
            const int free = m_period->findData(int(ReportPeriod::Kind::Free));
            // Without the blocker, switching to the free range would call count() for each day
            // changed, often with only one end of the range entered.
            const QSignalBlocker blocker(m_period);
            m_period->setCurrentIndex(free);
        });
    }
    // count() also starts the ledger when the grouping differs from the ledger's, so one
    // connection serves both tables.
    connect(m_grouping, &QComboBox::currentIndexChanged, this, &ReportWindow::count);
    connect(m_countButton, &QPushButton::clicked, this, &ReportWindow::count);
    // Typing a year counts once it is whole (on Enter or leaving the box); the arrows count at once.
    m_year->setKeyboardTracking(false);
    connect(m_year, &QSpinBox::valueChanged, this, &ReportWindow::countLedger);
    connect(m_ledgerFigure, &QComboBox::currentIndexChanged, this, &ReportWindow::showLedger);
    connect(print, &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(pdf, &QPushButton::clicked, this, &ReportWindow::savePdf);
    connect(csv, &QPushButton::clicked, this, &ReportWindow::exportCsv);
}

ReportGrouping ReportWindow::grouping() const
{
    return ReportGrouping(m_grouping->currentData().toInt());
}

void ReportWindow::showPeriodDays()
{
    const auto kind = ReportPeriod::Kind(m_period->currentData().toInt());
    // A free range keeps the days already in the boxes, which makes the last named period a
    // starting point for editing.
    if (kind == ReportPeriod::Kind::Free)
        return;
    const ReportPeriod period = ReportPeriod::of(kind, today());
    m_settingDays = true;
    m_from->setDate(period.first);
    m_to->setDate(period.last);
    m_settingDays = false;
}

void ReportWindow::count()
{
    const auto kind = ReportPeriod::Kind(m_period->currentData().toInt());
    const ReportPeriod period = ReportPeriod::of(kind, today(), m_from->date(), m_to->date());
    const ReportPeriod previous = period.previous(kind);
    const ReportGrouping chosen = grouping();
    // A named kind gives "本周的趋势（2024-03-04 至 2024-03-10）", a free range just "趋势（…）". The title is
    // made here and travels with the count, so it still fits the result if the controls change
    // meanwhile.
    const QString trendTitle
        = (kind == ReportPeriod::Kind::Free ? QString() : ReportPeriod::caption(kind) + QStringLiteral("的"))
        + QStringLiteral("趋势（%1）").arg(period.text());
    // fetch_add returns the old number, so adding 1 gives this request's own. If requests 1 and 2
    // are both waiting, worker 1 then finds 2 in the state and returns without reading the store.
    const int generation = m_state->report.fetch_add(1) + 1;
    RecordReading *store = &m_store;
    const std::shared_ptr<CountState> state = m_state;
    ReportWindow *window = this;
    // The worker gets values and pointers but reads no widget, since widgets may be used only on
    // the window's thread. Its shared pointer keeps the state alive for as long as the worker
    // holds it.
    m_counting.start([store, state, window, generation, chosen, period, previous, trendTitle] {
        if (state->report.load() != generation)
            return;
        const StoreResult<Report> counted = ReportCounts::report(*store, chosen, period, previous);
        // Called on the window's thread, and only while the window lives: a call queued for an
        // object that is destroyed meanwhile is dropped with it. The window's end waits for this
        // worker, so the window is there as the call is queued.
        QMetaObject::invokeMethod(
            window,
            [window, generation, counted, trendTitle] { window->reportCounted(generation, counted, trendTitle); },
            Qt::QueuedConnection);
    });
    showCounting();
    // The ledger covers a whole year and does not depend on the period, so it is counted again
    // only when the year or the grouping differs from the last one asked for.
    if (m_ledgerYear != m_year->value() || m_ledgerGrouping != chosen)
        countLedger();
}

bool ReportWindow::isCounting() const
{
    // With requests 1 and 2 made and only result 1 back, the settled number is still 0 against 2,
    // so the window goes on showing that it counts. Call this on the window's thread, as the
    // settled numbers are not atomic.
    return m_state->reportSettled != m_state->report.load() || m_state->ledgerSettled != m_state->ledger.load();
}

void ReportWindow::showCounting()
{
    m_status->setText(isCounting() ? QStringLiteral("正在统计…") : QString());
}

void ReportWindow::reportCounted(int generation, const StoreResult<Report> &counted, const QString &trendTitle)
{
    if (generation != m_state->report.load())
        return; // a newer count is on its way; it settles the window
    // Settled before success is looked at, so a failed count also ends "正在统计…". After a failure
    // the previous report stays on show and can still be printed or saved.
    m_state->reportSettled = generation;
    showCounting();
    if (!counted) {
        FaultWording::tell(m_prompts, FaultWording::Command::Read, counted.fault());
    } else {
        m_report = *counted;
        // The model sorts its own copy, so a click on a heading leaves the order of
        // m_report.table, which exportCsv() writes, as it was.
        m_model->setTable(m_report.table);
        m_periodLine->setText(ReportPage::periodLine(m_report));
        m_trendTitle = trendTitle;
        showTrend();
    }
}

void ReportWindow::showTrend()
{
    TrendChart::fill(m_trend->chart(), m_report.trend, m_colours, m_trendTitle);
}

void ReportWindow::countLedger()
{
    const int year = m_year->value();
    const ReportGrouping chosen = grouping();
    // Noted when asked for, not when the result arrives, so that count() does not request the same
    // ledger again while one is still being counted.
    m_ledgerYear = year;
    m_ledgerGrouping = chosen;
    const int generation = m_state->ledger.fetch_add(1) + 1;
    RecordReading *store = &m_store;
    const std::shared_ptr<CountState> state = m_state;
    ReportWindow *window = this;
    m_counting.start([store, state, window, generation, chosen, year] {
        if (state->ledger.load() != generation)
            return;
        const StoreResult<ReportLedger> counted = ReportCounts::ledger(*store, chosen, year);
        // As with the report, the result crosses to the window's thread in the queued call, and
        // ledgerCounted() compares the number once more because a newer request may have come
        // meanwhile.
        QMetaObject::invokeMethod(
            window, [window, generation, counted] { window->ledgerCounted(generation, counted); },
            Qt::QueuedConnection);
    });
    showCounting();
}

void ReportWindow::ledgerCounted(int generation, const StoreResult<ReportLedger> &counted)
{
    if (generation != m_state->ledger.load())
        return;
    m_state->ledgerSettled = generation;
    showCounting();
    if (!counted) {
        FaultWording::tell(m_prompts, FaultWording::Command::Read, counted.fault());
    } else {
        m_ledger = *counted;
        showLedger();
    }
}

ReportLedger::Figure ReportWindow::ledgerFigure() const
{
    // A box without a selection reports -1, which is raised to 0, the first figure.
    return ReportLedger::figures().value(std::max(0, m_ledgerFigure->currentIndex()));
}

// Rebuilds the whole table from m_ledger without reading the store, so choosing another figure
// shows at once. It can also run before a ledger has arrived and then works on the empty one.
void ReportWindow::showLedger()
{
    const QStringList headings = m_ledger.headings();
    // Clearing deletes the old items and headings; the new items belong to the table once
    // setItem() has taken them.
    m_ledgerTable->clear();
    m_ledgerTable->setColumnCount(int(headings.size()));
    m_ledgerTable->setHorizontalHeaderLabels(headings);
    m_ledgerTable->setRowCount(int(m_ledger.rows().size()) + 1);
    const auto fillRow = [&](int r, const ReportLedger::Row &row, bool total) {
        const QStringList cells = ReportLedger::cells(row, ledgerFigure(), total);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Column 0 holds the name and keeps the default alignment on the left; the figures go
            // to the right.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The totals stand out: the year's of each row, and the whole row of the months' totals.
            if (total || c == cells.size() - 1) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_ledgerTable->setItem(r, c, item);
        }
    };
    for (int r = 0; r < m_ledger.rows().size(); ++r)
        fillRow(r, m_ledger.rows().at(r), false);
    // The total takes the extra row counted in above: with 12 names it goes to row 12, behind rows
    // 0 to 11.
    fillRow(int(m_ledger.rows().size()), m_ledger.total(), true);
    m_ledgerTable->setColumnWidth(0, 110);
}

bool ReportWindow::ledgerShown() const
{
    // Follows the order in which buildControls() adds the pages: 0 is the report, 1 the ledger, 2
    // the trend. A page added before the ledger would shift this number.
    return m_pages->currentIndex() == 1;
}

QString ReportWindow::fileStem() const
{
    // Grouping, year and days come from the results kept, not from the controls, so the name fits
    // the contents even while a newer count is running. The trend page uses the report's name.
    if (ledgerShown())
        return QStringLiteral("台账_%1_%2年_%3")
            .arg(ReportGroupings::caption(m_ledger.grouping()))
            .arg(m_ledger.year())
            .arg(ReportLedger::caption(ledgerFigure()));
    return QStringLiteral("统计报表_%1_%2至%3")
        .arg(ReportGroupings::caption(m_report.grouping), DateText::dateText(m_report.period.first),
            DateText::dateText(m_report.period.last));
}

QString ReportWindow::chooseFile(const QString &title, const QString &suffix, const QString &name)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = title;
    request.filter = QStringLiteral("*.") + suffix;
    request.defaultSuffix = suffix;
    // The first dialog opens in the folder given to the constructor, later ones in the folder of
    // the file chosen last, whether PDF or CSV. A cancelled dialog returns an empty path and
    // leaves that memory alone.
    request.folder = m_lastFile.isEmpty() ? m_folder : QFileInfo(m_lastFile).absolutePath();
    request.fileName = name;
    const QString chosen = m_prompts.chooseFile(request);
    if (!chosen.isEmpty())
        m_lastFile = chosen;
    return chosen;
}

void ReportWindow::printReport()
{
    // Reads m_report and m_ledger when it is called, not when it is made, and passes both
    // whichever page is shown.
    const auto paint = [this](QPrinter &printer) { ReportPage::paint(printer, m_report, m_colours, &m_ledger); };
    if (!s_printerSource) {
        previewAndPrint(this, paint);
        return;
    }
    const std::unique_ptr<QPrinter> printer = s_printerSource(this);
    // A source that returns no printer ends the command quietly, with nothing printed and no
    // message.
    if (printer)
        paint(*printer);
}

void ReportWindow::savePdf()
{
    const QString path
        = chooseFile(QStringLiteral("保存统计报表"), QStringLiteral("pdf"), fileStem() + QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    if (ReportPage::writePdf(path, m_report, m_colours, &m_ledger))
        FaultWording::tell(m_prompts, FaultWording::Notice::PdfSaved);
    else
        FaultWording::tell(m_prompts, FaultWording::Notice::FileNotSaved, { path });
}

void ReportWindow::exportCsv()
{
    const QString path
        = chooseFile(QStringLiteral("导出统计报表"), QStringLiteral("csv"), fileStem() + QStringLiteral(".csv"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // The table of the page shown: the ledger's figure chosen there, or the report's.
    const QByteArray bytes = ledgerShown() ? m_ledger.csv(ledgerFigure()) : m_report.table.csv();
    // The order matters: QSaveFile writes to a temporary file, and the commit comes only after
    // every byte was accepted. If opening or writing fails, the commit is skipped and a file
    // already at the path keeps its contents.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && FileReplace::commit(file))
        FaultWording::tell(m_prompts, FaultWording::Notice::Exported);
    else
        FaultWording::tell(m_prompts, FaultWording::Notice::FileNotSaved, { path });
}
