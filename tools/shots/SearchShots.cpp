// The search screen with month groups of mixed finds, its colour and scope
// pop-ups, the advice over more than a hundred finds, and its first-use
// hints.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/popups/search/SearchColorPopup.h"
#include "com/components/popups/search/SearchOptionsPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/views/SearchResultsView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDateTime>
#include <QVariantMap>

namespace {

// Builds the search pictures by opening the real SearchView and then broadcasting made-up rows in
// place of the answer its own search gives. The common path is searchScreen(): seed, read the
// scopes, push the screen, settle, broadcast. The screen has to exist to hear the event, and its
// own answer has to be in first, or it could arrive late and replace the sample rows. The pop-up
// shots lay a pop-up over that result, while hints() stops before the broadcast. Coach and scope
// flags sit in the shared AppModel, so they are set before the screen is pushed.
QDateTime at(int month, int day)
{
    return QDateTime(QDate(2025, month, day), QTime(9, 30));
}

// One row or more of each kind, told apart by AttachmentType, with different id and title keys per
// kind. CreatedDateTime runs from newest to oldest, 18 June down to 2 April, which gives three
// months to group. The event starts on 21 June but was created on the 12th, so the two dates can
// be told apart.
QVariantList finds()
{
    QVariantList rows;
    rows << QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", "N1" },
        { "NoteTitle", "Tea tasting notes" }, { "ColorCode", 16775884 },
        { "CreatedDateTime", at(6, 18) }, { "LastModifiedDateTime", at(6, 18) } };
    rows << QVariantMap { { "AttachmentType", "Event" }, { "EventReminderType", "Event" },
        { "UEventReminderID", "E1" }, { "EventReminderTitle", "Tea with Mara" },
        { "StartDate", at(6, 21) }, { "CreatedDateTime", at(6, 12) } };
    rows << QVariantMap { { "AttachmentType", "Weblink" }, { "UNoteAttachmentID", "W1" },
        { "AttachmentTitle", "Tea shop" }, { "OriginalFileName", "https://example.org/tea" },
        { "FileName", "Tea shop" }, { "UNoteID", "N1" }, { "CreatedDateTime", at(6, 3) } };
    rows << QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", "N2" },
        { "NoteTitle", "Green tea recipes" }, { "ColorCode", 11008460 },
        { "CreatedDateTime", at(5, 27) }, { "LastModifiedDateTime", at(5, 27) } };
    QVariantList items;
    for (const char *item : { "Sencha", "Honey", "Lemons" })
        items << QVariantMap { { "ItemTitle", item }, { "Status", false } };
    rows << QVariantMap { { "AttachmentType", "TODO" }, { "UTodoID", "T1" },
        { "TodoTitle", "Tea shopping" }, { "TodoItems", items }, { "StartDate", at(5, 20) },
        { "CreatedDateTime", at(5, 20) } };
    rows << QVariantMap { { "AttachmentType", "QuickNote" }, { "UNoteAttachmentID", "Q1" },
        { "AttachmentTitle", "Steep tea three minutes, no longer." },
        { "CreatedDateTime", at(4, 2) } };
    return rows;
}

// The toast is cleared after the answers are in, so that one raised by an answer goes too.
void settle(Stage &s)
{
    settleAnswers();
    s.showToast(QString());
}

// The notes the screen's own search finds, before the rows of the picture
// stand in for its answer; none for a search that finds nothing.
void teaNotes(SqliteConnection &db)
{
    for (const auto &[id, title] :
        { std::pair { "N1", "Tea tasting notes" }, std::pair { "N2", "Green tea recipes" } })
        db.run("INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime, "
               "isDeleted) VALUES (?, ?, '2025-06-18 09:30:00', '2025-06-18 09:30:00', 0)",
            { QString::fromLatin1(id), QString::fromLatin1(title) });
}

// What is searched, read at start as the app reads it.
void searchScopes()
{
    NewSearchDAO().getSearchConfig();
    settleAnswers();
}

