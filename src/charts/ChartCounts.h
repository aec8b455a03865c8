#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

class Database;

// The counts behind the ratio charts, each from one statement over the records, apart from any drawing.
class ChartCounts {
public:
    // A piece of a where-condition with the values its placeholders take, in order.
    struct Condition {
        QString sql;
        QVariantList values;
    };

    // The column holds "是". Every comparison of a yes/no column goes through here.
    static Condition yesCondition(const QString &column);
    // The column holds anything but "是": another text, an empty one or NULL.
    static Condition notYesCondition(const QString &column);

    // The condition a measure of the monthly chart adds ("到岗人数占比" …); empty for "总人数占比" and
    // for any text that names no measure.
    static Condition monthlyMeasure(const QString &measure);

    // Records of each month of the year that satisfy the measure, January first; nothing when the
    // query cannot run. A record counts in the month its stored date reads as, whatever form the date
    // was stored in.
    static std::optional<std::array<int, 12>> monthly(Database &db, int year, const QString &measure);

    struct Range {
        QString yesName;
        QString noName;
        int yes = 0;
        int no = 0;
    };
    // Records from the first day through the whole last day, split by the flag the measure names
    // ("是否到岗占比": arrived, anything else: followed up); nothing when the query cannot run.
    static std::optional<Range> range(Database &db, const QDate &first, const QDate &last, const QString &measure);
};
