/*
 * Carries arbitrary file name bytes through QString and back. decode() asks validSequence() at
 * each position and either appends the code point or escapes a single byte as a lone low
 * surrogate; encode() undoes that, and readable() replaces the escapes for display. Both of these
 * tell an escape from the second half of a surrogate pair by looking at the unit before it.
 */
#include "platform/PathBytes.h"

namespace PathBytes {

namespace {

// Length of the valid UTF-8 sequence starting at `i` (its code point in `code`), or 0.
int validSequence(const QByteArray& bytes, qsizetype i, char32_t& code)
{
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    // The smallest code point that needs this length. It catches overlong forms: E0 80 AF yields
    // 0x2F, below 0x800, and is refused.
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Encoded surrogates are refused too, so ED A0 80 becomes three escaped bytes. Decoded text
    // therefore holds a high surrogate only as the first half of a real pair, which encode()
    // relies on.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The range starts at 0xDC80 because bytes below 0x80 are always valid on their own and are never
// escaped.
bool isEscapedByte(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

} // namespace

QString decode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        char32_t code = 0;
        const int length = validSequence(bytes, i, code);
        if (length == 0) {
            // Only one byte is consumed, so a valid sequence may start at the very next one. Byte
            // 0xE9 becomes U+DCE9.
            text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            const char32_t both[1] = {code};
            text += QString::fromUcs4(both, 1);
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscapedByte(text[i]))
            continue;
        // A low surrogate after a high one belongs to a pair.
        if (i > 0 && text[i - 1].isHighSurrogate())
            continue;
        // The text before the escape is converted in one piece, so pairs stay whole. For "a",
        // U+DCE9, "b" this writes "a", then 0xDCE9 - 0xDC00 = 0xE9; the "b" is left for the tail
        // after the loop.
        bytes += text.mid(start, i - start).toUtf8();
        bytes += char(text[i].unicode() - 0xDC00);
        start = i + 1;
    }
    bytes += text.mid(start).toUtf8();
    return bytes;
}

QString readable(QStringView text)
{
    QString shown = text.toString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (isEscapedByte(shown[i]) && !(i > 0 && shown[i - 1].isHighSurrogate()))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace PathBytes
