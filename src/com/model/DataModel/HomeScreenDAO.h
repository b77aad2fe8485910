#pragma once

#include <QLatin1StringView>
#include <QString>

// The queries behind the home screen's sections, its unread badges, the items
// of the current place and the stop-word list.
//
// Nothing returns a value: answers are OptionDataClass broadcasts on
// "Tovra_Event" with an empty Action and Mode = the query's name. A failing
// statement broadcasts "ON_ERROR" with the database's text and ends what it
// belonged to. Location ids and names only ever reach SQL as bound values.
//
// The chain (getRecentNotes) runs notes, events and reminders, to-do lists
// (their items one list after the other), clues, and for a signed-in user the
// two counts; each step is issued from the result of the one before. Each
// chain keeps its own state, so it outlives the object and two chains on one
// object do not mix their to-do lists.
class HomeScreenDAO
{
public:
    static constexpr QLatin1StringView GET_RECENT_NOTES { "GET_RECENT_NOTES" };
    static constexpr QLatin1StringView GET_NEXT_WEEK_EVENTS_REMINDERS {
        "GET_NEXT_WEEK_EVENTS_REMINDERS"
    };
    static constexpr QLatin1StringView GET_RECENT_TODO { "GET_RECENT_TODO" };
    static constexpr QLatin1StringView GET_RECENT_RECOMMENDATIONS { "GET_RECENT_RECOMMENDATIONS" };
    static constexpr QLatin1StringView CHAT_MSG_COUNT { "CHAT_MSG_COUNT" };
    static constexpr QLatin1StringView SHARED_NOTE_COUNT { "SHARED_NOTE_COUNT" };
    static constexpr QLatin1StringView GET_CURRENT_LOCATION_EVENTS_REMINDERS {
        "GET_CURRENT_LOCATION_EVENTS_REMINDERS"
    };
    static constexpr QLatin1StringView NO_ALERT_DATABASE { "the alert database is not open" };

    static constexpr int kRecentNotes = 4;
    static constexpr int kRecentEventsReminders = 4;
    static constexpr int kRecentTodos = 2;
    static constexpr int kRecentClues = 2;
    static constexpr int kLocationItems = 4;

    // Unread group messages that getChatMsgCount adds to its count; a chain
    // takes the value it has when getRecentNotes is called.
    int grpMsgCount = 0;

    // Starts the chain.
    void getRecentNotes();
    // Later steps, each going on with the rest of the chain from there. The
    // to-do step reads the items of its lists itself, one list at a time.
    void getRecentEventReminder();
    void getRecentTodo();
    void getRecentRecommendations();
    // The two counts on the blocking alert connection: "CHAT_MSG_COUNT"
    // ({ChatMsgCount}: unread received rows plus grpMsgCount) then
    // "SHARED_NOTE_COUNT" ({SharedNotesCount}), both broadcast before this
    // returns. Does not look at the sign-in; the chain does.
    void getChatMsgCount();

    // Up to 4 live events and reminders bound to either place, newest change
    // first. An empty id matches nothing.
    void getCurrentLocationItems(const QString &locationId, const QString &secondLocationId = {});
    // The same for items whose SelectedWeekDays is exactly the name.
    void getCurrentLocationItemsByName(const QString &locationName);

    // Replaces AppModel.acStopWords by the rows of Stopwords. A call while a
    // load runs (from any object) does nothing: the running load brings the
    // whole list.
    void loadStopWords();
    // Whether a stop-word load is under way.
    static bool isLoadingStopWords();
};
