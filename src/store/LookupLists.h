#pragma once

#include "StoreResult.h"

#include <QString>

// The three lookup lists that feed the editor's name fields ("主体", "邀约者", "面试人"), each one text
// of CR LF lines. Every store keeps them: a single-user file as the GBK text files beside it in its
// data folder (主体.txt, 邀约者.txt, 面试人.txt), a shared log in a table beside its records.
class LookupLists {
public:
    virtual ~LookupLists() = default;

    // The list's text: the empty text for a list never saved, or one whose file is missing or
    // cannot be read.
    virtual StoreResult<QString> lookupListText(const QString &name) = 0;
    // Stores the list's text, every line as typed, empty ones included, so that it reads back
    // exactly. A file that cannot be written (a read-only list among them, although its folder
    // would let a new file take its place) fails with StoreFault::Io and names the file; the list
    // is then as it was.
    virtual StoreResult<> saveLookupList(const QString &name, const QString &text) = 0;
};
