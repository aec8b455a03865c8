#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace TextCodec {

namespace {
const char *const gbkCodec = "GB18030";

bool isAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder(gbkCodec, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

namespace {
// Walks UTF-8 bytes, handing each code point to sink; false at the first byte that breaks the
// encoding (overlong forms, surrogates and values past U+10FFFF included).
template <typename Sink> bool decodeUtf8(const char *data, qsizetype size, Sink sink)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            sink(char32_t(c));
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        sink(cp);
        i += extra + 1;
    }
    return true;
}
}

bool isValidUtf8(const char *data, qsizetype size)
{
    return decodeUtf8(data, size, [](char32_t) {});
}

bool appendUtf8(const char *data, qsizetype size, std::vector<char16_t> &out)
{
    // One UTF-16 unit per byte is the most the text can need.
    const size_t start = out.size();
    out.resize(start + size_t(size));
    char16_t *dst = out.data() + start;
    const bool ok = decodeUtf8(data, size, [&dst](char32_t cp) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *dst++ = char16_t(0xD800 + (cp >> 10));
            *dst++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *dst++ = char16_t(cp);
        }
    });
    out.resize(ok ? size_t(dst - out.data()) : start);
    return ok;
}

QString fromStored(const char *data, qsizetype size)
{
    if (size == 0)
        return QString();
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    if (isValidUtf8(data, size))
        return QString::fromUtf8(data, size);
    return fromGbk(QByteArray::fromRawData(data, size));
}

void appendSortKey(const char *utf8, qsizetype size, QByteArray &key)
{
    if (isAscii(utf8, size)) {
        key.append(utf8, size);
        return;
    }
    thread_local QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
    key.append(encoder.encode(fromStored(utf8, size)));
}

} // namespace TextCodec