void searchScreen(Stage &s, const QVariantList &rows)
{
    // An empty list skips the seeding, so the screen's own search for "tea" has no sample notes to
    // find either. The object lasts for this statement alone and is gone before the screen opens.
    if (!rows.isEmpty())
        const ShotDatabase seeded(teaNotes);
    searchScopes();
    SearchResultsView::registerWithUi();
    AppModel::getInstance().coachSearch = true;
    OptionDataClass data;
    data.Type = QStringLiteral("tea");
    s.screens()->pushScreen(UiRegistry::screen("SearchView"), QVariant::fromValue(data));
    settle(s);
    OptionDataClass answer;
    answer.Action = QString(SearchResultsView::SHOW_SEARCH_RESULTS);
    // The answer carries the same word as the search pushed above.
    answer.Mode = QStringLiteral("tea");
    answer.resultArr = rows;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
}

void colourPopup(Stage &s)
{
    searchScreen(s, finds());
    auto *popup = new SearchColorPopup;
    popup->open(s.screens()->activeScreen(), true);
    // The pop-up's own answers are let in before the sample counts go out. They travel as a
    // TIME_EVENT, unlike the result rows, and are fixed numbers that do not add up from finds().
    settle(s);
    OptionDataClass counts;
    counts.Action = QString(SearchColorPopup::SET_COLOR_COUNT);
    counts.Mode = QStringLiteral("SEARCH_COLOR");
    counts.resultArr = { QVariantMap { { "color", 14079702 }, { "count", 12 } },
        QVariantMap { { "color", 16775884 }, { "count", 3 } },
        QVariantMap { { "color", 11008460 }, { "count", 5 } },
        QVariantMap { { "color", 16413569 }, { "count", 1 } } };
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, counts);
    popup->toggle(2);
}

void scopePopup(Stage &s)
{
    AppModel &model = AppModel::getInstance();
    // Set before searchScreen(), which reads the search configuration and builds the screen after
    // this point.
    model.srchNote = model.srchNotebook = model.srchEvent = model.srchTodo = true;
    searchScreen(s, finds());
    auto *popup = new SearchOptionsPopup;
    popup->open(s.screens()->activeScreen(), true);
    settle(s);
}

void advice(Stage &s)
{
    QVariantList rows;
    // 130 rows clear the limit of a hundred with room to spare. Each is a day older than the last,
    // from 1 June for N0 back to 23 January for N129, so they also spread over six months.
    for (int i = 0; i < 130; ++i)
        rows << QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", QString("N%1").arg(i) },
            { "NoteTitle", QString("Tea note %1").arg(i) },
            { "CreatedDateTime", at(6, 1).addDays(-i) } };
    searchScreen(s, rows);
}

// The first search: a word of the sample notes.
void hints(Stage &s)
{
    searchScopes();
    SearchResultsView::registerWithUi();
    // The opposite of searchScreen(): false means the hints have not been seen yet, so the screen
    // shows them.
    AppModel::getInstance().coachSearch = false;
    OptionDataClass data;
    data.Type = QStringLiteral("trip");
    s.screens()->pushScreen(UiRegistry::screen("SearchView"), QVariant::fromValue(data));
    settle(s);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "search-results", Qt::Vertical, [](Stage &s) { searchScreen(s, finds()); } },
        { "search-results-landscape", Qt::Horizontal, [](Stage &s) { searchScreen(s, finds()); } },
        { "search-none", Qt::Vertical, [](Stage &s) { searchScreen(s, {}); },
            { "No results found" } },
        { "search-colour-popup", Qt::Vertical, colourPopup },
        { "search-scope-popup", Qt::Vertical, scopePopup },
        { "search-advice", Qt::Vertical, advice },
        { "search-coach", Qt::Vertical, hints },
        { "search-coach-landscape", Qt::Horizontal, hints },
    };
} };

} // namespace
