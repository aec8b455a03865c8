#include "ViewState.h"

#include "RecordListModel.h"
#include "StoredDateRange.h"
#include "TextCodec.h"

namespace {

const char *const selectAll = "select * from main_qzpt_com";

// The order expression of each sortable column. Text columns are ordered by their GBK key, which
// puts Chinese names in pinyin order; dates, months and weekdays by their stored form.
QString orderExpression(int column)
{
    switch (column) {
    case 1:
        return QStringLiteral("strftime('%m',addtime)");
    case 2:
        return QStringLiteral("addtime");
    case 3:
        return QStringLiteral("strftime('%w',addtime)");
    case 4:
        return QStringLiteral("gbk(zt)");
    case 5:
        return QStringLiteral("gbk(yys)");
    case 6:
        return QStringLiteral("gbk(yps)");
    case 7:
        return QStringLiteral("gbk(tel)");
    case 8:
        return QStringLiteral("gbk(msr)");
    case 9:
        return QStringLiteral("gbk(yndg)");
    case 10:
        return QStringLiteral("gbk(bs)");
    case 11:
        return QStringLiteral("gbk(yngs)");
    }
    return QString();
}

QString fieldColumn(const QString &view)
{
    static const QStringList fields = ListQueries::searchFields();
    static const char *const columns[] = { "zt", "yys", "yps", "tel", "msr", "bs" };
    const int i = int(fields.indexOf(view));
    return i < 0 ? QString() : QString::fromLatin1(columns[i]);
}

QString rangeDate(const QDate &date)
{
    return date.toString(QStringLiteral("yy年MM月dd日"));
}

}

bool ViewState::clickHeader(int column)
{
    if (column == sortColumn) {
        sortDirection += 1;
        if (sortDirection > 1)
            sortDirection = 0;
    } else {
        sortDirection = 0;
    }
    sortColumn = column;
    return sortColumn > 0;
}

namespace ListQueries {

QStringList viewEntries()
{
    return { QStringLiteral("所有信息"), QStringLiteral("已到岗"), QStringLiteral("未到岗"),
        QStringLiteral("已录用跟踪"), QStringLiteral("未录用跟踪") };
}

QStringList searchFields()
{
    return { QStringLiteral("主体"), QStringLiteral("邀约者"), QStringLiteral("应聘者"), QStringLiteral("电话号码"),
        QStringLiteral("面试人"), QStringLiteral("备注") };
}

bool isFilterView(const QString &view)
{
    return !view.isEmpty() && viewEntries().mid(1).contains(view);
}

bool isFieldView(const QString &view)
{
    return searchFields().contains(view);
}

QString dateRangeView()
{
    return QStringLiteral("时间");
}

QString orderClause(const ViewState &state)
{
    const QString expression = orderExpression(state.sortColumn);
    if (expression.isEmpty())
        return QStringLiteral(" order by id desc");
    const QString keyword = state.sortDirection == 0 ? QStringLiteral(" desc") : QStringLiteral(" asc");
    // Equal keys keep the newest record first, so the order never depends on the table's layout.
    return QStringLiteral(" order by ") + expression + keyword + QStringLiteral(", id desc");
}

QStringList sortedCaptions(const ViewState &state)
{
    if (state.sortColumn < 1 || state.sortColumn > 11)
        return {};
    QStringList captions = RecordListModel::designCaptions();
    QString sorted = captions[state.sortColumn];
    if (state.sortColumn == 9)
        sorted = QStringLiteral("到岗");
    else if (state.sortColumn == 11)
        sorted = QStringLiteral("录用");
    captions[state.sortColumn] = sorted + (state.sortDirection == 0 ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
    return captions;
}

QString equalsEither(const QString &column, QVariantList &values, const QString &value)
{
    values << value << TextCodec::toGbk(value);
    return storedText(column) + QStringLiteral(" in (?,?)");
}

QString storedText(const QString &column)
{
    return QStringLiteral("cast(") + column + QStringLiteral(" as text)");
}

ListQuery build(const ViewState &state, const QDate &first, const QDate &last)
{
    ListQuery query;
    QString where;
    const QString &view = state.view;
    const QString yes = QStringLiteral("是");
    // A flag stored by another tool as GBK bytes counts the same as one this program wrote.
    if (view == QStringLiteral("已到岗")) {
        where = QStringLiteral(" where ") + equalsEither(QStringLiteral("yndg"), query.values, yes);
    } else if (view == QStringLiteral("未到岗")) {
        where = QStringLiteral(" where not ") + equalsEither(QStringLiteral("yndg"), query.values, yes)
            + QStringLiteral(" or yndg is null");
    } else if (view == QStringLiteral("已录用跟踪")) {
        where = QStringLiteral(" where ") + equalsEither(QStringLiteral("yngs"), query.values, yes);
    } else if (view == QStringLiteral("未录用跟踪")) {
        where = QStringLiteral(" where not ") + equalsEither(QStringLiteral("yngs"), query.values, yes)
            + QStringLiteral(" or yngs is null");
    } else if (isFieldView(view)) {
        // The search text is bound inside '%' … '%', so % and _ in it still act as wildcards. A
        // value stored as GBK bytes is searched for the GBK bytes of the text, at its characters'
        // boundaries.
        const QString column = fieldColumn(view);
        where = QStringLiteral(" where ") + storedText(column) + QStringLiteral(" like ?");
        query.values << QString(QLatin1Char('%') + state.searchText + QLatin1Char('%'));
        const QByteArray gbk = TextCodec::toGbk(state.searchText);
        if (gbk != state.searchText.toUtf8()) {
            where = QStringLiteral(" where (") + storedText(column) + QStringLiteral(" like ? or gbkcontains(") + column
                + QStringLiteral(", ?))");
            query.values << QVariant(gbk);
        }
        query.isSearch = true;
        query.part0
            = QStringLiteral("根据") + view + QStringLiteral("，搜索：") + state.searchText + QStringLiteral(" 的结果");
    } else if (view == dateRangeView()) {
        // From the first day through the whole last day, as the dates read whatever their stored form:
        // a stored date that carries a time of day on the last day is still inside, the day after is not.
        where = QStringLiteral(" where ") + StoredDateRange::condition(first, last, query.values);
        query.isSearch = true;
        query.part0 = QStringLiteral("从") + rangeDate(first) + QStringLiteral("到") + rangeDate(last)
            + QStringLiteral("的信息");
    }
    query.sql = QLatin1String(selectAll) + where;
    query.wholeTable = where.isEmpty();
    if (state.sortColumn >= 4 && state.sortColumn <= 11) {
        query.sql += QStringLiteral(" order by id desc");
        query.sortField = state.sortColumn - 4;
        query.sortDescending = state.sortDirection == 0;
    } else {
        query.sql += orderClause(state);
    }
    return query;
}

int percent(int n, int total)
{
    if (total <= 0)
        return 0;
    // round(n / total, 2) * 100, in whole numbers: no floating-point error can show.
    return int((200LL * n + total) / (2LL * total));
}

QString summary(int total, int arrived, int followedUp)
{
    if (total <= 0)
        return QStringLiteral("欢迎使用《远帆招聘通》");
    return QStringLiteral("当前共：") + QString::number(total) + QStringLiteral("人，到岗的有：")
        + QString::number(arrived) + QStringLiteral("人（占总人数的") + QString::number(percent(arrived, total))
        + QStringLiteral("%），录用跟踪的有：") + QString::number(followedUp) + QStringLiteral("人（占总人数的")
        + QString::number(percent(followedUp, total)) + QStringLiteral("%）");
}

} // namespace ListQueries
