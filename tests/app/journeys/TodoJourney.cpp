#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "com/components/NoteItemList.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/edit/TodoList.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/Homescreen.h"
#include "com/views/NoteView.h"
#include "com/views/ShowAllView.h"
#include "support/DrawnColour.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

// A person keeps a to-do list for a move over several days: made in a note,
// ticked off on the home screen, on the list of all lists and in the note,
// changed in its pop-up, an edit of it thrown away, and at last deleted.
// Each day is a new start of the app.

namespace {

const QString kNote = QStringLiteral("Moving house");
const QString kList = QStringLiteral("Before the move");
const QString kRenamed = QStringLiteral("Before the move day");
const QString kBooks = QStringLiteral("Pack the books");
const QString kBill = QStringLiteral("Pay the last power bill");
const QString kPaper = QStringLiteral("Cancel the newspaper");
const QString kTape = QStringLiteral("Buy tape and boxes");
const QString kVan = QStringLiteral("Book the van");
const QString kKeys = QStringLiteral("Return the keys");

class Todo : public NoteSteps
{
protected:
    // The app started on the day that many days into the journey.
    void startOnDay(int day)
    {
        setClock(startOfJourney().addDays(day));
        startApp();
        // The first start covers the home with hints.
        if (day == 0)
            closeHints();
        // After some starts the prompt to rate the app comes; a person puts
        // it off.
        if (named(QStringLiteral("RatingPopup"), 1000)) {
            tapText(QStringLiteral("Later"));
            ASSERT_TRUE(
                waitUntil([this] { return allNamed(QStringLiteral("RatingPopup")).isEmpty(); }));
        }
    }

