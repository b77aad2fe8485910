#pragma once

#include <QString>
#include <QUrl>

// What a stored web address opens as in the system browser.
class WebAddress
{
public:
    WebAddress() = delete;

    // As stored when it begins with "http://" or "https://" (any case), else
    // with "http://" in front; invalid unless the result is an http(s) URL
    // with a host. An address with a scheme of its own ("javascript:...",
    // "file:...") or a blank opens nothing.
    static QUrl browserUrl(const QString &address);
};
