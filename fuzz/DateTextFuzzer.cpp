// Text to date on any bytes: the stored-bytes overload agrees with the text overload, and a date
// that reads is one the program can store: its date text reads back as the same date.
#include "DateText.h"
#include "FuzzCheck.h"
#include "TextCodec.h"

#include <cstdint>

namespace {

void checkReadsBack(const QDate &date)
{
    if (!date.isValid())
        return;
    const QString text = DateText::dateText(date);
    fuzzCheck(DateText::parse(text) == date, "date text reads back as the same date");
    const QByteArray utf8 = text.toUtf8();
    fuzzCheck(DateText::parse(utf8.constData(), utf8.size()) == date, "stored date text reads back as the same date");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // A stored value (UTF-8), and the same text read the general way.
    const QDate stored = DateText::parse(bytes, qsizetype(size));
    const QDate typed = DateText::parse(QString::fromUtf8(bytes, qsizetype(size)));
    fuzzCheck(stored == typed, "the stored-bytes reading agrees with the text reading");
    checkReadsBack(stored);
    // The date field of an import file (GBK), and the bytes as UTF-16 units, lone surrogates and all.
    checkReadsBack(DateText::parse(TextCodec::fromGbk(QByteArray::fromRawData(bytes, qsizetype(size)))));
    checkReadsBack(DateText::parse(QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2))));
    return 0;
}