    // The list's card of that title on show (in the note, on the home or the
    // list of all lists), the open list pop-up or the new list's editor.
    QWidget *card(const QString &title) const
    {
        for (auto *c : stage().findChildren<ToDoListRenderer *>())
            if (c->isVisible() && c->titleLabel()->text() == title)
                return c;
        return nullptr;
    }
    QWidget *popup() const
    {
        return visible<QWidget>([](QWidget *w) { return w->objectName() == "TodoPopup"; }).value(0);
    }
    QWidget *editor() const
    {
        return visible<QWidget>([](QWidget *w) {
            return w->objectName() == "AddTodoList";
        }).value(0);
    }
    // Its item rows, top to bottom, whether scrolled into sight or not.
    static QList<TodoListOptionRenderer *> rowsIn(const QWidget *holder)
    {
        QList<TodoListOptionRenderer *> out;
        if (!holder)
            return out;
        for (auto *row : holder->findChildren<TodoListOptionRenderer *>())
            if (row->isVisible())
                out << row;
        std::sort(out.begin(), out.end(), [holder](QWidget *a, QWidget *b) {
            return a->mapTo(holder, QPoint()).y() < b->mapTo(holder, QPoint()).y();
        });
        return out;
    }
    static QString textOf(const TodoListOptionRenderer *row)
    {
        const auto *label = row->findChild<QLabel *>(QStringLiteral("itemText"));
        return label ? label->text() : QString();
    }
    // The items whose category line the card does not show whole: cut by
    // its row or by the card's own edge.
    static QStringList cutCategories(const QWidget *holder)
    {
        QStringList out;
        for (auto *row : rowsIn(holder)) {
            const QLabel *type = row->typeLabel();
            const QRect onCard(type->mapTo(holder, QPoint()), type->size());
            if (type->text().isEmpty() || !holder->rect().contains(onCard)
                || type->visibleRegion() != QRegion(type->rect()))
                out << textOf(row);
        }
        return out;
    }
    static TodoListOptionRenderer *itemRow(const QWidget *holder, const QString &text)
    {
        for (auto *row : rowsIn(holder))
            if (textOf(row) == text)
                return row;
        return nullptr;
    }
    // "[x] text" for a ticked item, "[ ] text" for one still to do.
    static QStringList itemRows(const QWidget *holder)
    {
        QStringList out;
        for (auto *row : rowsIn(holder)) {
            const auto *box = row->findChild<QCheckBox *>();
            out << (box && box->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                    + textOf(row);
        }
        return out;
    }
    bool shows(const std::function<QWidget *()> &holder, const QStringList &rows)
    {
        return waitUntil([&] { return itemRows(holder()) == rows; });
    }
    bool cardShows(const QString &title, const QStringList &rows)
    {
        return shows([&] { return card(title); }, rows);
    }
    bool popupShows(const QStringList &rows)
    {
        return shows([&] { return popup(); }, rows);
    }
    std::string rowsOf(const QWidget *holder) const
    {
        return holder ? itemRows(holder).join(QStringLiteral(" | ")).toStdString()
                      : std::string("(not on show)");
    }

    static QWidget *scrollAreaOf(QWidget *w)
    {
        while (w && !qobject_cast<QAbstractScrollArea *>(w))
            w = w->parentWidget();
        return w;
    }
    // Brings the row into sight on the screen's list, then taps it.
    void tick(const std::function<QWidget *()> &holder, const QString &text)
    {
        TodoListOptionRenderer *row = nullptr;
        const auto found = [&] { return (row = itemRow(holder(), text)) != nullptr; };
        ASSERT_TRUE(waitUntil(found))
            << "no item " << text.toStdString() << "; rows: " << rowsOf(holder());
        if (!popup() && !editor()) {
            if (auto *home = screen<Homescreen>())
                scrollToSee(home->list(), text);
            else if (note())
                scrollToSee(note()->leftScroller(), text);
            else if (QWidget *area = scrollAreaOf(row))
                scrollToSee(area, text);
        }
        // The list may have been drawn anew meanwhile.
        ASSERT_TRUE(waitUntil(found))
            << "no item " << text.toStdString() << "; rows: " << rowsOf(holder());
        tap(row);
    }
    // A tap on the row's delete mark, at its right edge.
    void removeItem(const QString &text)
    {
        TodoListOptionRenderer *row = itemRow(popup(), text);
        ASSERT_NE(row, nullptr) << "no item " << text.toStdString()
                                << "; rows: " << rowsOf(popup());
        QWidget *mark = row->findChild<QWidget *>(QStringLiteral("deleteIcon"));
        ASSERT_TRUE(mark && mark->isVisible())
            << "the row of " << text.toStdString() << " shows no delete mark";
        tap(row, QPoint(row->width() - 12, row->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return itemRow(popup(), text) == nullptr; }))
            << text.toStdString() << " is still listed";
    }
    // A button of the open pop-up of that name: the note's own header has
    // buttons of the same names.
    void tapIn(const QString &popup, const QString &button)
    {
        QWidget *open = named(popup);
        ASSERT_NE(open, nullptr) << "no " << popup.toStdString() << " is open";
        auto *b = open->findChild<QAbstractButton *>(button);
        ASSERT_NE(b, nullptr) << "no " << button.toStdString() << " in " << popup.toStdString();
        tap(b);
    }
    // In the open item entry pop-up: a text in a category, added.
    void addItem(const QString &text, const QString &category)
    {
        typeInto(named(QStringLiteral("txtOtherItem")), text);
        tapNamed(QStringLiteral("TodoCategory_") + category);
        tapIn(QStringLiteral("TodoSuggestions"), QStringLiteral("Add"));
        ASSERT_TRUE(waitUntil([&] {
            return toasts().contains(QStringLiteral("To-do item '%1' added").arg(category));
        }));
    }

