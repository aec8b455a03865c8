#pragma once

#include "RecordRows.h"
#include "ViewState.h"

#include <QtGlobal>

#include <optional>
#include <vector>

// Where the rows held stand in the log's changes: the highest change number they include and the
// table they were read from (an upload or a restore makes the table anew).
struct ChangeMark {
    qint64 changeNo = 0;
    qint64 table = 0;
};

// What changed in a view since a mark, to be applied to the rows held (ChangeMerge::apply).
struct RecordChanges {
    enum class Outcome {
        Apply, // removed and rows say everything that changed
        ReadAgain, // too much changed, the log was replaced, or the order cannot be kept here
        Failed, // the server could not be asked: the rows held stay as they are
    };
    Outcome outcome = Outcome::Failed;
    std::vector<qint64> removed; // records to take out of the rows held (changed, deleted or left the view)
    RecordRows rows; // the records to put in, with their values now; each of them is also in removed
    ChangeMark mark; // the mark the rows stand at once these are applied
};

// The first rows of a reading in its order and the view's exact summary, which a slow link brings
// long before the whole reading.
struct FirstScreen {
    RecordRows rows;
    int count = 0;
    int arrived = 0;
    int followedUp = 0;
};

// How a list on a team's log learns what changed instead of reading the whole view again, and
// shows a reading's first screen at once. Called on workers, one at a time or at once.
class ChangeFeed {
public:
    virtual ~ChangeFeed() = default;
    // The log's mark now, read before a whole reading; none when the server cannot be asked.
    virtual std::optional<ChangeMark> mark() = 0;
    // What changed in the reading's view since the mark, given the rows held (read at that mark or
    // later, in the reading's order).
    virtual RecordChanges changesSince(const ListReading &reading, const ChangeMark &mark, const RecordRows &held) = 0;
    // The reading's first rows, as many as asked, in its order, with the view's count and flags;
    // none when the server cannot be asked.
    virtual std::optional<FirstScreen> firstScreen(const ListReading &reading, int rows) = 0;
};
