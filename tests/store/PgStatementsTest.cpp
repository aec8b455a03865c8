#include "PgSchema.h"
#include "PgStatements.h"

#include <QRegularExpression>
#include <QtTest>

#include <set>

// The text of the server's statements, made with no server: every value of a view is bound, each
// placeholder names a value that is there, and no value ever reaches the text.
class PgStatementsTest : public QObject {
    Q_OBJECT

private slots:
    void viewBindsItsValues_data();
    void viewBindsItsValues();
    void placeholdersFollowEarlierValues();
    void searchFoldsAsciiLettersOnly_data();
    void searchFoldsAsciiLettersOnly();
    void orderTakesNoValue();
    void acceptableValues_data();
    void acceptableValues();
    void copiedRows();
    void copyReadsValuesFromSettings();
    void schemaFollowsFields();
};

namespace {

// The numbers of the placeholders the text names ($1 → 1).
std::set<int> placeholders(const QString &text)
{
    std::set<int> numbers;
    static const QRegularExpression placeholder(QStringLiteral("\\$(\\d+)"));
    for (const QRegularExpressionMatch &m : placeholder.globalMatch(text))
        numbers.insert(m.captured(1).toInt());
    return numbers;
}

// The values whatever the order they were bound in: the arguments of one call bind theirs in the
// order the compiler evaluates them, and the text names each by its own number.
QStringList unordered(const QVariantList &values)
{
    QStringList texts;
    for (const QVariant &value : values)
        texts << value.toString();
    texts.sort();
    return texts;
}

// The value the range's bound (the first or the last day of "between $a and $b") names.
QVariant rangeBound(const QString &within, const QVariantList &values, int which)
{
    static const QRegularExpression between(QStringLiteral("between \\$(\\d+) and \\$(\\d+)"));
    const QRegularExpressionMatch m = between.match(within);
    const int number = m.hasMatch() ? m.captured(which).toInt() : 0;
    return number >= 1 && number <= values.size() ? values.at(number - 1) : QVariant();
}

// $1 … $n.
std::set<int> upTo(int n)
{
    std::set<int> numbers;
    for (int k = 1; k <= n; ++k)
        numbers.insert(k);
    return numbers;
}

RecordView searchView(const QString &text)
{
    RecordView view;
    view.kind = ViewKind::FieldSearch;
    view.searchField = RecordFields::Telephone;
    view.searchText = text;
    return view;
}

} // namespace

void PgStatementsTest::viewBindsItsValues_data()
{
    QTest::addColumn<RecordView>("view");
    QTest::addColumn<QVariantList>("values");
    // Words of the values that must not stand in the text.
    QTest::addColumn<QStringList>("notInText");

    RecordView view;
    QTest::newRow("all") << view << QVariantList() << QStringList();
    for (const auto &[kind, name] :
        { std::pair(ViewKind::Arrived, "arrived"), std::pair(ViewKind::NotArrived, "not arrived"),
            std::pair(ViewKind::FollowedUp, "followed up"), std::pair(ViewKind::NotFollowedUp, "not followed up") }) {
        view.kind = kind;
        QTest::newRow(name) << view << QVariantList { Record::yes() } << QStringList { Record::yes() };
    }
    view.kind = ViewKind::DateRange;
    view.first = QDate(2015, 3, 7);
    view.last = QDate(2016, 1, 31);
    QTest::newRow("date range") << view << QVariantList { qint64(20150307), qint64(20160131) }
                                << QStringList { QStringLiteral("2015"), QStringLiteral("2016") };
    const QString quoted = QStringLiteral("x'); delete from main_qzpt_com; --");
    QTest::newRow("search with a quote") << searchView(quoted) << QVariantList { quoted }
                                         << QStringList { QStringLiteral("delete"), QStringLiteral("x'") };
    QTest::newRow("search with letters") << searchView(QStringLiteral("Zhang%13"))
                                         << QVariantList { QStringLiteral("Zhang%13") }
                                         << QStringList { QStringLiteral("Zhang"), QStringLiteral("13") };
    QTest::newRow("search of digits") << searchView(QStringLiteral("139")) << QVariantList { QStringLiteral("139") }
                                      << QStringList { QStringLiteral("139") };
}

void PgStatementsTest::viewBindsItsValues()
{
    QFETCH(RecordView, view);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, notInText);

    QVariantList bound;
    const QString condition = PgStatements::viewCondition(view, bound);
    QCOMPARE(unordered(bound), unordered(values));
    QCOMPARE(condition.isEmpty(), values.isEmpty());
    QCOMPARE(placeholders(condition), upTo(int(values.size())));
    for (const QString &word : notInText)
        QVERIFY2(!condition.contains(word), qPrintable(condition));
}