    void closeEntry()
    {
        tapIn(QStringLiteral("TodoSuggestions"), QStringLiteral("Done"));
        ASSERT_TRUE(
            waitUntil([this] { return allNamed(QStringLiteral("TodoSuggestions")).isEmpty(); }));
    }
    // A title line's text is drawn darker than the placeholder's grey.
    static bool readsAsTitle(QWidget *field)
    {
        return field
            && darkestDrawnColour(field).lightness() <= ItemTitleRenderer::TITLE_COLOR.lightness();
    }
    // The title line of the open list pop-up.
    QWidget *popupTitle()
    {
        QWidget *open = named(QStringLiteral("TodoPopup"));
        auto *control = open ? open->findChild<TodoList *>() : nullptr;
        return control ? control->titleLine()->field() : nullptr;
    }
    void openNoteFromHome()
    {
        ASSERT_TRUE(waitToSee(QStringLiteral("Recent Notes")));
        tapText(kNote);
        arrive(QStringLiteral("CreateNoteView"));
        // The first note opened comes with its hints.
        if (named(QStringLiteral("coachOverlay"), 1000))
            closeHints();
    }
    // The screen of that name is active, with no hints to wait for.
    void arrive(const QString &name)
    {
        ASSERT_TRUE(waitUntil([&] { return activeScreenName() == name; }))
            << "no " << name.toStdString() << "; the app shows "
            << activeScreenName().toStdString();
    }
    NoteView *note() const { return screen<NoteView>(); }
    bool noteShows(const QString &text)
    {
        return waitUntil([&] { return scrollToSee(note()->leftScroller(), text); });
    }
    // The list's card in the note, tapped on its title: its pop-up opens.
    void openListPopup(const QString &title)
    {
        ASSERT_TRUE(noteShows(title));
        tapText(title);
        ASSERT_NE(named(QStringLiteral("TodoPopup")), nullptr) << "the list's pop-up did not open";
    }
    // The stored note opened from the home screen, put into editing, and the
    // list deleted from its pop-up: the note no longer shows it.
    void deleteListInAnEdit(const QString &title)
    {
        openNoteFromHome();
        tapNamed(QStringLiteral("Edit"));
        openListPopup(title);
        tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Delete"));
        ASSERT_TRUE(waitUntil([this] { return popup() == nullptr; }));
        EXPECT_TRUE(waitUntil([&] { return card(title) == nullptr; }))
            << "the note still shows the list";
    }
    void saveNote()
    {
        const qsizetype before = toasts().count(QStringLiteral("Note Saved..."));
        tapNamed(QStringLiteral("Done"));
        ASSERT_TRUE(
            waitUntil([&] { return toasts().count(QStringLiteral("Note Saved...")) > before; }));
        ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::VIEW_STATE; }));
    }
    void backHome()
    {
        pressBack();
        arrive(QStringLiteral("Homescreen"));
    }
    // The home's to-do card of the list, once its answer is in and the home
    // paints again (it holds its paints while its sections come, which a
    // slow run makes long), scrolled into sight.
    bool homeShowsList(const QString &title)
    {
        auto *home = screen<Homescreen>();
        return home && waitUntil([&] { return card(title) != nullptr; })
            && waitUntil([&] { return home->updatesEnabled(); })
            && scrollToSee(home->list(), title);
    }

    // The to-do card's "Show All".
    void tapShowAllLists()
    {
        QWidget *button = nullptr;
        for (auto *card : visible<RecentItemsRenderer>())
            if (card->titleText() == QLatin1String("To-do Lists"))
                button = card->findChild<QWidget *>(QStringLiteral("showAll"));
        ASSERT_NE(button, nullptr) << "the to-do card shows no Show All";
        tap(button);
    }

    // --- what is stored ---

    static QList<QVariantMap> mainRows(const QString &sql, const QVariantList &params = {})
    {
        return readRows(DatabaseConnectionManager::mainDatabasePath(), sql, params);
    }
    static QString noteId()
    {
        return mainRows(QStringLiteral("SELECT UNoteID FROM Notes WHERE NoteTitle = ?"), { kNote })
            .value(0)
            .value(QStringLiteral("UNoteID"))
            .toString();
    }
    // Every list of the note, deleted or not: "title (deleted)".
    static QStringList storedLists()
    {
        QStringList out;
        for (const QVariantMap &row :
            mainRows(QStringLiteral("SELECT TodoTitle, isDeleted FROM Todo WHERE UNoteID = ?"),
                { noteId() }))
            out << row.value(QStringLiteral("TodoTitle")).toString()
                    + (row.value(QStringLiteral("isDeleted")).toInt() ? QStringLiteral(" (deleted)")
                                                                      : QString());
        return out;
    }
    // The live items of the note's lists, in their stored order:
    // "[x] text / category id".
    static QStringList storedItems()
    {
        QStringList out;
        for (const QVariantMap &row : mainRows(QStringLiteral(R"(
                SELECT i.ItemTitle, i.TodoItemTypeID, i.Status FROM ToDoItems i
                    JOIN Todo t ON t.UTodoID = i.UTodoID
                WHERE t.UNoteID = ? AND i.isDeleted = 0 ORDER BY i.rowid)"),
                 { noteId() }))
            out << (row.value(QStringLiteral("Status")).toBool() ? QStringLiteral("[x] ")
                                                                 : QStringLiteral("[ ] "))
                    + row.value(QStringLiteral("ItemTitle")).toString() + QStringLiteral(" / ")
                    + row.value(QStringLiteral("TodoItemTypeID")).toString();
        return out;
    }
    // Item rows of any state that no other note's list holds: the note's
    // own, and any a deleted list left behind.
    static int allItemRows()
    {
        return mainRows(QStringLiteral(R"(
                SELECT COUNT(*) AS n FROM ToDoItems WHERE UTodoID NOT IN
                    (SELECT UTodoID FROM Todo WHERE UNoteID <> ?))"),
            { noteId() })
            .value(0)
            .value(QStringLiteral("n"))
            .toInt();
    }
    // The stored items as they show on a row: "[x] text".
    static QStringList shown(const QStringList &stored)
    {
        QStringList out;
        for (const QString &item : stored)
            out << item.section(QStringLiteral(" / "), 0, 0);
        return out;
    }
};

