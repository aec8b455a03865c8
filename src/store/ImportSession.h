#pragma once

#include "Record.h"
#include "StoreFault.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One line of an import file: the record it gives, with the file's own GBK bytes of the applicant,
// telephone and remark, which match values an older program stored as GBK.
struct ImportedLine {
    Record record;
    QByteArray applicantBytes;
    QByteArray telephoneBytes;
    QByteArray remarkBytes;
};

// What became of one line of an import file. Skipped: the line holds no record (no comma in it).
enum class LineResult { Skipped, Added, AddFailed, Updated, UpdateFailed };

// A line of an import file as the import decided to store it.
struct LineWrite {
    ImportedLine line;
    // The records that held the line's applicant and telephone when the import last looked. Those
    // that still hold them take the line's values (one that holds them already is not written
    // again), and the line counts as updated; when none does, the line adds a record.
    std::vector<qint64> candidates;
    // The line's values cannot be stored (its date does not read as one, or a text holds a single
    // quote): it fails, as an update when one of the candidates still holds its pair, else as an add.
    bool unwritable = false;
    int tag = 0; // the import's own number for the line, handed back with its outcome
};

struct LineOutcome {
    int tag = 0;
    LineResult result = LineResult::AddFailed;
    qint64 addedId = -1; // the record the line added
};

// One batch of an import: it takes the import's lines and hands back what became of each, and
// commits them at once. Each line still succeeds or fails on its own. It holds the store until it is
// destroyed, which undoes what was not committed.
class ImportSession {
public:
    virtual ~ImportSession() = default;

    // Stores an import's line, at once or held back until flush(), and appends the outcome of each
    // line stored to done. A store that writes statement by statement stores it at once; one that
    // writes a set of lines in a few statements holds it back. A line whose pair a line held back
    // shares waits for flush() before it looks for its records: it may have to update the record
    // that the other one adds.
    virtual void write(const LineWrite &write, std::vector<LineOutcome> &done) = 0;
    // Stores the lines held back, appending their outcomes to done. When the store fails a set of
    // several lines (fault(), transactionLost()), none of them gets an outcome, as which of them
    // it could not take is not known; a single line gets its failure.
    virtual void flush(std::vector<LineOutcome> &done) = 0;

    // The first fault of the store met by the batch: its beginning, a write or the commit. A line
    // that failed on it failed through no fault of its own.
    virtual StoreFault fault() const = 0;
    // True when another program held the store, so that the batch never began or could not commit:
    // nothing of it is stored.
    virtual bool isLocked() const = 0;
    // True when the store undid the batch itself after a failure (a full disk, for one).
    virtual bool transactionLost() const = 0;
    virtual bool commit() = 0;
    // The records inserted or changed since the watcher's last look, by anyone.
    virtual std::vector<qint64> takeChangedRows(int watcher) = 0;
    // The applicant and telephone of a record; false when it has none (or no longer exists).
    virtual bool pairOf(qint64 id, QString &applicant, QString &telephone) = 0;
};
