#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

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

// The first byte of a UTF-8 sequence of two to four bytes: how many follow, its bits of the code
// point and the smallest code point the length may carry. False for any other byte.
bool readLeadByte(unsigned char c, int &extra, char32_t &cp, char32_t &min)
{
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
        if (!readLeadByte(c, extra, cp, min))
            return false;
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

bool isValidGbk(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c == 0x80 || c == 0xFF || i + 1 >= size)
            return false;
        const unsigned char t = p[i + 1];
        if (t >= 0x30 && t <= 0x39) {
            // A four-byte GB18030 sequence.
            if (i + 3 >= size || p[i + 2] < 0x81 || p[i + 2] > 0xFE || p[i + 3] < 0x30 || p[i + 3] > 0x39)
                return false;
            i += 4;
            continue;
        }
        if (t < 0x40 || t == 0x7F || t == 0xFF)
            return false;
        i += 2;
    }
    return true;
}

namespace {
bool isChinese(char32_t cp)
{
    return (cp >= 0x3000 && cp <= 0x303F) // CJK punctuation
        || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF)
        || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) // full-width forms
        || (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool isCommonSymbol(char32_t cp)
{
    // Dashes, quotes, ellipsis, ℃, №, arrows, ①, shapes, ★ and emoji; no letters of other scripts.
    return (cp >= 0x2010 && cp <= 0x205E) || (cp >= 0x2100 && cp <= 0x21FF) || (cp >= 0x2460 && cp <= 0x27BF)
        || (cp >= 0x1F000 && cp <= 0x1FAFF) || cp == 0xFFFD; // the replacement character of a broken text
}
}

bool isStoredGbk(const char *data, qsizetype size)
{
    if (isAscii(data, size))
        return false;
    bool chinese = false;
    bool foreign = false;
    if (!decodeUtf8(data, size, [&](char32_t cp) {
            if (cp < 0x80)
                return;
            if (isChinese(cp))
                chinese = true;
            else if (!isCommonSymbol(cp))
                foreign = true;
        }))
        return true;
    return !chinese && foreign && isValidGbk(data, size);
}

QString fromStored(const char *data, qsizetype size)
{
    if (size == 0)
        return QString();
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    if (!isStoredGbk(data, size))
        return QString::fromUtf8(data, size);
    return fromGbk(QByteArray::fromRawData(data, size));
}

namespace {
// GB18030 bytes of every character of the Basic Multilingual Plane that GBK holds (two bytes),
// read once from the codec; 0 where a character takes four bytes.
const std::vector<quint16> &gbkTable()
{
    static const std::vector<quint16> table = [] {
        std::vector<quint16> t(0x10000, 0);
        QString all;
        all.reserve(0x10000);
        for (char32_t cp = 0x80; cp < 0x10000; ++cp)
            all.append(QChar((cp >= 0xD800 && cp <= 0xDFFF) ? u'?' : char16_t(cp)));
        QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(all);
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        qsizetype i = 0;
        for (char32_t cp = 0x80; cp < 0x10000 && i < bytes.size(); ++cp) {
            if (p[i] < 0x80) {
                ++i;
            } else if (i + 1 < bytes.size() && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
                i += 4;
            } else {
                if (cp < 0xD800 || cp > 0xDFFF)
                    t[cp] = quint16((p[i] << 8) | p[i + 1]);
                i += 2;
            }
        }
        return t;
    }();
    return table;
}

}

namespace {
// The characters of the two-byte GBK codes, the other way round from gbkTable.
const std::vector<char16_t> &unicodeTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000, 0);
        const std::vector<quint16> &gbk = gbkTable();
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (gbk[cp] != 0 && t[gbk[cp]] == 0)
                t[gbk[cp]] = char16_t(cp);
        }
        return t;
    }();
    return table;
}
}

QString fromGbk(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const std::vector<char16_t> &table = unicodeTable();
    QString text(size, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        const char16_t ch = i + 1 < size ? table[(c << 8) | p[i + 1]] : 0;
        if (ch == 0) // four-byte sequences and broken ones: the codec decides
            return fromGbk(QByteArray::fromRawData(data, size));
        *o++ = ch;
        i += 2;
    }
    text.truncate(o - reinterpret_cast<char16_t *>(text.data()));
    return text;
}

char *writeStoredAsGb18030(const char *data, qsizetype size, char *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    static const quint16 *const table = gbkTable().data();
    char *o = out;
    bool chinese = false;
    bool foreign = false;
    bool fourBytes = false;
    bool utf8 = true;
    qsizetype i = 0;
    // One pass converts UTF-8 and notes what the rule for GBK values needs to know.
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
            ++i;
            continue;
        }
        char32_t cp;
        int extra;
        char32_t min;
        // Chinese text is three bytes a character: taken without the general loop.
        if ((c & 0xF0) == 0xE0 && i + 2 < size && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | char32_t(p[i + 2] & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                i += 3;
                if (!chinese) {
                    if (isChinese(cp))
                        chinese = true;
                    else if (!isCommonSymbol(cp))
                        foreign = true;
                }
                if (const quint16 code = table[cp]) {
                    *o++ = char(code >> 8);
                    *o++ = char(code & 0xFF);
                } else {
                    fourBytes = true;
                }
                continue;
            }
        }
        if (!readLeadByte(c, extra, cp, min)) {
            utf8 = false;
            break;
        }
        if (i + extra >= size) {
            utf8 = false;
            break;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) {
                utf8 = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!utf8 || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            utf8 = false;
            break;
        }
        i += extra + 1;
        if (!chinese) {
            if (isChinese(cp))
                chinese = true;
            else if (!isCommonSymbol(cp))
                foreign = true;
        }
        if (cp < 0x10000 && table[cp] != 0) {
            *o++ = char(table[cp] >> 8);
            *o++ = char(table[cp] & 0xFF);
        } else {
            fourBytes = true;
        }
    }
    if (!utf8 || (!chinese && foreign && isValidGbk(data, size))) {
        std::memcpy(out, data, size_t(size));
        return out + size;
    }
    if (fourBytes) {
        // A character outside GBK: the codec writes its four-byte form.
        thread_local QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
        return encoder.appendToBuffer(out, QString::fromUtf8(data, size));
    }
    return o;
}

void appendStoredAsGb18030(const char *data, qsizetype size, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + size * 2);
    char *end = writeStoredAsGb18030(data, size, out.data() + start);
    out.resize(end - out.constData());
}

void appendSortKey(const char *utf8, qsizetype size, QByteArray &key)
{
    appendStoredAsGb18030(utf8, size, key);
}

} // namespace TextCodec