// What the second day leaves, as stored.
const QStringList kAfterDayTwo { QStringLiteral("[x] Pack the books / 1"),
    QStringLiteral("[x] Cancel the newspaper / 4"), QStringLiteral("[x] Buy tape and boxes / 17"),
    QStringLiteral("[ ] Book the van / 15") };

TEST_F(Todo, MakesTheList)
{
    startOnDay(0);
    newNote();
    typeInto(waitForText(QStringLiteral("Note title")), kNote);

    // The list, due tomorrow, with four items in four categories; the first
    // is ticked before the list is saved.
    tapNamed(QStringLiteral("btnMenu"));
    tapText(QStringLiteral("Add Todo List"));
    typeInto(waitForText(QStringLiteral("List title")), kList);
    tap(allNamed(QStringLiteral("DateTimeControl")).value(0));
    pickDay(todoDay().day());
    tapText(QStringLiteral("Add Items"));
    addItem(kBooks, QStringLiteral("Other"));
    addItem(kBill, QStringLiteral("Bills"));
    addItem(kPaper, QStringLiteral("Cancel"));
    addItem(kTape, QStringLiteral("Shopping"));
    closeEntry();
    const auto inEditor = [this] { return editor(); };
    ASSERT_TRUE(
        shows(inEditor, { "[ ] " + kBooks, "[ ] " + kBill, "[ ] " + kPaper, "[ ] " + kTape }))
        << rowsOf(editor());
    tick(inEditor, kBooks);
    ASSERT_TRUE(
        shows(inEditor, { "[x] " + kBooks, "[ ] " + kBill, "[ ] " + kPaper, "[ ] " + kTape }))
        << rowsOf(editor());
    EXPECT_TRUE(readsAsTitle(editor()->findChild<ItemTitleRenderer *>()->field()))
        << "the list's title is drawn as the placeholder is";
    shot(QStringLiteral("01-new-list-editor"));
    saveItem(kList);
    EXPECT_TRUE(
        cardShows(kList, { "[x] " + kBooks, "[ ] " + kBill, "[ ] " + kPaper, "[ ] " + kTape }))
        << rowsOf(card(kList));
    shot(QStringLiteral("02-list-in-the-note"));
    saveNote();

    EXPECT_EQ(storedLists(), QStringList { kList });
    EXPECT_EQ(storedItems(),
        (QStringList { "[x] " + kBooks + " / 1", "[ ] " + kBill + " / 3", "[ ] " + kPaper + " / 4",
            "[ ] " + kTape + " / 17" }));

    // Home: the card shows the list with its date, its count and its first
    // three items.
    backHome();
    ASSERT_TRUE(homeShowsList(kList));
    EXPECT_TRUE(waitToSee(QStringLiteral("On - Wed Jun 11 2025 , 4 items")));
    EXPECT_TRUE(cardShows(kList, { "[x] " + kBooks, "[ ] " + kBill, "[ ] " + kPaper }))
        << rowsOf(card(kList));
    scrollToSee(screen<Homescreen>()->list(), kPaper);
    shot(QStringLiteral("03-home-card"));

    // At the end of the home list the last card's last row lies clear of the
    // add button: a tap at its right end ticks it, another takes the tick
    // back.
    QScrollArea *list = screen<Homescreen>()->leftScroller();
    for (int turns = 0;
         turns < 50 && list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum();
         ++turns)
        wheel(list, 1);
    TodoListOptionRenderer *last = nullptr;
    for (auto *c : stage().findChildren<ToDoListRenderer *>()) {
        for (auto *row : rowsIn(c)) {
            if (c->isVisible()
                && (!last || row->mapTo(list, QPoint()).y() > last->mapTo(list, QPoint()).y()))
                last = row;
        }
    }
    ASSERT_NE(last, nullptr);
    const bool was = last->checkBox()->isChecked();
    const QPoint end(last->width() - 8, last->height() / 2);
    tap(last, end);
    EXPECT_TRUE(waitUntil([&] { return last->checkBox()->isChecked() != was; }))
        << textOf(last).toStdString() << " was not ticked";
    tap(last, end);
    EXPECT_TRUE(waitUntil([&] { return last->checkBox()->isChecked() == was; }))
        << textOf(last).toStdString() << " kept its tick";
    shot(QStringLiteral("03-home-card-at-the-end"));
}

