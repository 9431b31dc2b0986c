#pragma once
// File names as git and the file system hold them: bytes, usually but not always UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace PathBytes {

// The bytes as text without losing any: UTF-8 is decoded, and each byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC00 + byte, so two different names never become the same text.
QString decode(const QByteArray& bytes);

// The bytes `decode` read: lone surrogates U+DC80..U+DCFF become their byte again, the rest is UTF-8.
QByteArray encode(QStringView text);

// The text for people to read: each byte that was not UTF-8 is shown as U+FFFD.
QString readable(QStringView text);

} // namespace PathBytes
