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

bool isValidUtf8(const char *data, qsizetype size);

// Appends the UTF-16 form of UTF-8 bytes to out; false, with out unchanged, when the bytes are not
// valid UTF-8.
bool appendUtf8(const char *data, qsizetype size, std::vector<char16_t> &out);

// A stored value: UTF-8 as the program writes it, or GBK bytes written by another tool.
QString fromStored(const char *data, qsizetype size);

// Byte key that orders Chinese text the way Chinese users expect (GBK order, which is pinyin order
// for the common characters). Appends to key.
void appendSortKey(const char *utf8, qsizetype size, QByteArray &key);

} // namespace TextCodec