TEST_F(Todo, TicksAndChangesIt)
{
    startOnDay(1);

    // A tick on the home card is written at once.
    ASSERT_TRUE(homeShowsList(kList));
    tick([&] { return card(kList); }, kPaper);
    EXPECT_TRUE(cardShows(kList, { "[x] " + kBooks, "[ ] " + kBill, "[x] " + kPaper }))
        << rowsOf(card(kList));
    EXPECT_TRUE(waitUntil([] { return storedItems().value(2).startsWith("[x] " + kPaper); }))
        << storedItems().join(u'\n').toStdString();
    pause(300);
    EXPECT_EQ(popup(), nullptr) << "a tap on an item opened the list's pop-up";

    // The note shows the tick; its pop-up changes the list while the note is
    // edited.
    openNoteFromHome();
    ASSERT_TRUE(noteShows(kList));
    EXPECT_TRUE(
        cardShows(kList, { "[x] " + kBooks, "[ ] " + kBill, "[x] " + kPaper, "[ ] " + kTape }))
        << rowsOf(card(kList));
    tapNamed(QStringLiteral("Edit"));
    openListPopup(kList);
    EXPECT_TRUE(popupShows({ "[x] " + kBooks, "[ ] " + kBill, "[x] " + kPaper, "[ ] " + kTape }))
        << rowsOf(popup());
    // The stored title reads as a title, not in the grey of the placeholder.
    EXPECT_TRUE(readsAsTitle(popupTitle())) << "the list's title is drawn as the placeholder is";
    shot(QStringLiteral("04-list-pop-up"));
    tick([&] { return popup(); }, kTape);
    removeItem(kBill);
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Add Items"));
    addItem(kVan, QStringLiteral("Register"));
    closeEntry();
    typeInto(popupTitle(), QStringLiteral(" day"));
    EXPECT_TRUE(popupShows({ "[x] " + kBooks, "[x] " + kPaper, "[x] " + kTape, "[ ] " + kVan }))
        << rowsOf(popup());
    shot(QStringLiteral("05-list-pop-up-changed"));
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Update"));
    ASSERT_TRUE(waitUntil([this] { return popup() == nullptr; }));
    ASSERT_TRUE(noteShows(kRenamed));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo))) << rowsOf(card(kRenamed));
    // The updated items are ticked on the card at once, in the edit and
    // after it: the ticks reach the items as they are stored now.
    tick([&] { return card(kRenamed); }, kVan);
    saveNote();
    EXPECT_EQ(storedLists(), QStringList { kRenamed });
    EXPECT_EQ(storedItems().value(3), "[x] " + kVan + " / 15")
        << storedItems().join(u'\n').toStdString();
    tick([&] { return card(kRenamed); }, kVan);
    EXPECT_TRUE(waitUntil([] { return storedItems() == kAfterDayTwo; }))
        << storedItems().join(u'\n').toStdString();
    EXPECT_EQ(allItemRows(), 4) << "the replaced items were left behind";

    // Home: the card shows the list as it is now.
    backHome();
    ASSERT_TRUE(homeShowsList(kRenamed));
    EXPECT_TRUE(waitToSee(QStringLiteral("On - Wed Jun 11 2025 , 4 items")));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo).mid(0, 3))) << rowsOf(card(kRenamed));
    scrollToSee(screen<Homescreen>()->list(), kTape);
    shot(QStringLiteral("06-home-card-changed"));
}

