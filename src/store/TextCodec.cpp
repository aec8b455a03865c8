#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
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

namespace {
// Windows' code page 936 writes the euro sign as the single byte 0x80, which GB18030 does not know:
// such a byte standing where a character starts becomes the sign's GB18030 bytes (A2 E3). Returns
// the bytes unchanged when none does.
QByteArray withEuroSigns(const QByteArray &bytes)
{
    if (!bytes.contains('\x80'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 16);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        qsizetype length = 1;
        if (c == 0x80) {
            out.append("\xA2\xE3", 2);
            ++i;
            continue;
        }
        if (c > 0x80 && c < 0xFF && i + 1 < size)
            length = p[i + 1] >= 0x30 && p[i + 1] <= 0x39 ? std::min<qsizetype>(4, size - i) : 2;
        out.append(bytes.constData() + i, length);
        i += length;
    }
    return out;
}
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder(gbkCodec, QStringConverter::Flag::Stateless);
    return decoder.decode(withEuroSigns(bytes));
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

namespace {
// How the plausibility rule sees a character of a UTF-8 reading.
enum class Kind { Letter, Mark, Symbol, Doubtful, Other };
enum class Script { None, Latin, Greek, Cyrillic, Hebrew, Arabic, Kana, Hangul };

struct CharClass {
    Kind kind;
    Script script = Script::None;
    bool rare = false; // a letter of the script that names and words seldom hold
};

CharClass classify(char32_t cp)
{
    if (cp < 0x80) {
        const bool letter = (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
        return { letter ? Kind::Letter : Kind::Other, letter ? Script::Latin : Script::None };
    }
    if (cp < 0xA0) // control characters
        return { Kind::Doubtful };
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7) // ° ± £ © « and the like
        return { Kind::Symbol };
    if (cp < 0x180)
        return { Kind::Letter, Script::Latin };
    if (cp < 0x250) {
        // Of Latin Extended-B only the letters of Romanian, Vietnamese, pinyin with tones and schwa.
        const bool common = cp == 0x18F || cp == 0x1A0 || cp == 0x1A1 || cp == 0x1AF || cp == 0x1B0
            || (cp >= 0x1CD && cp <= 0x1DC) || (cp >= 0x218 && cp <= 0x21B);
        return common ? CharClass { Kind::Letter, Script::Latin } : CharClass { Kind::Doubtful };
    }
    if (cp < 0x300) // IPA letters and modifier letters
        return { Kind::Doubtful };
    if (cp < 0x370)
        return { Kind::Mark };
    if (cp < 0x400) {
        const bool letter = cp == 0x386 || (cp >= 0x388 && cp <= 0x38A) || cp == 0x38C || (cp >= 0x38E && cp <= 0x3A1)
            || (cp >= 0x3A3 && cp <= 0x3CE);
        return letter ? CharClass { Kind::Letter, Script::Greek, cp == 0x390 || cp == 0x3B0 }
                      : CharClass { Kind::Doubtful };
    }
    if (cp < 0x460)
        return { Kind::Letter, Script::Cyrillic };
    if (cp < 0x48A) // historic letters, signs
        return { Kind::Doubtful };
    if (cp < 0x500)
        return { Kind::Letter, Script::Cyrillic, true };
    if (cp < 0x5D0) // Cyrillic supplement, Armenian, Hebrew points and accents
        return { Kind::Doubtful };
    if (cp <= 0x5EA)
        return { Kind::Letter, Script::Hebrew };
    if (cp >= 0x621 && cp <= 0x64A)
        return { Kind::Letter, Script::Arabic };
    if (cp >= 0x64B && cp <= 0x652)
        return { Kind::Mark };
    if (cp >= 0x671 && cp <= 0x6D3)
        return { Kind::Letter, Script::Arabic, true };
    if (cp < 0x800)
        return { Kind::Doubtful };
    if (cp >= 0x3040 && cp <= 0x30FF)
        return { Kind::Letter, Script::Kana };
    if (cp >= 0xAC00 && cp <= 0xD7A3)
        return { Kind::Letter, Script::Hangul };
    if (cp >= 0x1E00 && cp <= 0x1EFF) // Vietnamese
        return { Kind::Letter, Script::Latin };
    if (isCommonSymbol(cp) || (cp >= 0x20A0 && cp <= 0x20CF)) // and currency signs
        return { Kind::Symbol };
    if ((cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200B || cp == 0x200D) // emoji variants and joiners
        return { Kind::Mark };
    return { Kind::Doubtful };
}

bool isLowerLetter(char32_t cp)
{
    return cp < 0x80 ? (cp >= 'a' && cp <= 'z') : QChar::isLower(cp);
}

bool isUpperLetter(char32_t cp)
{
    return cp < 0x80 ? (cp >= 'A' && cp <= 'Z') : QChar::isUpper(cp);
}

// How much speaks against reading valid UTF-8 as UTF-8: characters that no name or remark holds
// (control characters, IPA, Hebrew points, historic letters), marks on no letter, symbols stuck to
// letters of other scripts or standing alone, words that mix scripts or change to capitals halfway,
// and words of accented letters alone. Whole words of one script (Latin with accents, Cyrillic,
// Greek, kana) cost nothing.
int utf8Doubts(const char *data, qsizetype size)
{
    std::vector<char32_t> cps;
    decodeUtf8(data, size, [&cps](char32_t cp) { cps.push_back(cp); });
    std::vector<CharClass> classes(cps.size());
    for (size_t i = 0; i < cps.size(); ++i)
        classes[i] = classify(cps[i]);
    const auto nonAsciiLetter = [&](size_t i) { return classes[i].kind == Kind::Letter && cps[i] >= 0x80; };
    int doubts = 0;
    const size_t n = cps.size();
    for (size_t i = 0; i < n; ++i) {
        switch (classes[i].kind) {
        case Kind::Doubtful:
            doubts += 2;
            break;
        case Kind::Mark: {
            // Marks follow a letter (accents written apart) or a symbol (emoji variants, joiners).
            size_t base = i;
            while (base > 0 && classes[base - 1].kind == Kind::Mark)
                --base;
            if (base == 0 || (classes[base - 1].kind != Kind::Letter && classes[base - 1].kind != Kind::Symbol))
                doubts += 2;
            break;
        }
        case Kind::Symbol: {
            const bool touchesLetter = (i > 0 && nonAsciiLetter(i - 1)) || (i + 1 < n && nonAsciiLetter(i + 1));
            const bool besideAscii = (i > 0 && cps[i - 1] < 0x80) || (i + 1 < n && cps[i + 1] < 0x80);
            if (touchesLetter || !besideAscii)
                doubts += 1;
            break;
        }
        case Kind::Letter:
            doubts += classes[i].rare ? 1 : 0;
            break;
        case Kind::Other:
            break;
        }
    }
    // Words: runs of letters and marks.
    for (size_t i = 0; i < n;) {
        if (classes[i].kind != Kind::Letter && classes[i].kind != Kind::Mark) {
            ++i;
            continue;
        }
        int letters = 0;
        int nonAscii = 0;
        bool allLatin = true;
        Script previous = Script::None;
        char32_t previousLetter = 0;
        Script single = Script::None;
        for (; i < n && (classes[i].kind == Kind::Letter || classes[i].kind == Kind::Mark); ++i) {
            if (classes[i].kind != Kind::Letter)
                continue;
            const Script script = classes[i].script;
            if (previous != Script::None && script != previous)
                doubts += 2;
            if (previousLetter && isLowerLetter(previousLetter) && isUpperLetter(cps[i]))
                doubts += 1;
            previous = script;
            previousLetter = cps[i];
            single = script;
            ++letters;
            nonAscii += cps[i] >= 0x80 ? 1 : 0;
            allLatin = allLatin && script == Script::Latin;
        }
        if (allLatin && letters == nonAscii)
            doubts += 1;
        else if (letters == 1 && nonAscii == 1
            && (single == Script::Greek || single == Script::Cyrillic || single == Script::Hebrew
                || single == Script::Arabic))
            doubts += 1;
    }
    return doubts;
}

bool isGb2312(unsigned char lead, unsigned char trail)
{
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

bool isAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// How much speaks against reading valid GBK as GBK: characters outside GB2312, which holds every
// common Chinese character, and Chinese characters stuck to Latin letters, as in "M眉ller".
int gbkDoubts(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    int doubts = 0;
    bool afterLetter = false;
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            afterLetter = isAsciiLetter(c);
            ++i;
            continue;
        }
        if (i + 1 < size && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
            doubts += 3;
            i += 4;
        } else {
            if (i + 1 >= size || !isGb2312(c, p[i + 1]))
                doubts += 3;
            i += 2;
        }
        if (afterLetter)
            doubts += 2;
        if (i < size && isAsciiLetter(p[i]))
            doubts += 2;
        afterLetter = false;
    }
    return doubts;
}

// Valid UTF-8 with a letter of another script, which may be GBK bytes by accident: GBK when that
// reading is the more plausible one.
bool readsBetterAsGbk(const char *data, qsizetype size)
{
    return isValidGbk(data, size) && gbkDoubts(data, size) < utf8Doubts(data, size);
}
}

bool isStoredGbk(const char *data, qsizetype size, StoredFile file)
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
    return file == StoredFile::MayHoldGbk && !chinese && foreign && readsBetterAsGbk(data, size);
}

