#pragma once

#include "Record.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

// A text holding a single quote is never stored: a statement given one fails unrun, in either store,
// and the command that asked words the failure as its own (an import's line, a save). The rule is
// written here alone; every store and the import ask it.
namespace SingleQuote {

bool in(const QString &text);
// The bytes of a text, whatever its encoding: GBK and UTF-8 both write the quote as the one byte.
bool in(const QByteArray &bytes);
// Whether any of a statement's values holds one: a text, or the bytes of a text.
bool inAny(const QVariantList &values);
// Whether any field of the record holds one.
bool inAny(const Record &record);

} // namespace SingleQuote