TEST_F(Todo, KeepsItAsLeftAndDropsADiscardedEdit)
{
    startOnDay(2);

    ASSERT_TRUE(homeShowsList(kRenamed));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo).mid(0, 3))) << rowsOf(card(kRenamed));
    EXPECT_EQ(storedItems(), kAfterDayTwo);

    // Changes in the pop-up that are cancelled leave the card and the rows
    // as they were.
    tapText(kRenamed);
    ASSERT_NE(popup(), nullptr) << "the list's pop-up did not open";
    EXPECT_TRUE(sees(QStringLiteral("Open note")));
    removeItem(kBooks);
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Add Items"));
    addItem(kKeys, QStringLiteral("Other"));
    closeEntry();
    EXPECT_TRUE(popupShows({ "[x] " + kPaper, "[x] " + kTape, "[ ] " + kVan, "[ ] " + kKeys }))
        << rowsOf(popup());
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([this] { return popup() == nullptr; }));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo).mid(0, 3))) << rowsOf(card(kRenamed));
    EXPECT_EQ(storedItems(), kAfterDayTwo);

    // Updated from the home, each item is stored anew; a tick on the card
    // right after reaches the new rows.
    tapText(kRenamed);
    ASSERT_NE(popup(), nullptr) << "the list's pop-up did not open";
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Update"));
    ASSERT_TRUE(waitUntil([this] { return popup() == nullptr; }));
    EXPECT_TRUE(waitUntil([] { return allItemRows() == 4 && storedItems() == kAfterDayTwo; }))
        << storedItems().join(u'\n').toStdString();
    tick([&] { return card(kRenamed); }, kPaper);
    EXPECT_TRUE(waitUntil([] { return storedItems().value(1).startsWith("[ ] " + kPaper); }))
        << storedItems().join(u'\n').toStdString();
    tick([&] { return card(kRenamed); }, kPaper);
    EXPECT_TRUE(waitUntil([] { return storedItems() == kAfterDayTwo; }))
        << storedItems().join(u'\n').toStdString();

    // The list of all lists shows it as the home does; a tick there is
    // written too, and so is taking it back.
    tapShowAllLists();
    enterScreen(QStringLiteral("ShowAllView"));
    ASSERT_TRUE(waitUntil([this] { return card(kRenamed) != nullptr; }));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo).mid(0, 3))) << rowsOf(card(kRenamed));
    // The card is as tall as its items: a text that wraps pushes its
    // category line down, not off the card.
    EXPECT_EQ(cutCategories(card(kRenamed)), QStringList());
    tick([&] { return card(kRenamed); }, kTape);
    EXPECT_TRUE(waitUntil([] { return storedItems().value(2).startsWith("[ ] " + kTape); }))
        << storedItems().join(u'\n').toStdString();
    shot(QStringLiteral("07-all-lists"));
    tick([&] { return card(kRenamed); }, kTape);
    EXPECT_TRUE(waitUntil([] { return storedItems() == kAfterDayTwo; }))
        << storedItems().join(u'\n').toStdString();
    backHome();

    // An edit of the list thrown away with the note's changes: a tick, a
    // removal, an item added and the list updated, then Discard.
    openNoteFromHome();
    tapNamed(QStringLiteral("Edit"));
    openListPopup(kRenamed);
    tick([&] { return popup(); }, kVan);
    removeItem(kBooks);
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Add Items"));
    addItem(kKeys, QStringLiteral("Other"));
    closeEntry();
    tapIn(QStringLiteral("TodoPopup"), QStringLiteral("Update"));
    ASSERT_TRUE(waitUntil([this] { return popup() == nullptr; }));
    ASSERT_TRUE(noteShows(kKeys));
    tapNamed(QStringLiteral("Cancel"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to save it ?")));
    tapText(QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil(
        [this] { return toasts().contains(QStringLiteral("Note changes Discarded...")); }));
    arrive(QStringLiteral("Homescreen"));
    EXPECT_EQ(storedLists(), QStringList { kRenamed });
    EXPECT_EQ(storedItems(), kAfterDayTwo);
    EXPECT_EQ(allItemRows(), 4);
    ASSERT_TRUE(homeShowsList(kRenamed));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo).mid(0, 3))) << rowsOf(card(kRenamed));

    // The note too shows the list as it was.
    openNoteFromHome();
    ASSERT_TRUE(noteShows(kRenamed));
    EXPECT_TRUE(cardShows(kRenamed, shown(kAfterDayTwo))) << rowsOf(card(kRenamed));
    shot(QStringLiteral("08-note-after-discard"));
}

