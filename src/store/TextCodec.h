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

bool isValidGbk(const char *data, qsizetype size);

// What is known of the values of one database file. A file in which no value is invalid UTF-8 was
// never written by a program that stores GBK: every value in it is the UTF-8 this program writes.
// Until that is known, and in a file that does hold GBK values, valid UTF-8 is read by plausibility.
enum class StoredFile { MayHoldGbk, Utf8Only };

// What a reading of stored values met: values that are not UTF-8 (GBK, as another program stores
// them) and values of valid UTF-8 that the plausibility rule read as GBK.
struct StoredCount {
    qint64 notUtf8 = 0;
    qint64 readAsGbk = 0;
};

// Whether a stored value holds GBK bytes (written by another tool) rather than UTF-8 (as this
// program writes). Bytes that are not UTF-8 are GBK. Valid UTF-8 is UTF-8 when it holds a Chinese
// character or full-width punctuation, or only ASCII and the common symbols above U+2000, or when
// the file is known to hold UTF-8 only. Other valid UTF-8 that is also valid GBK (the GBK bytes of
// many short names read as UTF-8 by accident: 郑十, D6 A3 CA AE, is a Hebrew accent and an IPA
// letter) is read the way that is more plausible: accented letters inside Latin words and whole
// Cyrillic or Greek words are UTF-8, while a Chinese character stuck to Latin letters ("M眉ller"),
// or one outside GB2312, speaks against GBK.
bool isStoredGbk(const char *data, qsizetype size, StoredFile file = StoredFile::MayHoldGbk);

// A stored value as text, read by the rule above.
QString fromStored(const char *data, qsizetype size, StoredFile file = StoredFile::MayHoldGbk);

// Writes the GB18030 bytes of a stored value (its bytes as they stand when it is GBK) to out, which
// has room for twice the stored size; returns the end of what was written. A value read as GBK is
// counted in count, when given.
char *writeStoredAsGb18030(const char *data, qsizetype size, char *out, StoredFile file = StoredFile::MayHoldGbk,
    StoredCount *count = nullptr);
void appendStoredAsGb18030(const char *data, qsizetype size, QByteArray &out, StoredFile file = StoredFile::MayHoldGbk);

// Byte key that orders Chinese text the way Chinese users expect (GBK order, which is pinyin order
// for the common characters). Appends to key.
void appendSortKey(const char *stored, qsizetype size, QByteArray &key, StoredFile file = StoredFile::MayHoldGbk);

} // namespace TextCodec
