#pragma once

#include "ImportSession.h"
#include "StoreResult.h"

#include <QString>

#include <functional>
#include <memory>

// What an import of a CSV file needs of the store: every stored pair to find a line's records by,
// the records that others change meanwhile, and sessions that take its lines a batch at a time.
class RecordImport {
public:
    virtual ~RecordImport() = default;

    // Hands every record's id, applicant and telephone to sink; records without both are left out.
    // Fails when not every record could be read, saying why if the store knows (a lost connection).
    virtual StoreResult<> readPairs(
        const std::function<void(qint64 id, const QString &applicant, const QString &telephone)> &sink)
        = 0;
    // Begins a batch of an import; it holds the store until it is destroyed, which undoes what was
    // not committed.
    virtual std::unique_ptr<ImportSession> beginImport() = 0;
    // A watcher collects the ids of the records that anyone inserts or changes from now on.
    virtual int watchChanges() = 0;
    virtual void unwatchChanges(int watcher) = 0;
};
