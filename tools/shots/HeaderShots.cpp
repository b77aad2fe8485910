// The home header in its three looks, and the shared search bar.

#include "Shots.h"
#include "com/components/HomeScreenHeader.h"
#include "com/components/SearchBar.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/views/Homescreen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>

namespace {

// Returns null when the active screen is not a Homescreen. The callers test for that and then
// leave the stage as it is.
HomeScreenHeader *homeHeader(Stage &s)
{
    auto *home = qobject_cast<Homescreen *>(s.screens()->activeScreen());
    return home ? home->header() : nullptr;
}

void search(Stage &s, const QString &text)
{
    if (HomeScreenHeader *header = homeHeader(s)) {
        // The search is opened by the same handler a tap uses, and the text is put in its field
        // afterwards. An empty text gives the picture of the open search without a query.
        header->searchTapped();
        header->oApp.ctrlSearch->srchText->setText(text);
    }
}

void listen(Stage &s)
{
    if (HomeScreenHeader *header = homeHeader(s))
        header->listenInTapped();
}

const ShotRegistration registration { [] {
    // The first two shots arrange nothing and show the stage's starting screen; the others need
    // that screen to be the home screen, since homeHeader() looks for it there.
    return QList<Shot> {
        { "home-header", Qt::Vertical, [](Stage &) {} },
        { "home-header-landscape", Qt::Horizontal, [](Stage &) {} },
        { "home-header-search", Qt::Vertical, [](Stage &s) { search(s, QString()); } },
        { "home-header-search-text", Qt::Vertical,
            [](Stage &s) { search(s, QStringLiteral("Weekend trip")); } },
        { "home-header-search-landscape", Qt::Horizontal,
            [](Stage &s) { search(s, QStringLiteral("Weekend trip")); } },
        { "home-header-listening", Qt::Vertical, [](Stage &s) { listen(s); } },
    };
} };

} // namespace
