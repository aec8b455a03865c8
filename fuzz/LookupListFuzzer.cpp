// Lookup list files of any bytes, read the way the record editor reads them (GBK text split at
// CR LF): every name is non-empty and holds no CR LF, and the names written back as a list file,
// as the lookup-list editor does, read back as the same names.
#include "FuzzCheck.h"
#include "LookupList.h"
#include "TextCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = TextCodec::fromGbk(bytes);
    const QStringList names = LookupList::names(text);
    qsizetype length = 0;
    for (const QString &name : names) {
        fuzzCheck(!name.isEmpty(), "no name is empty");
        fuzzCheck(!name.contains(QLatin1String("\r\n")), "no name holds CR LF");
        length += name.size();
    }
    fuzzCheck(length <= text.size(), "the names are never longer than the text");

    const QString written = names.join(QLatin1String("\r\n"));
    fuzzCheck(LookupList::names(TextCodec::fromGbk(TextCodec::toGbk(written))) == names,
        "names written back as a list file read back the same");
    return 0;
}
