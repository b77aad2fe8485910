// The clues panel over the tag screen, with results of each kind of source.

#include "Shots.h"
#include "com/components/controls/context/ClueComponent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/ContextClueView.h"
#include "com/events/TovraEvent.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QPushButton>

namespace {

QVariantMap result(const char *title, const char *description)
{
    return { { "Title", title }, { "Description", description }, { "Source", "Photo Weekly" },
        { "PostedOnDate", "2026-05-14T07:30:00Z" }, { "Url", "photo.example/camera-tips" },
        { "ThumbWidth", 300 }, { "ThumbHeight", 200 }, { "Selected", false } };
}

void cluesOf(Stage &s, const char *optionLabel, const char *kind)
{
    AppModel &model = AppModel::getInstance();
    // Clues are looked up online.
    model.bWIFIConnected = true;
    // The tag screen's first-use hints have shots of their own.
    model.coachClue = true;
    ContextClueView::registerWithUi();
    ClueComponent::registerWithUi();
    // The tag screen opened for clues, as the home menu opens it; its panel
    // comes up once the tags have answered.
    OptionDataClass open;
    open.Mode = QString(ContextClueView::SHOW_ALL_CLUES);
    s.screens()->pushScreen(UiRegistry::screen(QStringLiteral("ContextClueView")),
        QVariant::fromValue(open));
    // The tags come from the seed notes.
    settleAnswers();
    auto *panel = s.screens()->activeScreen()->findChild<ClueComponent *>();
    if (!panel)
        return;
    panel->optionTapped(QString::fromLatin1(optionLabel));
    settleAnswers();
    model.strRecommendationType = QString::fromLatin1(kind);
    QVariantMap ticked = result("Getting started with your phone camera",
        "  Light, focus and framing: ten tips for sharper pictures from the first day.  ");
    ticked.insert("Selected", true);
    model.acRecommendations = QVariantList { ticked,
        result("Camera settings explained: what the symbols on the screen mean",
            "Exposure, white balance and the grid lines, one at a time."),
        result("Backing up your pictures", "Keep a copy of every picture off the phone.") };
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