QString fromStored(const char *data, qsizetype size, StoredFile file)
{
    if (size == 0)
        return QString();
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    if (!isStoredGbk(data, size, file))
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

char *writeStoredAsGb18030(const char *data, qsizetype size, char *out, StoredFile file, StoredCount *count)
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
    const bool gbk = !utf8 || (file == StoredFile::MayHoldGbk && !chinese && foreign && readsBetterAsGbk(data, size));
    if (gbk) {
        if (count)
            ++(utf8 ? count->readAsGbk : count->notUtf8);
        std::memcpy(out, data, size_t(size));
        return out + size;
    }
    if (fourBytes) {
        // A character outside GBK: the codec writes its four-byte form. The encoder is made here,
        // not kept per thread: such characters are rare, and a thread's objects with destructors
        // kept a Windows program from ending when a worker ended just before it.
        QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
        return encoder.appendToBuffer(out, QString::fromUtf8(data, size));
    }
    return o;
}

void appendStoredAsGb18030(const char *data, qsizetype size, QByteArray &out, StoredFile file)
{
    const qsizetype start = out.size();
    out.resize(start + size * 2);
    char *end = writeStoredAsGb18030(data, size, out.data() + start, file);
    out.resize(end - out.constData());
}

void appendSortKey(const char *stored, qsizetype size, QByteArray &key, StoredFile file)
{
    appendStoredAsGb18030(stored, size, key, file);
}

} // namespace TextCodec
