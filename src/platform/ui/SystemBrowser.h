#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opens web addresses in the system browser and store pages in the device's
// store app. Tests put a recorder in place of the real opener.
class SystemBrowser
{
public:
    using Opener = std::function<bool(const QUrl &)>;

    static bool openUrl(const QUrl &url);
    // The store's details page of an app, by its package id.
    static bool openStorePage(const QString &packageId);
    static QUrl storePageUrl(const QString &packageId);

    // nullptr goes back to the desktop's own opener.
    static void setOpener(Opener opener);
};
