// The tag screen with its chips and a tag's items (also with a month of one
// quick text above months of tiles), its first-use hints, the
// tag deletion pop-up with two tags chosen, and the question pop-up in its
// yes/no and consent forms.

#include "Shots.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/context/TagsDeletePopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/ContextClueView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDateTime>
#include <QLabel>

namespace {

// Arranges the tag screen and two pop-ups with made-up rows, so a picture does not depend on what
// the database holds. showTags pushes the screen, lets its own queries finish, then broadcasts the
// tag list and after it one tag's items over TovraEvent. That order matters, since an answer
// arriving after a broadcast could replace the made-up rows. showDeletion goes on from that screen
// through its delete handler, while showQuestion opens its pop-up over whatever screen is active.
QVariantList tagRows()
{
    QVariantList rows;
    // Raised before use, so the ids run from T1 for "beach" to T8 for "work".
    int n = 0;
    for (const char *name :
        { "beach", "birthday", "garden", "meeting", "monday", "recipes", "travel", "work" })
        rows << QVariantMap { { "TagName", name }, { "UTagID", QString("T%1").arg(++n) },
            { "Status", false } };
    return rows;
}

// Two months with two rows each, newest month first. The three kinds carry different id and title
// fields, and the event alone has a StartDate, which falls on 16 June, two days after its
// creation.
QVariantList itemRows()
{
    const QDateTime june(QDate(2025, 6, 14), QTime(9, 30));
    const QDateTime may(QDate(2025, 5, 3), QTime(18, 0));
    return {
        QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", "N1" },
            { "NoteTitle", "Beach day packing" }, { "CreatedDateTime", june },
            { "LastModifiedDateTime", june } },
        QVariantMap { { "AttachmentType", "Event" }, { "EventReminderType", "Event" },
            { "EventReminderTitle", "Beach volleyball" }, { "UEventReminderID", "E1" },
            { "StartDate", june.addDays(2) }, { "CreatedDateTime", june } },
        QVariantMap { { "AttachmentType", "PICTURE" }, { "UNoteAttachmentID", "P1" },
            { "AttachmentTitle", "Sunset at the beach" }, { "FileName", "th_sunset.jpg" },
            { "OriginalFileName", "sunset.jpg" }, { "CreatedDateTime", may } },
        QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", "N2" },
            { "NoteTitle", "Beach house ideas" }, { "CreatedDateTime", may },
            { "LastModifiedDateTime", may } },
    };
}

// A month of one quick text, newer than the months of itemRows.
QVariantList withQuickTextMonth()
{
    // The quick text has its own attachment id Q1 but names N1 as its note, the same id as the
    // "Beach day packing" row in itemRows.
    const QDateTime july(QDate(2025, 7, 2), QTime(8, 15));
    return QVariantList { QVariantMap { { "AttachmentType", "QuickNote" },
               { "UNoteAttachmentID", "Q1" }, { "UNoteID", "N1" },
               { "AttachmentTitle", "Beach towels and sun cream" }, { "CreatedDateTime", july } } }
    + itemRows();
}

// The screen's own queries answer first; the rows below stand in for them.
ContextClueView *showTags(Stage &s, bool coach = false, const QVariantList &rows = itemRows())
{
    // True means the hints stay away, hence the negation: the coach shots pass true and store
    // false.
    AppModel::getInstance().coachClue = !coach;
    ContextClueView::registerWithUi();
    OptionDataClass data;
    data.Mode = QStringLiteral("SHOW_ALL_TAG");
    // The screen is fetched by name from the registry, so registerWithUi has to come before this.
    s.screens()->pushScreen(UiRegistry::screen("ContextClueView"), QVariant::fromValue(data));
    settleAnswers();
    s.showToast(QString());
    OptionDataClass tags;
    tags.Action = QStringLiteral("ALL_TAGS");
    tags.Mode = QStringLiteral("GET_CONTEXTS_TAG");
    tags.acTags = tagRows();
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, tags);
    // Settled a second time so that anything the tag list sets off is answered before the items go
    // out.
    settleAnswers();
    s.showToast(QString());
    // Both broadcasts use the same event type and differ in Action and Mode. Tags travel in
    // acTags, items in resultArr.
    OptionDataClass items;
    items.Action = QStringLiteral("CONTEXT_VIEW");
    items.Mode = QStringLiteral("SHOW_TAG_RELATED_ITEMS");
    items.resultArr = rows;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, items);
    // Null when the active screen is of another class. Only showDeletion uses the result, and it
    // checks for that.
    return qobject_cast<ContextClueView *>(s.screens()->activeScreen());
}

void showDeletion(Stage &s)
{
    ContextClueView *view = showTags(s);
    if (!view)
        return;
    view->btnDelete_clickHandler();
    if (auto *popup = qobject_cast<TagsDeletePopup *>(AppModel::getInstance().topPopup())) {
        // Chips are found by name, so their order does not matter. A name missing from the list is
        // passed over silently, and the picture then shows fewer chosen tags.
        for (ClueTagListRenderer *chip : popup->rList()->chips())
            if (chip->tagName() == QLatin1String("garden")
                || chip->tagName() == QLatin1String("travel"))
                chip->tap();
    }
}

// An empty mode gives the yes/no form and "PROMPT" the consent form. The mode is set before the
// pop-up opens, the message text after.
void showQuestion(Stage &s, const QString &mode, const QString &text)
{
    auto *popup = new TakeMorePopup;
    popup->btnType = mode;
    popup->open(s.screens()->activeScreen(), true);
    popup->labMessage()->setText(text);
}

// This object is built before main runs, but the lambda is only stored then. allShots calls it
// later, once the QApplication exists, so no widget is made too early.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "tags", Qt::Vertical, [](Stage &s) { showTags(s); } },
        { "tags-landscape", Qt::Horizontal, [](Stage &s) { showTags(s); } },
        { "tags-quick-text", Qt::Vertical,
            [](Stage &s) { showTags(s, false, withQuickTextMonth()); } },
        { "tags-quick-text-landscape", Qt::Horizontal,
            [](Stage &s) { showTags(s, false, withQuickTextMonth()); } },
        { "tags-coach", Qt::Vertical, [](Stage &s) { showTags(s, true); } },
        { "tags-coach-landscape", Qt::Horizontal, [](Stage &s) { showTags(s, true); } },
        { "tags-delete", Qt::Vertical, showDeletion },
        { "tags-delete-landscape", Qt::Horizontal, showDeletion },
        { "question-yes-no", Qt::Vertical,
            [](Stage &s) {
                showQuestion(s, QString(), QStringLiteral("Clear full conversation..?"));
            } },
        { "question-prompt", Qt::Vertical,
            [](Stage &s) {
                showQuestion(s, QStringLiteral("PROMPT"),
                    QStringLiteral("Tovra listens while you speak and sends what it hears to "
                                   "the device's speech service. Start listening?"));
            } },
    };
} };

} // namespace
