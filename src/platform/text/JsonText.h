#pragma once

#include <QByteArray>
#include <QStringView>

// One string as JSON text, in UTF-8, as QJsonDocument writes it: quotes,
// backslashes and control characters escaped, everything else as it is.
// For lists of thousands, where QJsonDocument costs many times more.
inline void appendJsonString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    auto escaped = [&out](char c) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        } else {
            out += c;
        }
    };
    out += '"';
    // ASCII as it is, with no UTF-8 copy made: ids and file names seldom
    // hold anything else.
    qsizetype i = 0;
    for (; i < text.size() && text[i].unicode() < 0x80; ++i)
        escaped(char(text[i].unicode()));
    if (i < text.size())
        for (const char c : text.sliced(i).toUtf8())
            escaped(c);
    out += '"';
}
