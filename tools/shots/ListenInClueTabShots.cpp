// The ListenIn result pop-up's Clue tab with result rows, some ticked.

#include "Shots.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/model/AppModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

// Makes one web result. Only the title, description and tick vary; the address is the same for all
// of them.
QVariantMap result(const char *title, const char *description, bool ticked)
{
    return { { "Title", title }, { "Description", description },
        { "Url", "https://harbour.example/tides" }, { "DisplayUrl", "harbour.example/tides" },
        { "RecommendationType", "Web" }, { "AttachmentType", "RECOMMENDATION" },
        { "Selected", ticked } };
}

// Choosing a word sends a look-up; the desktop has no look-up service and
// answers that it found nothing, where a phone's rows (below) would come.
const QStringList LookUpNotices { "Tovra went fetching clues", "couldn't find any clues" };

// Opens the pop-up with five heard words, moves it to the Clue tab and then puts sample results in
// place of what the look-up gave. The order matters: rows set before the look-up has answered
// could be replaced by its answer.
void clueTab(Stage &s)
{
    AppModel &model = AppModel::getInstance();
    model.strRecommendationType = QStringLiteral("Web");
    auto *popup = new ListenInSearchPopup;
    QVariantList words;
    const QStringList heard { "harbour", "tides", "sailing", "weekend", "ferry" };
    // The words get ids 0 to 4, and only the first, harbour, starts out chosen.
    for (int i = 0; i < heard.size(); ++i)
        words << QVariantMap { { "UTagID", i }, { "Status", i == 0 }, { "TagName", heard[i] } };
    popup->resultArr = words;
    popup->screenName = QStringLiteral("Homescreen");
    popup->open(s.screens()->activeScreen(), true);
    popup->centerPopup();
    popup->selectClueTab();
    // A second word chosen in clue mode.
    if (popup->clueWords() && popup->clueWords()->chips().size() > 1)
        popup->clueWords()->chips().at(1)->tap();
    // The desktop has no look-up service: its "nothing found" comes first.
    QCoreApplication::processEvents();
    // The second pass picks up work that was queued while the first one ran.
    QCoreApplication::processEvents();
    model.acRecommendations = QVariantList {
        result("Spring tides along the north coast",
            "Tide tables for the coming week, with the highest spring tides on Saturday.", true),
        result("Harbour tides explained", "Why the water rises twice a day in the old harbour.",
            false),
        result("Sailing out of the harbour at low tide",
            "Channels, depths and the times to avoid when the tide runs out.", true),
        result("Weekend weather", "Light winds and sunshine expected.", false),
        result("Ferry timetable", "Crossings to the islands, summer and winter.", false),
    };
    // The rows are handed over directly, from the same list the model now holds, so the two agree.
    popup->showClueRows(model.acRecommendations.items());
    // No look-up delivered these rows, so the busy strip is hidden and the button enabled by hand,
    // each only if it exists.
    if (popup->busyStrip())
        popup->busyStrip()->hide();
    if (popup->bbRecom())
        popup->bbRecom()->setEnabled(true);
    // The rows arrive a while after the choice: its notices have had their time.
    s.showToast(QString());
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "listenin-clue", Qt::Vertical, clueTab, LookUpNotices },
        { "listenin-clue-landscape", Qt::Horizontal, clueTab, LookUpNotices },
    };
} };

} // namespace
