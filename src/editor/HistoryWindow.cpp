/*
 * Fills a read-only table dialog once, in its constructor, from a list of history entries. Each
 * entry becomes one row of four strings, in the order given; the last string comes from describe,
 * which can also be called without a window. The entries are only read during construction, so a
 * later change to them does not reach an open window.
 */
#include "HistoryWindow.h"

#include "OuterSize.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values index the header labels, the cells of a row and the minimum widths, so a reordering
// has to be made in all of them. ColumnCount stays last to equal the number of columns, and
// Changes stays just before it because the width loop stops there.
enum Column { Time, Who, Action, Changes, ColumnCount };

// A value as the list shows it: an empty one said as such, so that "→" never points at nothing.
QString shown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("（空）") : value;
}

QString actionText(HistoryEntry::Action action)
{
    switch (action) {
    case HistoryEntry::Added:
        return QStringLiteral("新增");
    case HistoryEntry::Changed:
        return QStringLiteral("修改");
    case HistoryEntry::Deleted:
        return QStringLiteral("删除");
    case HistoryEntry::Uploaded:
        return QStringLiteral("上传");
    }
    // Reached only by a value outside the four cases; the cell is then blank.
    return QString();
}

} // namespace

QString HistoryWindow::describe(const HistoryEntry &entry)
{
    // The record came with the others of a single-user file, as it stood in the file.
    if (entry.action == HistoryEntry::Uploaded)
        return QStringLiteral("从单机版文件上传：") + shown(entry.file);
    QStringList lines;
    for (const HistoryEntry::FieldChange &change : entry.changes) {
        QString line = change.caption + QStringLiteral("：") + shown(change.before);
        // A deletion lists what the record held; there is no after.
        if (entry.action != HistoryEntry::Deleted)
            line += QStringLiteral(" → ") + shown(change.after);
        lines << line;
    }
    // Line breaks go only between lines: two changed fields give two lines with one break, and an
    // entry without changes gives an empty string.
    return lines.join(QLatin1Char('\n'));
}

HistoryWindow::HistoryWindow(const std::vector<HistoryEntry> &entries, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("修改记录"));
    // Replaces the whole set of flags, so a title bar button not named here, such as maximize, is
    // not asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("记录标签"));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
    }

    // All rows exist from the start, since setItem does not add rows by itself.
    m_table = new QTableWidget(int(entries.size()), ColumnCount, this);
    m_table->setObjectName(QStringLiteral("修改记录列表"));
    m_table->setHorizontalHeaderLabels(
        { QStringLiteral("时间"), QStringLiteral("操作人"), QStringLiteral("操作"), QStringLiteral("内容") });
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(true);
    m_table->setShowGrid(false);
    // An entry of several lines reads as one with room around it and a line under it.
    m_table->setStyleSheet(
        QStringLiteral("QTableWidget::item { padding: 4px 8px; border-bottom: 1px solid palette(midlight); }"
                       "QHeaderView::section { padding: 3px 8px; }"));
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setHighlightSections(false);

    int row = 0;
    for (const HistoryEntry &entry : entries) {
        const QString cells[ColumnCount] = {
            entry.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            entry.who,
            actionText(entry.action),
            describe(entry),
        };
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The table takes ownership of the item.
            m_table->setItem(row, column, item);
        }
        ++row;
    }
    m_table->resizeColumnsToContents();
    // At least as wide as their usual contents, also while the list is empty.
    const QFontMetrics metrics(m_table->font());
    const int padding = 24;
    const QString widest[]
        = { QStringLiteral("2000-00-00 00:00:00"), QStringLiteral("recruiter"), QStringLiteral("修改") };
    // Covers Time, Who and Action, the three columns that have a sample text. If a sample measures
    // 130 pixels, a column fitted to 90 is widened to 154, while one already at 200 keeps its
    // width.
    for (int column = Time; column < Changes; ++column)
        m_table->setColumnWidth(
            column, qMax(m_table->columnWidth(column), metrics.horizontalAdvance(widest[column]) + padding));
    m_table->horizontalHeader()->setSectionResizeMode(Changes, QHeaderView::Stretch);
    // Comes after the column widths are set, because wrapped text needs a height that depends on
    // them.
    m_table->resizeRowsToContents();
    // Leaves no cell current, so no row looks chosen when the window opens.
    m_table->setCurrentCell(-1, -1);
    layout->addWidget(m_table);

    if (entries.empty()) {
        auto *none = new QLabel(QStringLiteral("这条记录还没有修改记录。"), this);
        none->setObjectName(QStringLiteral("无记录标签"));
        layout->addWidget(none);
    }

    auto *buttons = new QDialogButtonBox(this);
    // The reject role makes a click emit rejected, which is connected below to close the dialog.
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setDefault(true);
    close->setFocus();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    OuterSize::apply(this, QSize(640, 420), OuterSize::Sizing::Resizable);
}
