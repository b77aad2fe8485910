#pragma once

#include <QByteArray>
#include <QStringView>

// One string as JSON text, in UTF-8, as QJsonDocument writes it: quotes,
// backslashes and control characters escaped, everything else as it is.
// For lists of thousands, where QJsonDocument costs many times more.
inline void appendJsonString(QByteArray &out, QStringView text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}
