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
    // with a host, so "javascript:...", "file:..." or a blank open nothing.
    static QUrl browserUrl(const QString &address);
};
