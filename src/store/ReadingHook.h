#pragma once

#include "TextCodec.h"

// How the rows of a reading come, as the store tells a reader that converts their texts itself.
struct RowsForm {
    // How the stored bytes of the texts are to be read (TextCodec::StoredFile).
    TextCodec::StoredFile texts = TextCodec::StoredFile::MayHoldGbk;
    // A view in the order of the stored date (StoredOrder::Date) comes newest first, for the reader
    // to order by the date's bytes, which gives the same order: where the store's own sort would
    // keep the first row back until every row is sorted (a server), the newest-first rows come at
    // once.
    bool newestFirst = false;
};

// What a reader that converts the rows' texts itself (the list) is told by the reading and tells
// it back, beside the rows: the store says how the rows come before the first, and after a reading
// of every record asks what the texts met, which the store learns from (a single-user file learns
// whether it holds any value that is not UTF-8). When that changes how the rows read, the store
// begins again and hands every row once more.
class ReadingHook {
public:
    virtual ~ReadingHook() = default;

    // Before the first row, and again before the rows are handed once more: the rows handed before
    // are then to be dropped.
    virtual void begin(const RowsForm &form) = 0;
    // After the last row of a reading of every record: what the texts met, read by the form's rule.
    virtual TextCodec::StoredCount met() = 0;
};