TEST_F(Todo, DeletesIt)
{
    startOnDay(3);
    ASSERT_TRUE(homeShowsList(kRenamed));
    EXPECT_EQ(storedItems(), kAfterDayTwo);

    // Deleted from the note while it is edited: at once, without a question;
    // a Discard of the note brings it back.
    deleteListInAnEdit(kRenamed);
    tapNamed(QStringLiteral("Cancel"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to save it ?")));
    tapText(QStringLiteral("Discard"));
    arrive(QStringLiteral("Homescreen"));
    EXPECT_EQ(storedLists(), QStringList { kRenamed });
    EXPECT_EQ(storedItems(), kAfterDayTwo);
    ASSERT_TRUE(homeShowsList(kRenamed)) << "the discarded delete took the list off the home";

    // Now for good.
    deleteListInAnEdit(kRenamed);
    saveNote();
    EXPECT_TRUE(storedLists().isEmpty()) << storedLists().join(u'\n').toStdString();
    EXPECT_EQ(allItemRows(), 0) << "the list's items were left behind";

    backHome();
    ASSERT_TRUE(waitToSee(kNote));
    pause(500);
    EXPECT_EQ(card(kRenamed), nullptr) << "the home still shows the list";
    shot(QStringLiteral("09-home-without-the-list"));
}

TEST_F(Todo, StaysDeleted)
{
    startOnDay(4);
    ASSERT_TRUE(waitToSee(kNote));
    pause(500);
    EXPECT_EQ(card(kRenamed), nullptr) << "the home shows the list again";
    openNoteFromHome();
    pause(500);
    EXPECT_EQ(card(kRenamed), nullptr) << "the note shows the list again";
    EXPECT_TRUE(storedLists().isEmpty()) << storedLists().join(u'\n').toStdString();
    EXPECT_EQ(allItemRows(), 0);
}

} // namespace

TEST(Journey, Todo)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("Todo.MakesTheList")));
    ASSERT_TRUE(run.run(QStringLiteral("Todo.TicksAndChangesIt")));
    ASSERT_TRUE(run.run(QStringLiteral("Todo.KeepsItAsLeftAndDropsADiscardedEdit")));
    ASSERT_TRUE(run.run(QStringLiteral("Todo.DeletesIt")));
    ASSERT_TRUE(run.run(QStringLiteral("Todo.StaysDeleted")));
}
