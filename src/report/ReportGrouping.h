#pragma once

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// What a report's rows are: the names of the inviters, of the interviewers or of the hiring
// entities, each in a row of its own.
enum class ReportGrouping { Inviter, Interviewer, Entity };

namespace ReportGroupings {

// "邀约者", "面试人", "主体": the captions of the fields, which name the groupings too.
QString caption(ReportGrouping grouping);
RecordFields::Field field(ReportGrouping grouping);
// The grouping a caption names; none for any other text.
std::optional<ReportGrouping> fromCaption(const QString &caption);
QList<ReportGrouping> all();

} // namespace ReportGroupings
