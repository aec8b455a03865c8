/*
 * Looks for the quote character itself; both inAny overloads pass each text to in and stop at the
 * first hit.
 */
#include "SingleQuote.h"

#include <algorithm>

namespace SingleQuote {

bool in(const QString &text)
{
    return text.contains(QLatin1Char('\''));
}

bool in(const QByteArray &bytes)
{
    return bytes.contains('\'');
}

bool inAny(const QVariantList &values)
{
    return std::any_of(values.begin(), values.end(), [](const QVariant &v) {
        // The type is tested before the cast, since constData() converts nothing; a value of
        // another type, such as an id, counts as holding none.
        if (v.typeId() == QMetaType::QString)
            return in(*static_cast<const QString *>(v.constData()));
        return v.typeId() == QMetaType::QByteArray && in(*static_cast<const QByteArray *>(v.constData()));
    });
}

bool inAny(const Record &record)
{
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (in(RecordFields::value(record, RecordFields::Field(f))))
            return true;
    }
    return false;
}

} // namespace SingleQuote