void PgStatementsTest::placeholdersFollowEarlierValues()
{
    // A count joins a range to a flag in one statement: the flag's value comes after the range's.
    QVariantList values;
    const QString within = PgStatements::withinDays(QDate(2020, 1, 1), QDate(2020, 12, 31), values);
    const QString yes = PgStatements::isYes(RecordFields::Arrived, values);
    const QString notYes = PgStatements::isNotYes(RecordFields::FollowedUp, values);
    QCOMPARE(values.size(), 4);
    QCOMPARE(placeholders(within), (std::set<int> { 1, 2 }));
    QCOMPARE(rangeBound(within, values, 1), QVariant(qint64(20200101)));
    QCOMPARE(rangeBound(within, values, 2), QVariant(qint64(20201231)));
    QCOMPARE(values.at(2), QVariant(Record::yes()));
    QCOMPARE(values.at(3), QVariant(Record::yes()));
    QCOMPARE(placeholders(yes), std::set<int> { 3 });
    QCOMPARE(placeholders(notYes), std::set<int> { 4 });
    QVERIFY(yes.contains(QLatin1String(RecordFields::column(RecordFields::Arrived))));
    QVERIFY(notYes.contains(QLatin1String(RecordFields::column(RecordFields::FollowedUp))));

    // A view's condition after values already bound numbers on from them.
    values = { 1, 2 };
    const QString search = PgStatements::viewCondition(searchView(QStringLiteral("abc")), values);
    QCOMPARE(values.size(), 3);
    QCOMPARE(placeholders(search), std::set<int> { 3 });
}

void PgStatementsTest::searchFoldsAsciiLettersOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("folded");
    QTest::newRow("digits") << QStringLiteral("1390") << false;
    QTest::newRow("chinese") << QStringLiteral("张%三") << false;
    QTest::newRow("lower letter") << QStringLiteral("张a") << true;
    QTest::newRow("upper letter") << QStringLiteral("Z1") << true;
}

void PgStatementsTest::searchFoldsAsciiLettersOnly()
{
    // The file's LIKE ignores the case of ASCII letters: a search holding one folds the column and
    // the pattern alike; one without compares the column as stored, so an index of it serves.
    QFETCH(QString, text);
    QFETCH(bool, folded);
    QVariantList values;
    const QString condition = PgStatements::viewCondition(searchView(text), values);
    const QString column = QLatin1String(RecordFields::column(RecordFields::Telephone));
    QCOMPARE(condition.count(QStringLiteral("translate(")), folded ? 2 : 0);
    QCOMPARE(condition.startsWith(column + QStringLiteral(" like ")), !folded);
    QCOMPARE(values, QVariantList { text });
}

void PgStatementsTest::orderTakesNoValue()
{
    QSet<QString> clauses;
    for (const StoredOrder order :
        { StoredOrder::Newest, StoredOrder::Month, StoredOrder::Date, StoredOrder::Weekday }) {
        for (const SortDirection direction : { SortDirection::Descending, SortDirection::Ascending }) {
            RecordView view;
            view.order = order;
            view.direction = direction;
            const QString clause = PgStatements::orderClause(view);
            QVERIFY2(placeholders(clause).empty(), qPrintable(clause));
            QVERIFY(clause.startsWith(QStringLiteral(" order by ")));
            // Equal keys keep the newest record first, whatever the direction.
            QVERIFY(clause.endsWith(QStringLiteral("id desc")));
            clauses.insert(clause);
        }
    }
    // Newest first is the same either way; every other order differs by its direction.
    QCOMPARE(clauses.size(), 7);
}

void PgStatementsTest::acceptableValues_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("texts and numbers") << QVariantList { QStringLiteral("张三"), qint64(7), QString() } << true;
    QTest::newRow("single quote") << QVariantList { QStringLiteral("ok"), QStringLiteral("O'Neil") } << false;
    QTest::newRow("quote in bytes") << QVariantList { QByteArray("a'b") } << false;
    QTest::newRow("nul character") << QVariantList { QStringLiteral("13") + QChar(0) + QStringLiteral("9") } << false;
    QTest::newRow("record's fields") << PgStatements::fieldValues(Record { 1, 1, QStringLiteral("2015-03-07"),
        QStringLiteral("主体"), QString(), QStringLiteral("张三"), QStringLiteral("139"), {}, Record::yes(), {},
        Record::no() }) << true;
}

void PgStatementsTest::acceptableValues()
{
    QFETCH(QVariantList, values);
    QFETCH(bool, acceptable);
    QCOMPARE(PgStatements::acceptable(values), acceptable);
}

