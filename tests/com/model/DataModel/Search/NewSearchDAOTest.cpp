/*
 * Drives NewSearchDAO on real SQLite files through its whole range: loading and saving the search
 * options, keyword search over the chosen kinds of item, and search and counts by note colour. A
 * test inserts rows with the helpers, sets the scope flags on the shared AppModel and calls
 * search(), which lets all pending work finish and returns the rows of the one answer; keys()
 * reduces them to short strings for comparison. Errors and time events arrive through listeners
 * added in SetUp(). Two derived fixtures record the statements SQLite runs, and their watch must
 * start before the connections open.
 */
#include "com/model/DataModel/Search/NewSearchDAO.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "support/MainDbFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <mutex>
#include <sqlite3.h>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-15T10:20:30Z", Qt::ISODate);

using Flag = bool AppModel::*;

// The flags and the e-mail address live in the AppModel singleton and outlast a test. This class
// puts back the address but not the flags, so a test sets the flags itself before it searches.
class NewSearchDAOTest : public MainDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    // Fixes the time and the zone for the test. Berlin is two hours ahead of UTC on the June days
    // the rows use, so a stored 10:00 has to come out as 12:00 on any machine; a forgotten
    // conversion shows as a wrong hour.
    ScopedClock clock { kNow, "Europe/Berlin" };
    QStringList errors; // texts of "ON_ERROR"
    QList<Answer> timeEvents;
    QString savedEmail;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // An empty address counts as signed out, and then a search leaves the contacts out. Tests
        // that want contacts set an address themselves.
        savedEmail = model.gcmRegisteredEmailID;
        model.gcmRegisteredEmailID.clear();
        auto &bus = TovraEvent::getInstance();
        // An error without the expected payload is kept as "?", so it still counts where a test
        // checks for exactly one error.
        bus.addEventListener(TovraEvent::ON_ERROR, &listener, [this](const TovraAbstractEvent &e) {
            const auto *d = e.dataAs<ErrorDataClass>();
            errors << (d ? d->strErrorMsg : QStringLiteral("?"));
        });
        // Only events that carry option data are kept; others of this type are passed over.
        bus.addEventListener(
            TovraEvent::TIME_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *d = e.dataAs<OptionDataClass>())
                    timeEvents.append({ e.type(), *d });
            });
    }

    void TearDown() override
    {
        model.gcmRegisteredEmailID = savedEmail;
        MainDbFixture::TearDown();
    }

    // The fifteen flags, in the order of the SearchConfig columns.
    QList<bool> flags() const
    {
        // The position is what counts: index 0 is srchAll, 3 srchContext, 4 srchTag and 14
        // srchWeblink, as EachColumnReachesItsOwnFlag expects. A flag added here belongs in
        // allFlags() too, or setAllFlags() would leave it as an earlier test had it.
        return { model.srchAll, model.srchNotebook, model.srchNote, model.srchContext,
            model.srchTag, model.srchQuickText, model.srchEvent, model.srchReminder, model.srchTodo,
            model.srchRecommendation, model.srchFile, model.srchPicture, model.srchAudio,
            model.srchVideo, model.srchWeblink };
    }
    // Member pointers instead of values, so that a table of cases can name the flags it wants and
    // switch each one with model.*f.
    static QList<Flag> allFlags()
    {
        return { &AppModel::srchAll, &AppModel::srchNotebook, &AppModel::srchNote,
            &AppModel::srchContext, &AppModel::srchTag, &AppModel::srchQuickText,
            &AppModel::srchEvent, &AppModel::srchReminder, &AppModel::srchTodo,
            &AppModel::srchRecommendation, &AppModel::srchFile, &AppModel::srchPicture,
            &AppModel::srchAudio, &AppModel::srchVideo, &AppModel::srchWeblink };
    }
    void setAllFlags(bool value)
    {
        for (Flag f : allFlags())
            model.*f = value;
    }
    // The flags change only once the read has answered, so the helper settles before a test looks
    // at them.
    void load()
    {
        NewSearchDAO().getSearchConfig();
        settle();
    }

    // The copied seed database has content of its own, which would mix with a test's rows.
    // Notebook is not emptied: links to books "1" and "2" rely on rows already there. The table
    // name is put into the text because SQL cannot bind a name as a parameter.
    void clearItems()
    {
        for (const char *table : { "Notes", "NotebookXReference", "NoteAttachment", "EventReminder",
                 "Todo", "ToDoItems", "NoteRecommendation" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    }

    // Opens a connection for this one statement, so none of these calls keeps the alert file open
    // for the tests that lock or replace it. The file has to exist with its tables, so
    // createAlertDatabase() comes first.
    void alertExec(const QString &sql, const QVariantList &params = {})
    {
        SqliteConnection alert;
        ASSERT_TRUE(alert.open(DatabaseConnectionManager::alertDatabasePath()));
        ASSERT_TRUE(alert.run(sql, params)) << alert.errorText().toStdString();
    }

    // One stamp serves as both creation and change date. It is stored as text in UTC, without a
    // zone mark.
    void note(const QString &id, const QString &title, int color = 14079702, int deleted = 0,
        const QString &stamp = QStringLiteral("2024-06-01 10:00:00.000"))
    {
        exec("INSERT INTO Notes (UNoteID, NoteTitle, ColorCode, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, ?, ?, ?, ?, ?)",
            { id, title, color, stamp, stamp, deleted });
    }
    void link(const QString &id, const QString &bookId, const QString &noteId, int deleted = 0)
    {
        exec("INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, "
             "LastModifiedDateTime, isDeleted) VALUES (?, ?, ?, '2024-06-01 10:00:00.000', ?)",
            { id, bookId, noteId, deleted });
    }
    void attachment(const QString &id, const QString &noteId, const QString &type,
        const QString &title, const QString &original, const QString &file, int deleted = 0,
        const QString &modified = QStringLiteral("2024-06-01 10:00:00.000"))
    {
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, OriginalFileName, FileName, CreatedDateTime, LastModifiedDateTime, "
             "isDeleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            { id, noteId, type, title, original, file, modified, modified, deleted });
    }
    void eventReminder(
        const QString &id, const QString &type, const QString &title, int deleted = 0)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
             "EventReminderTitle, StartDate, CreatedDateTime, LastModifiedDateTime, isDeleted) "
             "VALUES (?, 'N1', ?, ?, '2024-06-02 09:00:00.000', '2024-06-01 10:00:00.000', "
             "'2024-06-01 10:00:00.000', ?)",
            { id, type, title, deleted });
    }
    void todo(const QString &id, const QString &title, int deleted = 0)
    {
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'N1', ?, '2024-06-01 10:00:00.000', "
             "'2024-06-01 10:00:00.000', ?)",
            { id, title, deleted });
    }
    // The type number comes out of a search as a word: RowsCarryTheirComputedColumns expects 11 to
    // read "Grocery" and 1 to read "Other". The done mark goes into Status.
    void todoItem(const QString &id, const QString &listId, const QString &title, int type,
        int done, int deleted = 0)
    {
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isDeleted) VALUES (?, ?, ?, ?, ?, "
             "'2024-06-01 10:00:00.000', '2024-06-01 10:00:00.000', ?)",
            { id, listId, title, type, done, deleted });
    }
    // The change date is a parameter because the order of clues is tested: R2 of June is expected
    // ahead of R1 of January, although R1 is written first.
    void clue(const QString &id, const QString &title, const QString &description,
        const QString &modified, int deleted = 0)
    {
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, "
             "Title, Description, LastModifiedDateTime, isDeleted) VALUES (?, 'N1', 'Web', ?, ?, "
             "?, ?)",
            { id, title, description, modified, deleted });
    }
    // The date is a QVariant so that a NULL or a text that is no date can be stored as well.
    // Contacts written here all share the ID '1', which is why keys() tells them apart by name.
    void contact(const QString &name, const QString &email, const QVariant &addedOn)
    {
        alertExec("INSERT INTO PhoneBook (ID, Name, Email, EmailType, AddedOn, isuser) "
                  "VALUES ('1', ?, ?, 'home', ?, 0)",
            { name, email, addedOn });
    }
    // A buddy is matched to a phone book contact by address. Status 1 makes the contact's isFriend
    // "YES"; the row with Status 2 leaves it at "NO".
    void buddy(const QString &email, int status)
    {
        alertExec("INSERT INTO TOVRAContacts (EmailID, Name, Status) VALUES (?, 'Buddy', ?)",
            { email, status });
    }

    // Every kind of item holding "zeta" somewhere it is searched, in an
    // order whose table order differs from the kinds' order, plus rows that
    // must never be found.
    void seedEveryKind()
    {
        // The alert file comes first because contact() and buddy() write to it, and the seed's own
        // items go before the new rows come in.
        createAlertDatabase();
        clearItems();
        note("N1", "Zeta note");
        link("X1", "1", "N1");
        // The word sits in a different column from row to row: in the title for A1, A2, A3 and A6,
        // in the original file name for A4 and in FileName for A5. Its letter case varies too. A7
        // would match but is deleted.
        attachment("A1", "N1", "PICTURE", "zeta pic", "p.jpg", "p.jpg");
        attachment("A2", "N1", "VOICE", "Zeta voice", "v.m4a", "v.m4a");
        attachment("A3", "N1", "QuickNote", "a zeta text", "", "");
        attachment("A4", "N1", "FILE", "report", "ZETA.pdf", "f1.pdf");
        attachment(
            "A5", "N1", "Weblink", "https://example.org", "https://example.org", "ZeTa link");
        attachment("A6", "N1", "VIDEO", "zeta film", "m.mp4", "m.mp4");
        attachment("A7", "N1", "PICTURE", "zeta gone", "g.jpg", "g.jpg", 1);
        // The reminder is written before the event, so reading the table once gives E1, E2, while
        // asking kind by kind gives E2, E1. The expected orders below tell the two ways apart.
        eventReminder("E1", "Reminder", "zeta call");
        eventReminder("E2", "Event", "zeta party");
        eventReminder("E3", "Event", "zeta gone", 1);
        exec("INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime, LastModifiedDateTime, "
             "isDeleted) VALUES ('B3', 'Zeta book', '2024-06-01 10:00:00.000', "
             "'2024-06-01 10:00:00.000', 0), ('B4', 'zeta binned', '2024-06-01 10:00:00.000', "
             "'2024-06-01 10:00:00.000', 1)");
        // T1 matches by its title and brings its two live items along. T2 matches without having
        // items and must still be found.
        todo("T1", "zeta list");
        todoItem("I1", "T1", "milk", 11, 1);
        todoItem("I2", "T1", "bread", 1, 0);
        todoItem("I3", "T1", "zeta gone", 1, 0, 1);
        todo("T2", "zeta empty");
        todo("T3", "zeta gone", 1);
        todo("T4", "groceries"); // an item's text is not searched
        todoItem("I4", "T4", "zeta item", 1, 0);
        clue("R1", "zeta old", "", "2024-01-01 10:00:00.000");
        clue("R2", "A page", "about zeta", "2024-06-01 10:00:00.000");
        clue("R3", "zeta gone", "", "2024-07-01 10:00:00.000", 1);
        // The second and third contacts match by name but are in no expected result: one has no
        // date, the other a text that cannot be read as a date. Friend is found by its address
        // alone.
        contact("Zeta Person", "p1@example.org", "2024-06-01 10:00:00");
        contact("zeta nodate", "p2@example.org", QVariant());
        contact("zeta baddate", "p3@example.org", "soon");
        contact("Friend", "ZETA@example.org", "2024-06-01 11:00:00");
        buddy("ZETA@example.org", 1);
        buddy("p1@example.org", 2);
    }

    // One key per row: its kind and id (a contact's name).
    static QStringList keys(const QVariantList &rows)
    {
        // The attachment kinds are not listed and fall back to the attachment id, so a picture row
        // reads "PICTURE:A1". Events and reminders share a table and therefore an id column.
        static const QMap<QString, QString> idColumn {
            { "Contacts", "Name" },
            { "Note", "UNoteID" },
            { "Notebook", "UBookID" },
            { "TODO", "UTodoID" },
            { "RECOMMENDATION", "URecommendationID" },
            { "Event", "UEventReminderID" },
            { "Reminder", "UEventReminderID" },
        };
        QStringList out;
        for (const QVariant &r : rows) {
            const QVariantMap row = r.toMap();
            const QString type = row["AttachmentType"].toString();
            out << type + ":"
                    + row[idColumn.value(type, QStringLiteral("UNoteAttachmentID"))].toString();
        }
        return out;
    }

    // The one keyword answer of a search, after every chain has run out.
    std::optional<QVariantList> search(const QString &text)
    {
        // Drops answers to earlier searches, which may have been for the same word and would break
        // the check for a single answer.
        answers.clear();
        NewSearchDAO().getSearchResult(text);
        settle();
        const auto found = answersFor(text, NewSearchDAO::SHOW_SEARCH_RESULTS);
        EXPECT_LE(found.size(), 1) << "a search answers once";
        // No answer and an answer without rows are different results: the first gives nullopt, the
        // second an empty list. Callers test for a value first and then compare the rows.
        if (found.isEmpty())
            return std::nullopt;
        return found.first().data.resultArr;
    }

    // A missing key records a failure and returns an empty map, so the checks that follow fail one
    // by one and the test does not stop.
    static QVariantMap rowOf(const QVariantList &rows, const QString &key)
    {
        for (const QVariant &r : rows)
            if (keys({ r }).first() == key)
                return r.toMap();
        ADD_FAILURE() << "no row " << key.toStdString();
        return {};
    }
};

