#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Conversions between the program's text and the GBK bytes of the files it exchanges. GB18030 reads
// every GBK byte sequence the same and writes every GBK character with the same bytes, while no
// character outside GBK is lost.
namespace TextCodec {

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
// The same as fromGbk, with the two-byte characters read from a table instead of the codec.
QString fromGbk(const char *data, qsizetype size);

bool isValidUtf8(const char *data, qsizetype size);

// Appends the UTF-16 form of UTF-8 bytes to out; false, with out unchanged, when the bytes are not
// valid UTF-8.
bool appendUtf8(const char *data, qsizetype size, std::vector<char16_t> &out);

bool isValidGbk(const char *data, qsizetype size);

// Whether a stored value holds GBK bytes (written by another tool) rather than UTF-8 (as this
// program writes). Bytes that are not UTF-8 are GBK. Valid UTF-8 is taken as UTF-8 when it holds a
// Chinese character or full-width punctuation, or only ASCII and the common symbols above U+2000;
// other valid UTF-8 is GBK when its bytes are valid GBK: the GBK bytes of many short names (郑十:
// D6 A3 CA AE) read as UTF-8 by accident, but only as letters from other scripts.
bool isStoredGbk(const char *data, qsizetype size);

// A stored value as text, read by the rule above.
QString fromStored(const char *data, qsizetype size);

// Writes the GB18030 bytes of a stored value (its bytes as they stand when it is GBK) to out, which
// has room for twice the stored size; returns the end of what was written.
char *writeStoredAsGb18030(const char *data, qsizetype size, char *out);
void appendStoredAsGb18030(const char *data, qsizetype size, QByteArray &out);

// Byte key that orders Chinese text the way Chinese users expect (GBK order, which is pinyin order
// for the common characters). Appends to key.
void appendSortKey(const char *utf8, qsizetype size, QByteArray &key);

} // namespace TextCodec
