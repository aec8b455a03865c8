#include "RecordStore.h"

#include <algorithm>

RecordBatch::~RecordBatch() = default;

void RecordBatch::write(const LineWrite &write, std::vector<LineOutcome> &done)
{
    // Statement by statement: each candidate is checked and written on its own, and the line's
    // record added only when none of them still holds its pair.
    LineOutcome outcome;
    outcome.tag = write.tag;
    const ImportedLine &line = write.line;
    if (write.unwritable) {
        const bool held = std::any_of(
            write.candidates.begin(), write.candidates.end(), [&](qint64 id) { return holdsPair(id, line); });
        outcome.result = held ? LineResult::UpdateFailed : LineResult::AddFailed;
        done.push_back(outcome);
        return;
    }
    int changed = 0;
    bool failed = false;
    for (const qint64 id : write.candidates) {
        // A record that holds the line's values is not written again: importing an export back
        // with a few lines changed writes those few records, not the whole file.
        if (holdsLine(id, line)) {
            ++changed;
            continue;
        }
        const int n = updateFromLine(id, line);
        if (n < 0)
            failed = true;
        else
            changed += n;
    }
    if (failed) {
        outcome.result = LineResult::UpdateFailed;
    } else if (changed > 0) {
        outcome.result = LineResult::Updated;
    } else {
        // No candidate, or every one was deleted or changed meanwhile: the pair is new after all.
        outcome.addedId = insert(line.record);
        outcome.result = outcome.addedId < 0 ? LineResult::AddFailed : LineResult::Added;
    }
    done.push_back(outcome);
}