TEST_F(NewSearchDAOTest, SeedRowTurnsEveryScopeOn)
{
    load();
    EXPECT_EQ(flags(), QList<bool>(15, true));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(NewSearchDAOTest, EachColumnReachesItsOwnFlag)
{
    // Off, NULL and a second row: only the first row counts, NULL is off.
    exec("UPDATE SearchConfig SET SearchContext = 0, SearchTag = NULL, SearchWeblink = 0, "
         "SearchAll = 0");
    exec("INSERT INTO SearchConfig (UserID) VALUES (2)");
    // All flags start on, so one that is off afterwards was switched off by the row just loaded.
    setAllFlags(true);
    load();
    QList<bool> expected(15, true);
    expected[0] = false; // SearchAll
    expected[3] = false; // SearchContext
    expected[4] = false; // SearchTag
    expected[14] = false; // SearchWeblink
    EXPECT_EQ(flags(), expected);
}

TEST_F(NewSearchDAOTest, NoRowLeavesTheFlagsAndAFailureToasts)
{
    exec("DELETE FROM SearchConfig");
    setAllFlags(false);
    // One flag on and the rest off: a load that fell back to all on or all off would change one of
    // the two flags checked below.
    model.srchNote = true;
    load();
    EXPECT_TRUE(model.srchNote);
    EXPECT_FALSE(model.srchAll);
    EXPECT_TRUE(toasts().isEmpty());

    // An unreadable table leaves the flags alone just as a missing row does, but is reported. The
    // toast is a fixed opening followed by SQLite's own message.
    breakTable("SearchConfig");
    load();
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first(), "New Search DAO Error...no such table: SearchConfig");
    EXPECT_TRUE(model.srchNote);
}

