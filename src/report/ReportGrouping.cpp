/*
 * Ties each grouping to a record field and takes its caption from that field, so that a caption
 * can be led back to its grouping.
 */
#include "ReportGrouping.h"

namespace ReportGroupings {

QString caption(ReportGrouping grouping)
{
    return RecordFields::caption(field(grouping));
}

RecordFields::Field field(ReportGrouping grouping)
{
    switch (grouping) {
    case ReportGrouping::Inviter:
        return RecordFields::Inviter;
    case ReportGrouping::Interviewer:
        return RecordFields::Interviewer;
    case ReportGrouping::Entity:
        break;
    }
    return RecordFields::Entity;
}

std::optional<ReportGrouping> fromCaption(const QString &text)
{
    for (ReportGrouping grouping : all()) {
        if (caption(grouping) == text)
            return grouping;
    }
    return std::nullopt;
}

// fromCaption() searches this list: a grouping left out here is not found by its caption.
QList<ReportGrouping> all()
{
    return { ReportGrouping::Inviter, ReportGrouping::Interviewer, ReportGrouping::Entity };
}

} // namespace ReportGroupings
