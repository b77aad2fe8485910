/*
 * Sends web addresses and store pages alike through openUrl(), which refuses invalid ones and
 * prefers an installed opener to the desktop's.
 */
#include "ui/SystemBrowser.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace {

SystemBrowser::Opener &installedOpener()
{
    // Built on first use and empty until setOpener() fills it; an empty std::function tests false,
    // which lets openUrl() fall through to QDesktopServices.
    static SystemBrowser::Opener opener;
    return opener;
}

} // namespace

bool SystemBrowser::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (const Opener &opener = installedOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

bool SystemBrowser::openStorePage(const QString &packageId)
{
    return openUrl(storePageUrl(packageId));
}

// A desktop has no store app; the store's web page shows the same details.
QUrl SystemBrowser::storePageUrl(const QString &packageId)
{
    QUrl url(QStringLiteral("https://play.google.com/store/apps/details"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), packageId);
    url.setQuery(query);
    return url;
}

void SystemBrowser::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}
