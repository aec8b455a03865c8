// What the single-user file's statements share across Database's files.
#include "FileStatements.h"
#include "SqliteFault.h"

#include <QDir>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>

#include <sqlite3.h>

namespace FileStatements {

QByteArray nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

namespace {

bool hasSurrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

} // namespace

bool bindValues(sqlite3_stmt *stmt, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const auto *bytes = static_cast<const QByteArray *>(v.constData());
            rc = sqlite3_bind_text(stmt, i + 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QString && !hasSurrogates(*static_cast<const QString *>(v.constData()))) {
            // Encoded into a buffer on the stack: an import binds a dozen texts a line, and the
            // common text needs no allocation. Texts with surrogates take toUtf8 below, which writes
            // a lone one as '?' as it always has. Nothing here is kept per thread: on Windows a
            // thread's objects with destructors are destroyed as the thread ends, under the loader's
            // lock, and a worker ending just before the program does left the program hanging at its
            // exit.
            const auto *text = static_cast<const QString *>(v.constData());
            // Stateless: a lone surrogate at the end of one text must not reach into the next.
            QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            QVarLengthArray<char, 1024> utf8;
            utf8.resize(encoder.requiredSpace(text->size()) + 1);
            const char *end = encoder.appendToBuffer(utf8.data(), *text);
            rc = sqlite3_bind_text(stmt, i + 1, utf8.data(), int(end - utf8.data()), SQLITE_TRANSIENT);
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

bool isBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

QVariantList fieldValues(const Record &record)
{
    QVariantList values;
    values.reserve(RecordFields::Count);
    for (int f = 0; f < RecordFields::Count; ++f)
        values << RecordFields::value(record, RecordFields::Field(f));
    return values;
}

// The outcome of a statement that execute ran.
StoreFault fileFaultOf(int rc)
{
    const StoreFault fault = storeFaultOf(rc);
    return fault == StoreFault::None || fault == StoreFault::Rejected ? StoreFault::Io : fault;
}

StoreResult<> doneOf(bool ok, StoreFault fault)
{
    if (!ok)
        return StoreResult<>::failed(fault);
    return Done();
}

} // namespace FileStatements
