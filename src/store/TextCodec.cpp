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

bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int min;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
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
        i += extra + 1;
    }
    return true;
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