void PgStatementsTest::copiedRows()
{
    // The record's fields come in the fields' order, after the id, as fieldValues binds them.
    Record record;
    for (int f = 0; f < RecordFields::Count; ++f)
        RecordFields::value(record, RecordFields::Field(f)) = QStringLiteral("f%1").arg(f);
    const QVariantList values = PgStatements::fieldValues(record);
    QCOMPARE(values.size(), RecordFields::Count);
    QCOMPARE(values.at(RecordFields::Applicant).toString(), record.applicant);
    QCOMPARE(values.at(RecordFields::FollowedUp).toString(), record.followedUp);

    std::vector<QByteArray> texts { "42" };
    for (const QVariant &value : values)
        texts.push_back(value.toString().toUtf8());
    texts.push_back("5");
    std::vector<QByteArrayView> fields(texts.begin(), texts.end());
    fields[1 + RecordFields::Remark] = QByteArrayView(); // NULL

    StoredRow stored;
    QVERIFY(PgStatements::storedRow(fields.data(), int(fields.size()), true, stored));
    QCOMPARE(stored.id, qint64(42));
    QCOMPARE(stored.version, qint64(5));
    QCOMPARE(stored.fields[RecordFields::Applicant], QByteArrayView("f3"));
    QVERIFY(stored.fields[RecordFields::Remark].isNull());

    // A row without the version the reading asked for, or with an id that is no number, is none.
    QVERIFY(!PgStatements::storedRow(fields.data(), int(fields.size()) - 1, true, stored));
    QVERIFY(PgStatements::storedRow(fields.data(), int(fields.size()) - 1, false, stored));
    fields[0] = "4x";
    QVERIFY(!PgStatements::storedRow(fields.data(), int(fields.size()), true, stored));
}

void PgStatementsTest::copyReadsValuesFromSettings()
{
    // COPY takes no values: a condition made for it names the settings that hold them, in order.
    RecordView search;
    search.kind = ViewKind::FieldSearch;
    search.searchField = RecordFields::Remark;
    search.searchText = QStringLiteral("$1 未到");
    QVariantList values;
    QString condition;
    {
        const PgStatements::SettingValues asSettings;
        condition = PgStatements::viewCondition(search, values);
    }
    QCOMPARE(values, QVariantList { search.searchText });
    QVERIFY2(!condition.contains(QLatin1Char('$')), qPrintable(condition));
    QVERIFY2(condition.contains(QLatin1String("(select current_setting('recruitment.view_value_1'))")),
        qPrintable(condition));
    QCOMPARE(PgStatements::settingsStatement(2),
        QByteArray("select set_config('recruitment.view_value_1', $1, false), "
                   "set_config('recruitment.view_value_2', $2, false)"));
    // Once it is gone, placeholders again.
    values.clear();
    QCOMPARE(PgStatements::viewCondition(search, values).count(QLatin1String("$1")), 1);
}

void PgStatementsTest::schemaFollowsFields()
{
    const QByteArray script = PgSchema::script();
    QVERIFY(!script.isEmpty());
    // Every field has its column in the table, in the version's and the history's triggers, and
    // among the columns a login that writes records is granted.
    const QByteArray granted = script.mid(script.indexOf("function recruitment_record_columns()"), 200);
    for (int f = 0; f < RecordFields::Count; ++f) {
        const QByteArray column = RecordFields::column(RecordFields::Field(f));
        for (const QByteArray &part : { "\n    " + column + " text,\n", "new." + column + ",", "old." + column,
                 "'" + column + "', case when n." + column + " is distinct from o." + column,
                 "'" + column + "', case when o." + column + " <> ''" }) {
            QVERIFY2(script.contains(part) || (f == RecordFields::Count - 1 && script.contains(part.chopped(1))),
                part.constData());
        }
        QVERIFY2(granted.contains(column), granted.constData());
    }
#ifndef RECRUITMENT_PROBE_FIELD
    // The file that an administrator runs by hand is the script the program runs.
    const QList<QByteArray> file = PgSchema::scriptFile().split('\n');
    const QList<QByteArray> made = script.split('\n');
    for (qsizetype i = 0; i < std::min(file.size(), made.size()); ++i) {
        if (file[i] != made[i])
            QFAIL(qPrintable(QStringLiteral("ServerSchema.sql line %1 is \"%2\", RecordFields makes \"%3\"")
                                 .arg(i + 1)
                                 .arg(QString::fromUtf8(file[i]), QString::fromUtf8(made[i]))));
    }
    QCOMPARE(file.size(), made.size());
#endif
    // A block of the fields without its end is no script.
    QVERIFY(PgSchema::withFields("create table t (\n    -- each field: {column} text,\n    a text\n);\n").isEmpty());
}

QTEST_GUILESS_MAIN(PgStatementsTest)
#include "PgStatementsTest.moc"
