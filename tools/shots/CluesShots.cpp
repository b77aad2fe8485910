// The clues panel over the tag screen, with results of each kind of source.

#include "Shots.h"
#include "com/components/controls/context/ClueComponent.h"
#include "com/model/AppModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QPushButton>

namespace {

QVariantMap result(const char *title, const char *description)
{
    return { { "Title", title }, { "Description", description }, { "Source", "Harbour Gazette" },
        { "PostedOnDate", "2026-05-14T07:30:00Z" }, { "Url", "harbour.example/tides" },
        { "ThumbWidth", 300 }, { "ThumbHeight", 200 }, { "Selected", false } };
}

void cluesOf(Stage &s, const char *optionLabel, const char *kind)
{
    AppModel &model = AppModel::getInstance();
    // Clues are looked up online.
    model.bWIFIConnected = true;
    model.strAllRecomTags = QVariantList {
        QVariantMap { { "TagName", "tides" }, { "Status", true } },
        QVariantMap { { "TagName", "sailing" }, { "Status", true } },
        QVariantMap { { "TagName", "harbour" }, { "Status", false } },
        QVariantMap { { "TagName", "weekend" }, { "Status", false } },
    };
    s.screens()->pushScreen(UiRegistry::screen(QStringLiteral("ContextClueView")));
    Screen *host = s.screens()->activeScreen();
    auto *panel = new ClueComponent(host);
    panel->setGeometry(host->rect());
    panel->show();
    panel->optionTapped(QString::fromLatin1(optionLabel));
    model.strRecommendationType = QString::fromLatin1(kind);
    QVariantMap ticked = result("Spring tides along the north coast",
        "  Tide tables for the coming week, with the highest spring tides on Saturday.  ");
    ticked.insert("Selected", true);
    model.acRecommendations = QVariantList { ticked,
        result("Sailing for beginners: reading the harbour charts",
            "What the symbols on a harbour chart mean, and how to plan a short trip."),
        result("Weekend weather", "Light winds and sunshine expected.") };
    panel->showRecommendations();
    panel->btnRecommendationAction->setEnabled(true);
    // The rows arrive a while after the tap: its notices have had their time.
    s.showToast(QString());
}

// The tap says the look-up went out; a desktop has no look-up service and
// answers that it found nothing, where a phone's answer (the rows above)
// would come.
const QStringList LookUpNotices { "Tovra went fetching clues", "couldn't find any clues" };

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "clues-web", Qt::Vertical, [](Stage &s) { cluesOf(s, "Web", "Web"); }, LookUpNotices },
        { "clues-news", Qt::Vertical, [](Stage &s) { cluesOf(s, "News", "News"); }, LookUpNotices },
        { "clues-images", Qt::Vertical, [](Stage &s) { cluesOf(s, "Images", "Images"); },
            LookUpNotices },
        { "clues-videos", Qt::Vertical, [](Stage &s) { cluesOf(s, "Video", "Videos"); },
            LookUpNotices },
        { "clues-related", Qt::Vertical,
            [](Stage &s) { cluesOf(s, "Related Search", "RelatedSearch"); }, LookUpNotices },
        { "clues-news-landscape", Qt::Horizontal, [](Stage &s) { cluesOf(s, "News", "News"); },
            LookUpNotices },
    };
} };

} // namespace