// Which scopes start, how many statements they take on the main database,
// and the order the rows come in.
TEST_F(NewSearchDAOTest, ScopesStartByTheFlagsAndDeliverInOrder)
{
    seedEveryKind();
    const QStringList contacts { "Contacts:Zeta Person", "Contacts:Friend" };
    // The order in which seedEveryKind() writes them, expected when one statement reads all
    // attachment kinds. The list after it is the order when each kind is read by a statement of
    // its own.
    const QStringList attachmentsInTable { "PICTURE:A1", "VOICE:A2", "QuickNote:A3", "FILE:A4",
        "Weblink:A5", "VIDEO:A6" };
    const QStringList attachmentsByKind { "VOICE:A2", "FILE:A4", "PICTURE:A1", "VIDEO:A6",
        "Weblink:A5", "QuickNote:A3" };
    const QStringList rest { "Note:N1", "Notebook:B3", "RECOMMENDATION:R2", "RECOMMENDATION:R1",
        "TODO:T1", "TODO:T2" };
    struct Case
    {
        const char *name;
        QList<Flag> on; // every other flag off
        bool signedIn;
        std::optional<QStringList> rows; // nullopt: never answered
        int statements; // on the main database, to-do items included (one for all lists)
    };
    // With srchAll on, kinds whose own flag is off are found too: the third case has video and
    // reminders off and still expects both. Only the way of reading changes. With every flag on,
    // attachments take one statement and events with reminders another; notes, notebooks, clues,
    // lists and list items add five, so 1 + 1 + 5 = 7. In the third case six attachment kinds and
    // two event kinds are read one by one: 6 + 2 + 5 = 13.
    const QList<Case> cases {
        { "everything", allFlags(), true,
            contacts + attachmentsInTable + QStringList { "Reminder:E1", "Event:E2" } + rest, 7 },
        { "everything signed out", allFlags(), false,
            attachmentsInTable + QStringList { "Reminder:E1", "Event:E2" } + rest, 7 },
        { "all, but one kind and reminders off",
            { &AppModel::srchAll, &AppModel::srchAudio, &AppModel::srchFile, &AppModel::srchPicture,
                &AppModel::srchWeblink, &AppModel::srchQuickText, &AppModel::srchEvent,
                &AppModel::srchNote, &AppModel::srchNotebook, &AppModel::srchTodo,
                &AppModel::srchRecommendation },
            false, attachmentsByKind + QStringList { "Event:E2", "Reminder:E1" } + rest, 13 },
        { "two kinds", { &AppModel::srchPicture, &AppModel::srchQuickText }, true,
            QStringList { "PICTURE:A1", "QuickNote:A3" }, 2 },
        { "events only", { &AppModel::srchEvent }, true, QStringList { "Event:E2" }, 1 },
        { "events and reminders", { &AppModel::srchEvent, &AppModel::srchReminder }, true,
            QStringList { "Reminder:E1", "Event:E2" }, 1 },
        { "contacts only", { &AppModel::srchContext }, true, contacts, 0 },
        // Contacts answer before the notes have started: still one answer.
        { "contacts and notes", { &AppModel::srchContext, &AppModel::srchNote }, true,
            contacts + QStringList { "Note:N1" }, 1 },
        { "contacts only, signed out", { &AppModel::srchContext }, false, std::nullopt, 0 },
        { "to-do lists", { &AppModel::srchTodo }, false, QStringList { "TODO:T1", "TODO:T2" }, 2 },
        { "notebooks and clues", { &AppModel::srchNotebook, &AppModel::srchRecommendation }, false,
            QStringList { "Notebook:B3", "RECOMMENDATION:R2", "RECOMMENDATION:R1" }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setAllFlags(false);
        for (Flag f : c.on)
            model.*f = true;
        model.gcmRegisteredEmailID = c.signedIn ? QStringLiteral("me@example.org") : QString();
        // The counter is a running total, so only the difference belongs to this search. Reading
        // contacts does not add to it: "everything" costs 7 signed in or out, and contacts alone
        // cost 0.
        const quint64 before = DataAccess::statementsIssued();
        const auto rows = search(QStringLiteral("zeta"));
        EXPECT_EQ(int(DataAccess::statementsIssued() - before), c.statements);
        // Stops here on a mismatch, so the expected rows are only dereferenced below when the case
        // has some.
        ASSERT_EQ(rows.has_value(), c.rows.has_value());
        if (rows) {
            EXPECT_EQ(keys(*rows), *c.rows);
        }
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// A word found in many lists costs the same two statements as one found in
// none: the lists, then the items of them all. Each list still gets its own
// live items in their table order, lists in theirs.
TEST_F(NewSearchDAOTest, ListItemsComeInOneStatementWhateverTheListsFound)
{
    clearItems();
    setAllFlags(false);
    model.srchTodo = true;
    const quint64 none = DataAccess::statementsIssued();
    ASSERT_TRUE(search(QStringLiteral("zeta")));
    EXPECT_EQ(int(DataAccess::statementsIssued() - none), 2);

    QStringList expected;
    // T12 is written first and T1 last, so table order is the reverse of the numbers. A list gets
    // list % 3 + 1 items: for T11 that is 11 % 3 = 2, hence i2, i1 and i0, written in that order.
    for (int list = 12; list > 0; --list) {
        const QString id = QStringLiteral("T%1").arg(list);
        todo(id, QStringLiteral("zeta %1").arg(list));
        expected << QStringLiteral("TODO:") + id;
        // Items of later lists are written first, and out of their order.
        for (int item = list % 3; item >= 0; --item)
            todoItem(QStringLiteral("%1-%2").arg(id).arg(item), id, QStringLiteral("i%1").arg(item),
                1, 0);
    }
    // T5 has 5 % 3 + 1 = 3 live items. If this deleted one were delivered, the size check below
    // would see four.
    todoItem("T5-gone", "T5", "gone", 1, 0, 1);
    const quint64 before = DataAccess::statementsIssued();
    const auto rows = search(QStringLiteral("zeta"));
    EXPECT_EQ(int(DataAccess::statementsIssued() - before), 2);
    ASSERT_TRUE(rows);
    EXPECT_EQ(keys(*rows), expected);
    for (const QVariant &r : *rows) {
        const QVariantMap list = r.toMap();
        const QString id = list["UTodoID"].toString();
        SCOPED_TRACE(id.toStdString());
        // Works out from the id what the loop above wrote: "T11" gives 11 and so three items. They
        // were written in falling order, so position 0 must hold i2 and position 2 must hold i0.
        const int count = id.mid(1).toInt() % 3 + 1;
        const QVariantList items = list["TodoItems"].toList();
        ASSERT_EQ(items.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(items[i].toMap()["UTodoID"], id);
            EXPECT_EQ(items[i].toMap()["ItemTitle"], QStringLiteral("i%1").arg(count - 1 - i));
        }
    }
}

// The items are looked up by the ids of the lists found: ids with quotes,
// backslashes, control and non-Latin characters, SQL, none at all, or one
// the start of another, each bring exactly their own list's items; a deleted
// list's and a missing list's stay out.
TEST_F(NewSearchDAOTest, EveryListIdBringsOnlyItsOwnItems)
{
    clearItems();
    setAllFlags(false);
    model.srchTodo = true;
    // The ids are chosen to upset a lookup that builds SQL or a list of ids from text. T1 and T10
    // are there because one begins with the other.
    const QStringList ids { QStringLiteral("T\"1"), QStringLiteral("T\\2"),
        QStringLiteral("T\x01\n3"), QStringLiteral("Tüß✓"), QStringLiteral("T1"),
        QStringLiteral("T10"), QStringLiteral("T'); DROP TABLE Todo; --"), QStringLiteral("") };
    // An item's title is its list's index and its own number, so an item under the wrong list
    // shows at once. T1 has index 4 and gets 4 % 3 + 1 = 2 items, "4/0" and "4/1"; T10 has index 5
    // and gets three.
    for (int i = 0; i < ids.size(); ++i) {
        todo(ids[i], QStringLiteral("zeta %1").arg(i));
        for (int k = 0; k <= i % 3; ++k)
            todoItem(QStringLiteral("I%1-%2").arg(i).arg(k), ids[i],
                QStringLiteral("%1/%2").arg(i).arg(k), 1, 0);
    }
    // Neither item below may appear. T-binned has the word in its title but is deleted, and T100
    // is never written as a list, though its id begins like T1 and T10.
    todo(QStringLiteral("T-binned"), QStringLiteral("zeta binned"), 1);
    todoItem("I-binned", "T-binned", "binned", 1, 0);
    todoItem("I-stray", "T100", "stray", 1, 0);
    const auto rows = search(QStringLiteral("zeta"));
    ASSERT_TRUE(rows);
    // The lists are expected in the order they were written, so row i is compared with ids[i]. A
    // size mismatch ends the test before rows->at(i) could go out of range.
    ASSERT_EQ(rows->size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap list = rows->at(i).toMap();
        EXPECT_EQ(list["UTodoID"].toString(), ids[i]);
        QStringList titles;
        for (const QVariant &item : list["TodoItems"].toList())
            titles << item.toMap()["ItemTitle"].toString();
        QStringList expected;
        for (int k = 0; k <= i % 3; ++k)
            expected << QStringLiteral("%1/%2").arg(i).arg(k);
        EXPECT_EQ(titles, expected);
    }
}

TEST_F(NewSearchDAOTest, RowsCarryTheirComputedColumns)
{
    seedEveryKind();
    // N1's first link is deleted; its live link names notebook 2.
    exec("DELETE FROM NotebookXReference");
    link("X0", "B3", "N1", 1);
    link("X1", "2", "N1");
    // Dated two days after A3, the other quick note of N1. N1 has to show this text, cut from 70
    // to 59 characters, while both notes count, which makes QNoteCount 2.
    attachment("Q2", "N1", "QuickNote", QString(70, 'q'), "", "", 0, "2024-06-03 10:00:00.000");
    // This film is newer than the picture A1, and N1's PicName is expected to be its file name
    // although PicCount stays at 1: the count covers pictures only, the name does not. P3 is newer
    // still but deleted, so it gives neither name nor count.
    attachment("P2", "N1", "VIDEO", "later film", "", "newest.mp4", 0, "2024-06-04 10:00:00.000");
    attachment("P3", "N1", "PICTURE", "binned", "", "binned.jpg", 1, "2024-06-05 10:00:00.000");
    note("N2", "zeta bare");
    note("N6", "zeta orphan");
    link("X9", "1", "N6", 1);
    // Notebook B3: two live links to live notes, one deleted link, one to a
    // deleted note, one without a note.
    note("N3", "other");
    note("N4", "binned", 14079702, 1);
    // X3 and X5 both link N2, which must count once. Together with N3 that makes the 2 expected in
    // NotebooksNoteCount; the other links to B3 add nothing.
    link("X3", "B3", "N2");
    link("X4", "B3", "N3");
    link("X5", "B3", "N2");
    link("X6", "B3", "N5", 1);
    link("X7", "B3", "N4");
    link("X8", "B3", "");
    setAllFlags(true);
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    const auto rows = search(QStringLiteral("zeta"));
    ASSERT_TRUE(rows);
    // Compared with a QVariant so that a row without the key fails too. The mark is set on the
    // rows themselves; items inside a list keep their own Status, as the milk item shows further
    // down.
    for (const QVariant &r : *rows)
        EXPECT_EQ(r.toMap().value("Status"), QVariant(false)) << keys({ r }).first().toStdString();

    const QVariantMap n1 = rowOf(*rows, "Note:N1");
    EXPECT_EQ(n1["NotebookName"], "Shared Notebook");
    EXPECT_EQ(n1["NotebookID"], "2");
    // Not a count of N1's own: it is the number of live notes in the table, N1, N2, N3 and N6. N4
    // is deleted.
    EXPECT_EQ(n1["NotesCount"].toInt(), 4);
    EXPECT_EQ(n1["PicCount"].toInt(), 1);
    EXPECT_EQ(n1["PicName"], "newest.mp4");
    EXPECT_EQ(n1["QNoteCount"].toInt(), 2);
    EXPECT_EQ(n1["QNoteText"], QString(59, 'q'));
    EXPECT_EQ(n1["AudioCount"].toInt(), 1);
    EXPECT_EQ(n1["VideoCount"].toInt(), 2);
    EXPECT_EQ(n1["FileCount"].toInt(), 1);
    EXPECT_EQ(n1["EventCount"].toInt(), 1);
    EXPECT_EQ(n1["ReminderCount"].toInt(), 1);
    // T1, T2 and T4 are live and hang on N1; T3 is deleted. T4 counts although the search did not
    // find it.
    EXPECT_EQ(n1["TodoCount"].toInt(), 3);
    // Two checks for one date: the wall time proves the move to the clock's zone, and the
    // comparison in UTC proves that the moment stayed the same and the text was not just read as
    // local time.
    const QDateTime created = n1["CreatedDateTime"].toDateTime();
    EXPECT_EQ(created.time(), QTime(12, 0)) << "the stored UTC time in the clock's zone";
    EXPECT_EQ(created.toUTC(), QDateTime(QDate(2024, 6, 1), QTime(10, 0), QTimeZone::utc()));

    const QVariantMap n2 = rowOf(*rows, "Note:N2");
    // A note without attachments has a count of 0 but null for the text and the picture name.
    EXPECT_TRUE(n2["QNoteText"].isNull());
    EXPECT_TRUE(n2["PicName"].isNull());
    EXPECT_EQ(n2["PicCount"].toInt(), 0);
    EXPECT_EQ(n2["NotebookName"], "Zeta book");
    const QVariantMap orphan = rowOf(*rows, "Note:N6");
    EXPECT_TRUE(orphan["NotebookName"].isNull()) << "its only link is marked deleted";
    EXPECT_TRUE(orphan["NotebookID"].isNull());
    EXPECT_EQ(rowOf(*rows, "Notebook:B3")["NotebooksNoteCount"].toInt(), 2);
    EXPECT_EQ(rowOf(*rows, "Notebook:B3")["NotebookCount"].toInt(), 3);

    const QVariantMap person = rowOf(*rows, "Contacts:Zeta Person");
    EXPECT_EQ(person["isFriend"], "NO") << "a buddy row with Status 2";
    EXPECT_EQ(person["Email"], "p1@example.org");
    EXPECT_EQ(person["CreatedDateTime"].toDateTime().time(), QTime(12, 0));
    EXPECT_EQ(rowOf(*rows, "Contacts:Friend")["isFriend"], "YES");

    const QVariantMap list = rowOf(*rows, "TODO:T1");
    const QVariantList items = list["TodoItems"].toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap()["ItemTitle"], "milk");
    EXPECT_EQ(items[0].toMap()["ItemType"], "Grocery");
    EXPECT_EQ(items[0].toMap()["Status"].toInt(), 1) << "an item keeps its done mark";
    // The dates of list items stay the stored text, unlike the row dates, which are converted.
    EXPECT_EQ(items[0].toMap()["CreatedDateTime"], "2024-06-01 10:00:00.000");
    EXPECT_EQ(items[1].toMap()["ItemType"], "Other");
    // A list without items carries the key with an empty list, so a reader of the row does not
    // have to allow for its absence.
    const QVariantMap empty = rowOf(*rows, "TODO:T2");
    EXPECT_TRUE(empty.contains("TodoItems"));
    EXPECT_TRUE(empty["TodoItems"].toList().isEmpty());

    const QVariantMap r2 = rowOf(*rows, "RECOMMENDATION:R2");
    // clue() stores only a change date, so the creation date in the row is made from it. It comes
    // in the clock's zone, at 12:00, while LastModifiedDateTime stays in UTC at 10:00.
    EXPECT_EQ(r2["CreatedDateTime"].toDateTime().time(), QTime(12, 0));
    const QDateTime changed = r2["LastModifiedDateTime"].toDateTime();
    EXPECT_EQ(changed.timeSpec(), Qt::UTC);
    EXPECT_EQ(changed.time(), QTime(10, 0));
    // StartDate also comes through as the stored text and is not moved to the clock's zone.
    EXPECT_EQ(rowOf(*rows, "Event:E2")["StartDate"], "2024-06-02 09:00:00.000");
}

TEST_F(NewSearchDAOTest, PatternKeepsItsWildcardsAndFoldsCase)
{
    clearItems();
    note("N1", "ZETA CAPS");
    note("N2", "zeta small");
    note("N3", "");
    note("N4", "100% sure");
    note("N5", "café");
    note("N6", "a_b");
    setAllFlags(false);
    model.srchNote = true;
    // Wildcards in the word stay in force. "0%s" finds "100% sure" because an s follows somewhere
    // after a 0, and "_" finds each title of at least one character, which leaves out only N3. An
    // empty word finds the empty title alone and not everything.
    const struct
    {
        const char *text;
        QStringList found;
    } cases[] = {
        { "zeta", { "Note:N1", "Note:N2" } },
        { "ZETA", { "Note:N1", "Note:N2" } },
        { "ZeTa c", { "Note:N1" } },
        { "", { "Note:N3" } },
        { "_", { "Note:N1", "Note:N2", "Note:N4", "Note:N5", "Note:N6" } },
        { "0%s", { "Note:N4" } },
        { "a_b", { "Note:N6" } },
        { "caf", { "Note:N5" } },
        { "café", { "Note:N5" } },
        { "'; DROP TABLE Notes; --", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto rows = search(QString::fromUtf8(c.text));
        ASSERT_TRUE(rows);
        EXPECT_EQ(keys(*rows), c.found);
    }
    // Checked after the last word, whose SQL must have been searched for as plain text: all six
    // notes are still there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes").toInt(), 6);
}

TEST_F(NewSearchDAOTest, TextColorSearchAnswersInTheColourSearchsMode)
{
    clearItems();
    note("N1", "ColorSearch plan");
    setAllFlags(false);
    model.srchNote = true;
    // search() looks the answer up under the typed word, so this word too must run as an ordinary
    // title search.
    const auto rows = search(QStringLiteral("ColorSearch"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(keys(*rows), QStringList { "Note:N1" });
}

TEST_F(NewSearchDAOTest, AnswerGoesToTheVoicePopupWhileItListens)
{
    seedEveryKind();
    setAllFlags(false);
    model.srchNote = true;
    QObject popup;
    int heard = 0;
    // The list is in the shared model, so it is emptied before each of the two searches; what it
    // holds afterwards was put there by the search just made.
    model.voiceTagSearchArr.clear();
    model.addEventListener(
        AppModelEvent::VOICE_TAG_SEARCH, &popup, [&](const AppModelEvent &) { ++heard; });
    // While something listens for this event, the rows go into the model and the ordinary answer
    // is left out, so search() returns nullopt here.
    EXPECT_FALSE(search(QStringLiteral("zeta")));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(keys(model.voiceTagSearchArr), QStringList { "Note:N1" });

    // Nothing but the listener changes: once it is gone, the same search answers in the ordinary
    // way and the event is not sent.
    model.removeEventListeners(&popup);
    model.voiceTagSearchArr.clear();
    heard = 0;
    const auto rows = search(QStringLiteral("zeta"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(keys(*rows), QStringList { "Note:N1" });
    EXPECT_EQ(heard, 0);
}

// A failed scope toasts, delivers no rows and ends the search with one
// "ON_ERROR", whichever scope it is.
TEST_F(NewSearchDAOTest, FailedScopeEndsTheSearchWithOneError)
{
    // The last number is how many toasts are due. EventReminder is read by the event scope and
    // again for the counts in the note rows, so breaking it fails two statements and toasts twice,
    // yet the search still reports a single error.
    const struct
    {
        const char *name;
        std::function<void()> breakIt;
        QString toast;
        int statementsFailing;
    } cases[] = {
        { "clues", [this] { breakTable("NoteRecommendation"); },
            "New Search DAO Error...no such table: NoteRecommendation", 1 },
        { "to-do items", [this] { breakTable("ToDoItems"); },
            "New Search DAO Error...no such table: ToDoItems", 1 },
        { "contacts", [this] { alertExec("DROP TABLE TOVRAContacts"); },
            "New Search DAO Error...no such table: TOVRAContacts", 1 },
        { "events and notes", [this] { breakTable("EventReminder"); },
            "New Search DAO Error...no such table: EventReminder", 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs whole tables again, so both files are replaced. The connections go
        // first, since one left open could block the removal or go on using the old file.
        DatabaseConnectionManager::destroyInstance();
        db.close();
        QFile::remove(DatabaseConnectionManager::mainDatabasePath());
        QFile::remove(DatabaseConnectionManager::alertDatabasePath());
        // QFile::copy() does not overwrite, which is why the old file had to be removed before.
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(TOVRA_SEED_DB), DatabaseConnectionManager::mainDatabasePath()));
        // The copy takes over the permissions of the seed file, which may be read-only, and the
        // rows below have to be written.
        QFile::setPermissions(
            DatabaseConnectionManager::mainDatabasePath(), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(db.open(DatabaseConnectionManager::mainDatabasePath()));
        seedEveryKind();
        c.breakIt();
        // Drops what the previous case recorded, so the numbers of toasts and errors checked below
        // belong to this case alone.
        bridge.clearCalls();
        errors.clear();
        setAllFlags(true);
        // Signed in, because otherwise the contact scope would not start and its broken table
        // would go unnoticed.
        model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
        EXPECT_FALSE(search(QStringLiteral("zeta")));
        EXPECT_EQ(toasts(), QStringList(c.statementsFailing, c.toast));
        ASSERT_EQ(errors.size(), 1);
        // The error event carries the bare SQLite message; the toast has the same message behind
        // its fixed opening.
        EXPECT_TRUE(c.toast.endsWith(errors.first()));
    }
}

// The phone book is read away from the UI thread: a lock held on the alert
// file while the search starts costs that thread no wait (and no "locked"
// failure), and once the lock is let go the contact rows still come first.
TEST_F(NewSearchDAOTest, ContactsWaitForALockAwayFromTheUiThread)
{
    seedEveryKind();
    setAllFlags(false);
    model.srchContext = true;
    model.srchNote = true;
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    // Open long before a search, as in the app.
    ASSERT_TRUE(DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection());
    answers.clear();
    {
        SqliteConnection holder;
        ASSERT_TRUE(holder.open(DatabaseConnectionManager::alertDatabasePath()));
        // Outside WAL mode this lock shuts out readers as well as writers, so the contact scope
        // cannot read until the COMMIT.
        ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // Called directly and not through search(), which settles in the same step, while the lock
        // would still be held.
        NewSearchDAO().getSearchResult(QStringLiteral("zeta"));
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_TRUE(answersFor(QStringLiteral("zeta"), NewSearchDAO::SHOW_SEARCH_RESULTS).isEmpty());
        ASSERT_TRUE(holder.exec(QStringLiteral("COMMIT")));
    }
    // Comes after the COMMIT, as the search can only finish once the contacts can be read. The
    // rows must then be in the usual order, although the contacts were held up.
    settle();
    const auto found = answersFor(QStringLiteral("zeta"), NewSearchDAO::SHOW_SEARCH_RESULTS);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(keys(found.first().data.resultArr),
        QStringList({ "Contacts:Zeta Person", "Contacts:Friend", "Note:N1" }));
    EXPECT_TRUE(toasts().isEmpty());
}

// The contact scope reads the alert file through a connection of its own,
// kept between searches: it sees rows added since, and once the file is
// closed and another takes its place, only the new file's rows.
TEST_F(NewSearchDAOTest, ContactsComeFromTheAlertFileOpenNow)
{
    clearItems();
    setAllFlags(false);
    model.srchContext = true;
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    createAlertDatabase();
    auto *manager = DatabaseConnectionManager::getInstance();
    ASSERT_TRUE(manager->openSyncAlertDatabaseConnection());
    contact("Zeta One", "one@example.org", "2024-06-01 10:00:00");
    auto rows = search(QStringLiteral("zeta"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(keys(*rows), QStringList({ "Contacts:Zeta One" }));

    // Written through another connection after the first search, so a kept connection that held on
    // to its earlier view of the file would miss this row.
    contact("Zeta Two", "two@example.org", "2024-06-01 10:00:00");
    rows = search(QStringLiteral("zeta"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(keys(*rows), QStringList({ "Contacts:Zeta One", "Contacts:Zeta Two" }));

    // The manager closes the file before it is removed and opens the new one before the next
    // search. Contacts One and Two went with the old file; finding them again would mean the
    // search still reads through its earlier connection.
    manager->closeAlertDatabaseConnection();
    ASSERT_TRUE(QFile::remove(DatabaseConnectionManager::alertDatabasePath()));
    createAlertDatabase();
    contact("Zeta Three", "three@example.org", "2024-06-01 10:00:00");
    ASSERT_TRUE(manager->openSyncAlertDatabaseConnection());
    rows = search(QStringLiteral("zeta"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(keys(*rows), QStringList({ "Contacts:Zeta Three" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(NewSearchDAOTest, ColourSearchFindsLiveNotesOfTheChosenColours)
{
    clearItems();
    note("N1", "red one", 0xFF0000);
    note("N2", "blue", 0x0000FF);
    note("N3", "red two", 0xFF0000);
    note("N4", "red binned", 0xFF0000, 1);
    note("N5", "green binned", 0x00FF00, 1);
    // The link and the quick note serve the checks at the end, which expect the notebook's name
    // and the note's text on N1.
    link("X1", "1", "N1");
    attachment("Q1", "N1", "QuickNote", "shopping", "", "");
    auto entry = [](int color, bool chosen) {
        return QVariantMap { { "color", color }, { "status", chosen }, { "name", "ignored" } };
    };
    // An entry that is not chosen must not count, like blue in the first case. Rows follow the
    // order of the notes and not of the colours: blue and red gives N1, N2, N3. A colour without a
    // live note still answers, with no rows.
    const struct
    {
        const char *name;
        QVariantList colours;
        QStringList found;
    } cases[] = {
        { "red", { entry(0xFF0000, true), entry(0x0000FF, false) }, { "Note:N1", "Note:N3" } },
        { "blue and red", { entry(0x0000FF, true), entry(0xFF0000, true) },
            { "Note:N1", "Note:N2", "Note:N3" } },
        { "only binned notes", { entry(0x00FF00, true) }, {} },
        { "unused colour", { entry(0x123456, true) }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        NewSearchDAO().getNotesByColor(c.colours);
        settle();
        const auto found
            = answersFor(NewSearchDAO::COLOR_SEARCH, NewSearchDAO::SHOW_SEARCH_RESULTS);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(keys(found.first().data.resultArr), c.found);
    }
    answers.clear();
    // A listener like this one diverts a keyword search to the pop-up. The colour search has to
    // answer under its own mode all the same.
    model.addEventListener(AppModelEvent::VOICE_TAG_SEARCH, &listener, [](const AppModelEvent &) {
        ADD_FAILURE() << "the colour search never answers the voice pop-up";
    });
    NewSearchDAO().getNotesByColor({ entry(0xFF0000, true) });
    settle();
    const auto red = answersFor(NewSearchDAO::COLOR_SEARCH, NewSearchDAO::SHOW_SEARCH_RESULTS);
    ASSERT_EQ(red.size(), 1);
    const QVariantMap n1 = red.first().data.resultArr.first().toMap();
    EXPECT_EQ(n1["NotebookName"], "TOVRA Notebook");
    EXPECT_EQ(n1["QNoteText"], "shopping");
    EXPECT_EQ(n1["Status"], QVariant(false));
    EXPECT_EQ(n1["CreatedDateTime"].toDateTime().time(), QTime(12, 0));
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(NewSearchDAOTest, ColourSearchFailsWithoutAChosenColourOrTable)
{
    // Having no chosen colour is treated as a failure, with a toast and an error event, and not as
    // a search that finds nothing.
    NewSearchDAO().getNotesByColor({ QVariantMap { { "color", 0xFF0000 }, { "status", false } } });
    settle();
    EXPECT_EQ(toasts(), QStringList { "New Search DAO Error...no colour is chosen" });
    EXPECT_EQ(errors.size(), 1);

    // The notes themselves can still be read here, but their rows also take texts and counts from
    // this table, so the search fails. The numbers checked below include the first failure.
    breakTable("NoteAttachment");
    NewSearchDAO().getNotesByColor({ QVariantMap { { "color", 14079702 }, { "status", true } } });
    settle();
    ASSERT_EQ(toasts().size(), 2);
    EXPECT_EQ(toasts()[1], "New Search DAO Error...no such table: NoteAttachment");
    EXPECT_EQ(errors.size(), 2);
    EXPECT_TRUE(answersFor(NewSearchDAO::COLOR_SEARCH).isEmpty());
}

TEST_F(NewSearchDAOTest, ColourCountsMostNotesFirstAndEmptyWithoutNotes)
{
    clearItems();
    note("N1", "a", 0xFF0000);
    note("N2", "b", 0x0000FF);
    note("N3", "c", 0xFF0000);
    note("N4", "d", 0x0000FF, 1);
    note("N5", "e", 0x00FF00, 1);
    // Two live red notes, one live blue note (N4 is deleted) and no live green one: red comes
    // first with 2, blue follows with 1, and green gets no row.
    NewSearchDAO().getNotesColorInfo();
    settle();
    ASSERT_EQ(timeEvents.size(), 1);
    EXPECT_EQ(timeEvents[0].data.Action, NewSearchDAO::SET_COLOR_COUNT);
    EXPECT_EQ(timeEvents[0].data.Mode, NewSearchDAO::SEARCH_COLOR);
    const QVariantList rows = timeEvents[0].data.resultArr;
    ASSERT_EQ(rows.size(), 2);
    // Whole maps are compared, so an additional key would fail as well. The rows hold the color
    // and status keys that getNotesByColor() reads, with nothing chosen yet.
    EXPECT_EQ(rows[0].toMap(),
        (QVariantMap { { "color", 0xFF0000 }, { "count", 2 }, { "status", false } }));
    EXPECT_EQ(rows[1].toMap(),
        (QVariantMap { { "color", 0x0000FF }, { "count", 1 }, { "status", false } }));

    // Without live notes the event must still go out, with an empty list, so that a listener can
    // tell there is nothing to show.
    exec("UPDATE Notes SET isDeleted = 1");
    timeEvents.clear();
    NewSearchDAO().getNotesColorInfo();
    settle();
    ASSERT_EQ(timeEvents.size(), 1);
    EXPECT_TRUE(timeEvents[0].data.resultArr.isEmpty());
}

// Each option row reaches its own flag and column; the 13-row save leaves
// SearchContext alone.
TEST_F(NewSearchDAOTest, SavesTakeTheOptionRowsByPosition)
{
    const struct
    {
        const char *name;
        QStringList columns;
        std::function<void(const QVariantList &)> save;
    } variants[] = {
        { "signed out", NewSearchDAO::optionColumns(),
            [](const QVariantList &o) { NewSearchDAO().updateSearchOptionSettings(o); } },
        { "signed in", NewSearchDAO::optionColumnsLoggedIn(),
            [](const QVariantList &o) { NewSearchDAO().updateSearchOptionSettingsLoggedIn(o); } },
    };
    const QStringList expected13 { "SearchAll", "SearchNotebook", "SearchNote", "SearchQuickText",
        "SearchEvent", "SearchReminder", "SearchTodo", "SearchRecommendation", "SearchFile",
        "SearchPicture", "SearchAudio", "SearchVideo", "SearchWeblink" };
    EXPECT_EQ(NewSearchDAO::optionColumns(), expected13);
    // The signed-in list is the same with SearchContext put in at index 3, which moves the later
    // columns up by one. SearchTag is in neither list.
    QStringList expected14 = expected13;
    expected14.insert(3, "SearchContext");
    EXPECT_EQ(NewSearchDAO::optionColumnsLoggedIn(), expected14);

    const QMap<QString, Flag> flagOf { { "SearchAll", &AppModel::srchAll },
        { "SearchNotebook", &AppModel::srchNotebook }, { "SearchNote", &AppModel::srchNote },
        { "SearchContext", &AppModel::srchContext },
        { "SearchQuickText", &AppModel::srchQuickText }, { "SearchEvent", &AppModel::srchEvent },
        { "SearchReminder", &AppModel::srchReminder }, { "SearchTodo", &AppModel::srchTodo },
        { "SearchRecommendation", &AppModel::srchRecommendation },
        { "SearchFile", &AppModel::srchFile }, { "SearchPicture", &AppModel::srchPicture },
        { "SearchAudio", &AppModel::srchAudio }, { "SearchVideo", &AppModel::srchVideo },
        { "SearchWeblink", &AppModel::srchWeblink } };

    for (const auto &v : variants) {
        // Exactly one option is on in each round, so two columns that changed places would show.
        // Signed in with on = 3, SearchContext alone may end up as 1.
        for (int on = 0; on < v.columns.size(); ++on) {
            SCOPED_TRACE(std::string(v.name) + " " + v.columns[on].toStdString());
            // Starts the two columns that a save may leave out at 1, so a save that touched them
            // would be seen.
            exec("UPDATE SearchConfig SET SearchContext = 1, SearchTag = 1");
            setAllFlags(true);
            QVariantList options;
            // The rows all carry the same name, which leaves the position as the only way to tell
            // them apart.
            for (int i = 0; i < v.columns.size(); ++i)
                options << QVariantMap { { "OptionName", "x" }, { "Status", i == on } };
            v.save(options);
            settle();
            const QVariantMap row = query("SELECT * FROM SearchConfig WHERE UserID = 1").first();
            for (int i = 0; i < v.columns.size(); ++i) {
                EXPECT_EQ(row[v.columns[i]].toInt(), i == on ? 1 : 0) << v.columns[i].toStdString();
                EXPECT_EQ(model.*flagOf[v.columns[i]], i == on) << v.columns[i].toStdString();
            }
            EXPECT_EQ(row["SearchTag"].toInt(), 1);
            EXPECT_TRUE(model.srchTag);
            if (!v.columns.contains("SearchContext")) {
                EXPECT_EQ(row["SearchContext"].toInt(), 1);
                EXPECT_TRUE(model.srchContext);
            }
        }
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// The refresh message goes out within the call, with the new flags already
// set, and even when the update then fails.
TEST_F(NewSearchDAOTest, SaveBroadcastsBeforeTheUpdateAnswers)
{
    breakTable("SearchConfig");
    setAllFlags(true);
    // Starts as true, like the flags, while the save switches all options off. It can only turn
    // false if the listener ran and already saw the new flag.
    bool allAtMessage = true;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            if (const auto *d = e.dataAs<OptionDataClass>())
                if (d->Type == NewSearchDAO::SEARCH_OPTION_SAVED)
                    allAtMessage = model.srchAll;
        });
    QVariantList options(13, QVariantMap { { "Status", false } });
    NewSearchDAO().updateSearchOptionSettings(options);
    // Read before settle(), so the message must have gone out within the call itself. The failed
    // update is only reported after that.
    const auto saved = answersFor(DataAccess::ITEM_DELETED_UPDATED, DataAccess::REFRESH_DATA);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().data.Type, NewSearchDAO::SEARCH_OPTION_SAVED);
    EXPECT_FALSE(allAtMessage);
    settle();
    EXPECT_EQ(toasts(), QStringList { "New Search DAO Error...no such table: SearchConfig" });
    EXPECT_FALSE(model.srchAll) << "the flags keep the new values after a failed update";
}

// Every connection the process opens from now on tells what it runs: each
// statement as it starts, or only those SQLite had to prepare anew for their
// run (told at the run's end).
class StatementWatch
{
public:
    enum class Keep { Started, PreparedAnew };

    // SQLite calls attach() for each connection opened after the registration; those already open
    // are not watched. The mode is set first because attach() reads it.
    explicit StatementWatch(Keep keep)
    {
        s_keep = keep;
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&attach));
    }
    // Ends the hooking of new connections only. One that is already open keeps its trace until it
    // closes, and still writes to the static list.
    ~StatementWatch() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&attach)); }
    // Not copyable, since the destructor of a copy would cancel the registration while the other
    // object still counts on it.
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    // The texts kept since the last call.
    static QStringList take()
    {
        // Returns the texts and empties the list in one step under the lock, so a statement
        // recorded at the same moment is neither lost nor returned twice.
        std::lock_guard lock(s_mutex);
        return std::exchange(s_statements, {});
    }

private:
    static int attach(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, s_keep == Keep::Started ? SQLITE_TRACE_STMT : SQLITE_TRACE_PROFILE,
            &traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void *, void *statement, void *)
    {
        // For both kinds of trace event the third argument is the prepared statement; the fourth,
        // a text or a running time, is not needed.
        auto *st = static_cast<sqlite3_stmt *>(statement);
        // The text as it was prepared, with its placeholders and no bound values, so a test can
        // run EXPLAIN QUERY PLAN on it as it stands.
        const QString text = QString::fromUtf8(sqlite3_sql(st));
        if (s_keep == Keep::Started) {
            std::lock_guard lock(s_mutex);
            // The counter covers automatic preparations, such as after a schema change or a bound
            // value that may alter the plan; the first preparation is not in it. The closing 1
            // sets it back to zero, so a run reports only its own.
            s_statements << text;
        } else if (sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 1) > 0) {
            std::lock_guard lock(s_mutex);
            s_statements << text.simplified();
        }
        return 0;
    }
    static inline Keep s_keep = Keep::Started;
    // Needed because statements run on more than one thread: the contact scope reads away from the
    // UI thread.
    static inline std::mutex s_mutex;
    static inline QStringList s_statements;
};

class NewSearchDAOPreparedTest : public NewSearchDAOTest
{
protected:
    // Optional, so that the watch starts and ends at chosen points in SetUp() and TearDown() and
    // not with the test object.
    std::optional<StatementWatch> watch;

    void SetUp() override
    {
        watch.emplace(
            StatementWatch::Keep::PreparedAnew); // before the fixture opens the connections
        NewSearchDAOTest::SetUp();
    }
    void TearDown() override
    {
        // Mirrors SetUp(): the watch was started before the base set-up and is ended after the
        // base tear-down.
        NewSearchDAOTest::TearDown();
        watch.reset();
    }
};

// The search's statements stay prepared on their connections: searching
// again, for the same word or another, makes SQLite parse and plan none of
// them anew, in any scope.
TEST_F(NewSearchDAOPreparedTest, ASearchAgainPreparesNoStatementAnew)
{
    seedEveryKind();
    setAllFlags(true);
    model.srchAll = false; // every kind on its own, then all at once
    model.srchAudio = false;
    // Signed in, so that the contact scope with its connection of its own is covered as well.
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    StatementWatch::take(); // the seeding's own
    for (const bool all : { false, true }) {
        SCOPED_TRACE(all ? "all kinds at once" : "kind by kind");
        model.srchAll = all;
        // The same word twice, then others that find one item, few or none: a changed LIKE pattern
        // is one thing that can make SQLite plan a statement again.
        for (const char *text : { "zeta", "zeta", "party", "", "quokka" }) {
            SCOPED_TRACE(text);
            ASSERT_TRUE(search(QString::fromUtf8(text)));
        }
        // Covers the five searches of this pass and empties the list for the next one.
        EXPECT_EQ(StatementWatch::take(), QStringList {});
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// Like the fixture above, but it keeps each statement as it starts, because these tests need the
// texts to ask SQLite for their plans.
class NewSearchDAOPlanTest : public NewSearchDAOTest
{
protected:
    std::optional<StatementWatch> watch;

    void SetUp() override
    {
        watch.emplace(StatementWatch::Keep::Started); // before the fixture opens the connections
        NewSearchDAOTest::SetUp();
    }
    void TearDown() override
    {
        NewSearchDAOTest::TearDown();
        watch.reset();
    }
};

// The to-do scope walks the lists in the table's own order, then their ids
// in that order, reaching each one's items through the items' list index:
// a common word's thousands of items are never sorted, and the ids are the
// outer loop (each list's items one run, in the order they were written).
TEST_F(NewSearchDAOPlanTest, ListItemsAreLookedUpWithNothingSorted)
{
    seedEveryKind();
    setAllFlags(false);
    model.srchTodo = true;
    StatementWatch::take(); // the seeding's own
    ASSERT_TRUE(search(QStringLiteral("zeta")));
    const QStringList ran = StatementWatch::take();
    const struct
    {
        const char *reads;
        QStringList plan;
    } statements[] = {
        { R"(FROM Todo\b)", { "SCAN Todo" } },
        { R"(\bToDoItems\b)",
            { "SCAN ids VIRTUAL TABLE", "SEARCH tdi USING INDEX idxTodoItemsList (UTodoID=?)" } },
    };
    for (const auto &[reads, plan] : statements) {
        SCOPED_TRACE(reads);
        const QStringList found = ran.filter(QRegularExpression(QString::fromUtf8(reads)));
        ASSERT_EQ(found.size(), 1) << ran.join("\n").toStdString();
        QStringList steps;
        for (const QVariantMap &r : query("EXPLAIN QUERY PLAN " + found.first()))
            steps << r["detail"].toString();
        const QString text = steps.join("|");
        // Begins at -1 so that a step at position 0 counts as found. Each later step has to start
        // behind the one before it, and a missing one gives -1 and fails; further steps in between
        // are allowed.
        qsizetype after = -1;
        for (const QString &step : plan) {
            const qsizetype at = text.indexOf(step);
            EXPECT_GT(at, after) << step.toStdString() << " in order: " << text.toStdString();
            after = at;
        }
        // SQLite's wording for a temporary structure used for sorting or grouping.
        EXPECT_FALSE(text.contains("TEMP B-TREE")) << text.toStdString();
    }
}

// The event and reminder scope walks its table in the table's own order
// whichever kinds it asks for: no index is looked up row by row, and a
// common word's rows are never sorted.
TEST_F(NewSearchDAOPlanTest, EventsAndRemindersWalkTheirTableWithNothingSorted)
{
    seedEveryKind();
    const struct
    {
        const char *name;
        QList<Flag> on;
    } cases[] = {
        { "both kinds", { &AppModel::srchEvent, &AppModel::srchReminder } },
        { "events", { &AppModel::srchEvent } },
        { "reminders", { &AppModel::srchReminder } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With notes switched on, their counts would read EventReminder too, and the statement
        // looked for below would not be the only match.
        setAllFlags(false);
        for (Flag f : c.on)
            model.*f = true;
        // Leftovers of the seeding or the previous case go first, so the one match below belongs
        // to this search.
        StatementWatch::take();
        ASSERT_TRUE(search(QStringLiteral("zeta")));
        const QStringList ran = StatementWatch::take().filter(
            QRegularExpression(QStringLiteral(R"(FROM EventReminder\b)")));
        ASSERT_EQ(ran.size(), 1);
        QStringList steps;
        for (const QVariantMap &r : query("EXPLAIN QUERY PLAN " + ran.first()))
            steps << r["detail"].toString();
        // The whole plan is compared, not pieces of it: a single scan leaves no room for an index
        // lookup or a sort.
        EXPECT_EQ(steps, QStringList { "SCAN EventReminder" });
    }
}

} // namespace
