#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "com/components/popups/RatingPopup.h"
#include "com/components/popups/context/TagsDeletePopup.h"
#include "com/components/renderers/ContextShelveOptions.h"
#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/ContextClueView.h"
#include "com/views/NotebookContextView.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>

// A person makes a notebook from the notebook screen, files a new note in it
// from the editor's notebook chooser, finds it there after a restart, renames
// the notebook and makes it the default one, files another note there by
// default, and deletes the notebook: its notes go to the built-in notebook,
// which is the default again. Then the tags screen shows the keywords of the
// saved notes, and a look-up of clues for them says what the desktop has.

namespace {

const QString kBuiltIn = QStringLiteral("TOVRA Notebook");
const QString kShared = QStringLiteral("Shared Notebook");
const QString kNotebook = QStringLiteral("Garden plans");
const QString kRenamed = QStringLiteral("Rose garden");
const QString kFirstNote = QStringLiteral("Rose bed planting");
const QString kFirstText = QStringLiteral("Dig compost in first");
const QString kSecondNote = QStringLiteral("Tulip bulbs order");
// The packaged notes of the built-in notebook.
constexpr int kSampleNotes = 2;

class NotebookJourney : public NoteSteps
{
protected:
    NotebookContextView *books() const { return screen<NotebookContextView>(); }

    // The app at the journeys' hour; after some starts it asks for a
    // rating, which a person puts off.
    void start()
    {
        setClock();
        startApp();
        reach(QStringLiteral("Homescreen"));
        if (waitUntil([this] { return !visible<RatingPopup>().isEmpty(); }, 500)) {
            tapText(QStringLiteral("Later"));
            ASSERT_TRUE(waitUntil([this] { return visible<RatingPopup>().isEmpty(); }));
        }
    }

    // The screen came up; its first-use hints, while they are still due,
    // come just after its first paint and are closed.
    void reach(const QString &name)
    {
        const AppModel &m = model();
        const bool due = name == QLatin1String("Homescreen") ? !m.coachHome
            : name == QLatin1String("CreateNoteView")        ? !m.coachNoteEdit || !m.coachNoteView
            : name == QString(NotebookContextView::NAME)     ? !m.coachContext
            : name == QLatin1String("ContextClueView")       ? !m.coachClue
                                                             : true;
        if (due) {
            enterScreen(name);
            return;
        }
        ASSERT_TRUE(waitUntil([&] { return activeScreenName() == name; }))
            << "no " << name.toStdString() << "; the app shows "
            << activeScreenName().toStdString();
    }

    void newNoteFromHome()
    {
        tapNamed(QStringLiteral("btnNewNote"));
        reach(QStringLiteral("CreateNoteView"));
    }

    // A stored note opened from its tile; a person waits for its items,
    // which the back key waits for too.
    void openTile(const QString &title)
    {
        tapText(title);
        reach(QStringLiteral("CreateNoteView"));
        ASSERT_TRUE(waitUntil([this] { return !model().isScreenLoading; }))
            << "the note did not load";
    }

    void openNotebooks()
    {
        tapNamed(QStringLiteral("drawer"));
        tapNamed(QStringLiteral("hNotebook"));
        reach(QString(NotebookContextView::NAME));
    }

    // The shelf's titles, top to bottom; the marked one ends in "*".
    QStringList shelf() const
    {
        QStringList titles;
        if (NotebookContextView *view = books())
            for (ContextShelveRow *row : view->optShelveItems()->rowWidgets())
                titles << row->title() + (row->isMarked() ? QStringLiteral("*") : QString());
        return titles;
    }

    void expectShelf(const QStringList &titles)
    {
        EXPECT_TRUE(waitUntil([&] { return shelf() == titles; }))
            << "the shelf shows " << shelf().join(QStringLiteral(" | ")).toStdString();
    }

    QString titleRow() const
    {
        const NotebookContextView *view = books();
        return view && view->topTitle()->isVisible() ? view->topTitle()->text() : QString();
    }

    // The title row names the notebook and its count, and its month rows
    // show the notes' tiles by title (any order), once they have come.
    void expectNotebook(const QString &title, int count, QStringList notes)
    {
        const QString row = QStringLiteral("%1 (%2)").arg(title).arg(count);
        ASSERT_TRUE(waitUntil([&] { return titleRow() == row; }))
            << "the title row reads " << titleRow().toStdString() << ", not " << row.toStdString();
        notes.sort();
        EXPECT_TRUE(waitUntil([&] { return tiles() == notes; }))
            << "the notebook shows " << tiles().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(sees(QStringLiteral("No items to show")), count == 0);
    }

    QStringList tiles() const
    {
        QStringList titles;
        for (NoteTileRenderer *tile : visible<NoteTileRenderer>())
            titles << tile->titleText();
        titles.sort();
        return titles;
    }

    void tapShelf(const QString &title)
    {
        NotebookContextView *view = books();
        ASSERT_NE(view, nullptr);
        const QList<ContextShelveRow *> rows = view->optShelveItems()->rowWidgets();
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
            [&](const ContextShelveRow *r) { return r->title() == title; });
        ASSERT_NE(row, rows.cend()) << title.toStdString() << " is not on the shelf";
        tap(*row);
    }

    QString defaultButton() const
    {
        const NotebookContextView *view = books();
        return view && view->btnDefault()->isVisible() ? view->btnDefault()->text() : QString();
    }

    bool editShown() const
    {
        const NotebookContextView *view = books();
        return view && view->btnEdit()->isVisible();
    }

    // The name dialog's field, all its text replaced by the name, and its
    // first button.
    void nameIt(const QString &name, const QString &button)
    {
        auto *field = qobject_cast<QLineEdit *>(named(QStringLiteral("txtInput")));
        ASSERT_NE(field, nullptr) << "no name dialog";
        tap(field);
        field->selectAll();
        QTest::keyClicks(field, name);
        tapNamed(button);
        ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("txtInput")).isEmpty(); }))
            << "the name dialog stayed open; toasts: "
            << toasts().join(QStringLiteral(" | ")).toStdString();
    }

    void saveNoteAndGoBack(const QString &to)
    {
        tapNamed(QStringLiteral("Done"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
        pressBack();
        reach(to);
    }

    // --- what is stored ---

    static QList<QVariantMap> mainRows(const QString &sql, const QVariantList &params = {})
    {
        return readRows(DatabaseConnectionManager::mainDatabasePath(), sql, params);
    }

    // The titles of the notebooks holding the note, by its link rows.
    static QStringList notebooksOf(const QString &noteTitle)
    {
        QStringList out;
        for (const QVariantMap &row :
            mainRows(QStringLiteral("SELECT b.NotebookTitle AS t FROM NotebookXReference x "
                                    "JOIN Notes n ON n.UNoteID = x.UNoteID "
                                    "LEFT JOIN Notebook b ON b.UBookID = x.UBookID "
                                    "WHERE n.NoteTitle = ? AND x.isDeleted = 0"),
                { noteTitle }))
            out << row.value(QStringLiteral("t")).toString();
        return out;
    }

    static QStringList liveNotebooks()
    {
        QStringList out;
        for (const QVariantMap &row : mainRows(QStringLiteral(
                 "SELECT NotebookTitle FROM Notebook WHERE isDeleted = 0 ORDER BY rowid")))
            out << row.value(QStringLiteral("NotebookTitle")).toString();
        return out;
    }

    static QStringList liveTags()
    {
        QStringList out;
        for (const QVariantMap &row : mainRows(QStringLiteral(
                 "SELECT TagName FROM Tag WHERE isDeleted = 0 ORDER BY LOWER(TagName)")))
            out << row.value(QStringLiteral("TagName")).toString();
        return out;
    }

    static QStringList chips(const ContextClueView *view)
    {
        QStringList out;
        for (const ClueTagListRenderer *chip : view->clueList()->chips())
            out << chip->tagName();
        return out;
    }

    static QStringList selectedChips(const ContextClueView *view)
    {
        QStringList out;
        for (const ClueTagListRenderer *chip : view->clueList()->chips())
            if (chip->isSelected())
                out << chip->tagName();
        return out;
    }

    void tapChip(const ContextClueView *view, const QString &tag)
    {
        const QList<ClueTagListRenderer *> all = view->clueList()->chips();
        const auto chip = std::find_if(all.cbegin(), all.cend(),
            [&](const ClueTagListRenderer *c) { return c->tagName() == tag; });
        ASSERT_NE(chip, all.cend()) << "no chip " << tag.toStdString();
        tap(*chip);
    }

    static QString config(const QString &key)
    {
        return mainRows(QStringLiteral("SELECT Value FROM Config WHERE Key = ?"), { key })
            .value(0)
            .value(QStringLiteral("Value"))
            .toString();
    }

    static QString notebookId(const QString &title)
    {
        return mainRows(
            QStringLiteral("SELECT UBookID FROM Notebook WHERE NotebookTitle = ?"), { title })
            .value(0)
            .value(QStringLiteral("UBookID"))
            .toString();
    }
};

TEST_F(NotebookJourney, MakesANotebookAndFilesANoteInIt)
{
    start();
    openNotebooks();
    // The built-in notebooks; the screen starts on the default one.
    expectShelf({ kBuiltIn + u'*', kShared });
    expectNotebook(kBuiltIn, kSampleNotes, { "Weekend trip", "Welcome to Tovra" });
    EXPECT_EQ(defaultButton(), QStringLiteral("Default"));
    EXPECT_FALSE(editShown());

    // A new notebook from the header; it comes last and the screen stays.
    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(QStringLiteral("New Notebook")));
    shot(QStringLiteral("01-new-notebook"));
    nameIt(kNotebook, QStringLiteral("Save"));
    expectShelf({ kBuiltIn + u'*', kShared, kNotebook });
    expectNotebook(kBuiltIn, kSampleNotes, { "Weekend trip", "Welcome to Tovra" });

    // Its own screen: nothing in it yet.
    tapShelf(kNotebook);
    expectShelf({ kBuiltIn, kShared, kNotebook + u'*' });
    expectNotebook(kNotebook, 0, {});
    EXPECT_EQ(defaultButton(), QStringLiteral("Set as Default"));
    EXPECT_TRUE(editShown());
    shot(QStringLiteral("02-empty-notebook"));

    // A new note, moved into it in the editor's notebook chooser.
    tapNamed(QStringLiteral("NewNote"));
    reach(QStringLiteral("CreateNoteView"));
    typeInto(waitForText(QStringLiteral("Note title")), kFirstNote);
    typeInto(waitForText(QStringLiteral("Add Quick Text")), kFirstText);
    tapNamed(QStringLiteral("btnMenu"));
    tapText(QStringLiteral("Change Notebook"));
    ASSERT_NE(named(QStringLiteral("ShowNotebookPopup")), nullptr);
    ASSERT_TRUE(waitToSee(kNotebook));
    EXPECT_TRUE(sees(kBuiltIn));
    shot(QStringLiteral("03-notebook-chooser"));
    tapText(kNotebook);
    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(
        waitUntil([this] { return allNamed(QStringLiteral("ShowNotebookPopup")).isEmpty(); }));
    saveNoteAndGoBack(QString(NotebookContextView::NAME));

    // Back on the notebook screen, on the notebook the note went to.
    expectShelf({ kBuiltIn, kShared, kNotebook + u'*' });
    expectNotebook(kNotebook, 1, { kFirstNote });
    shot(QStringLiteral("04-notebook-with-the-note"));
    tapShelf(kBuiltIn);
    expectNotebook(kBuiltIn, kSampleNotes, { "Weekend trip", "Welcome to Tovra" });
    quitApp();

    EXPECT_EQ(liveNotebooks(), (QStringList { kBuiltIn, kShared, kNotebook }));
    EXPECT_EQ(notebooksOf(kFirstNote), QStringList { kNotebook });
}

TEST_F(NotebookJourney, RenamesItAndMakesItTheDefault)
{
    start();
    openNotebooks();
    // The editor's choice lasted for that run only: the default leads.
    expectShelf({ kBuiltIn + u'*', kShared, kNotebook });
    expectNotebook(kBuiltIn, kSampleNotes, { "Weekend trip", "Welcome to Tovra" });
    tapShelf(kNotebook);
    expectNotebook(kNotebook, 1, { kFirstNote });

    tap(books()->btnDefault());
    EXPECT_TRUE(waitUntil([this] { return defaultButton() == QLatin1String("Default"); }));

    tap(books()->btnEdit());
    ASSERT_TRUE(waitToSee(QStringLiteral("Edit Notebook")));
    auto *field = qobject_cast<QLineEdit *>(named(QStringLiteral("txtInput")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), kNotebook);
    nameIt(kRenamed, QStringLiteral("Done"));
    expectShelf({ kBuiltIn, kShared, kRenamed + u'*' });
    expectNotebook(kRenamed, 1, { kFirstNote });
    EXPECT_EQ(defaultButton(), QStringLiteral("Default"));
    shot(QStringLiteral("05-renamed-default"));

    // A new note from the home screen goes to the default notebook.
    pressBack();
    reach(QStringLiteral("Homescreen"));
    newNoteFromHome();
    typeInto(waitForText(QStringLiteral("Note title")), kSecondNote);
    saveNoteAndGoBack(QStringLiteral("Homescreen"));
    openNotebooks();
    expectShelf({ kBuiltIn, kShared, kRenamed + u'*' });
    expectNotebook(kRenamed, 2, { kFirstNote, kSecondNote });
    quitApp();

    EXPECT_EQ(liveNotebooks(), (QStringList { kBuiltIn, kShared, kRenamed }));
    EXPECT_EQ(notebooksOf(kFirstNote), QStringList { kRenamed });
    EXPECT_EQ(notebooksOf(kSecondNote), QStringList { kRenamed });
    EXPECT_EQ(config(QStringLiteral("NotebookID")), notebookId(kRenamed));
    EXPECT_EQ(config(QStringLiteral("NotebookTitle")), kRenamed);
}

TEST_F(NotebookJourney, StartsOnTheDefaultAndDeletesIt)
{
    start();
    openNotebooks();
    expectShelf({ kBuiltIn, kShared, kRenamed + u'*' });
    expectNotebook(kRenamed, 2, { kFirstNote, kSecondNote });
    EXPECT_EQ(defaultButton(), QStringLiteral("Default"));

    // The second note opened from its tile and moved to the built-in
    // notebook: back on the screen, both counts follow.
    openTile(kSecondNote);
    tapNamed(QStringLiteral("Edit"));
    tapNamed(QStringLiteral("btnMenu"));
    tapText(QStringLiteral("Change Notebook"));
    ASSERT_TRUE(waitToSee(kBuiltIn));
    tapText(kBuiltIn);
    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(
        waitUntil([this] { return allNamed(QStringLiteral("ShowNotebookPopup")).isEmpty(); }));
    saveNoteAndGoBack(QString(NotebookContextView::NAME));
    expectShelf({ kBuiltIn + u'*', kShared, kRenamed });
    expectNotebook(kBuiltIn, kSampleNotes + 1, { "Weekend trip", "Welcome to Tovra", kSecondNote });
    tapShelf(kRenamed);
    expectNotebook(kRenamed, 1, { kFirstNote });
    EXPECT_EQ(notebooksOf(kSecondNote), QStringList { kBuiltIn });

    tap(books()->btnEdit());
    ASSERT_TRUE(waitToSee(QStringLiteral("Edit Notebook")));
    tapNamed(QStringLiteral("Delete"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want to delete this notebook ?")));
    EXPECT_TRUE(sees(QStringLiteral("Delete Notebook : ") + kRenamed));
    shot(QStringLiteral("06-delete-question"));
    tapText(QStringLiteral("Delete"));
    EXPECT_TRUE(waitUntil([this] {
        return toasts().contains(QStringLiteral("Notebook deleted..."));
    })) << toasts().join(QStringLiteral(" | ")).toStdString();

    // Its notes are the built-in notebook's now, and that is the default.
    expectShelf({ kBuiltIn + u'*', kShared });
    expectNotebook(kBuiltIn, kSampleNotes + 2,
        { "Weekend trip", "Welcome to Tovra", kFirstNote, kSecondNote });
    EXPECT_EQ(defaultButton(), QStringLiteral("Default"));
    EXPECT_FALSE(editShown());
    shot(QStringLiteral("07-deleted"));
    quitApp();

    EXPECT_EQ(liveNotebooks(), (QStringList { kBuiltIn, kShared }));
    EXPECT_EQ(
        mainRows(QStringLiteral("SELECT 1 FROM Notebook WHERE NotebookTitle = ?"), { kRenamed })
            .size(),
        0)
        << "a notebook never synced leaves no row";
    EXPECT_EQ(notebooksOf(kFirstNote), QStringList { kBuiltIn });
    EXPECT_EQ(notebooksOf(kSecondNote), QStringList { kBuiltIn });
    EXPECT_EQ(config(QStringLiteral("NotebookID")), QStringLiteral("1"));
    EXPECT_EQ(config(QStringLiteral("NotebookTitle")), kBuiltIn);
}

TEST_F(NotebookJourney, FindsItAllAsLeftAfterARestart)
{
    start();
    EXPECT_TRUE(waitToSee(kFirstNote));
    EXPECT_TRUE(waitToSee(kSecondNote));
    openNotebooks();
    expectShelf({ kBuiltIn + u'*', kShared });
    expectNotebook(kBuiltIn, kSampleNotes + 2,
        { "Weekend trip", "Welcome to Tovra", kFirstNote, kSecondNote });
    EXPECT_EQ(defaultButton(), QStringLiteral("Default"));
    shot(QStringLiteral("08-after-a-restart"));
}

// The tags of what was saved: the words of the notes' titles and quick
// texts, and the day and month they were saved on.
TEST_F(NotebookJourney, ShowsTheTagsOfTheSavedNotes)
{
    start();
    tapNamed(QStringLiteral("drawer"));
    tapNamed(QStringLiteral("hTag"));
    reach(QStringLiteral("ContextClueView"));
    auto *tags = screen<ContextClueView>();
    ASSERT_NE(tags, nullptr);

    // One chip per stored tag, in the order listed, the first selected.
    const QStringList stored = liveTags();
    for (const char *word :
        { "rose", "bed", "planting", "tulip", "bulbs", "dig", "compost", "tuesday", "june" })
        EXPECT_TRUE(stored.contains(QLatin1String(word))) << word << " is not a tag";
    EXPECT_FALSE(stored.contains(QStringLiteral("order"))) << "a stop word became a tag";
    ASSERT_TRUE(waitUntil([&] { return chips(tags) == stored; }))
        << "the chips read " << chips(tags).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(waitToSee(QStringLiteral("All Tags (%1)").arg(stored.size())));
    EXPECT_EQ(selectedChips(tags), QStringList { stored.first() });
    // More chips than the window is wide: the row's cut end shows it goes on.
    {
        const QScrollArea *row = tags->chipScroll();
        const QWidget *viewport = row->viewport();
        const ClueTagListRenderer *last = tags->clueList()->chips().last();
        EXPECT_GT(last->mapTo(viewport, QPoint(last->width(), 0)).x(), viewport->width())
            << "the chips fit the window";
        EXPECT_TRUE(marksItsCutEndAtTheWindowsEdge(row));
    }
    EXPECT_TRUE(sees(QStringLiteral("Get Clues")));
    EXPECT_TRUE(sees(QStringLiteral("Delete Tags")));

    // A word of a title finds its note; a month, every note saved in it.
    const auto itemsOf = [&](const QString &tag, const QStringList &titles) {
        tapChip(tags, tag);
        EXPECT_TRUE(waitUntil([&] { return selectedChips(tags) == QStringList { tag }; }));
        EXPECT_TRUE(waitUntil([&] { return tiles() == titles; }))
            << tag.toStdString() << " shows " << tiles().join(QStringLiteral(" | ")).toStdString();
    };
    itemsOf(QStringLiteral("bed"), { kFirstNote });
    shot(QStringLiteral("09-tags"));
    itemsOf(QStringLiteral("bulbs"), { kSecondNote });
    itemsOf(QStringLiteral("june"), { kFirstNote, kSecondNote });
    EXPECT_TRUE(sees(QStringLiteral("June 2025")));

    // Clues for the selected tag: the desktop has no web look-up, so it
    // finds none, and nothing can be attached.
    tapNamed(QStringLiteral("btnRecommendation"));
    ASSERT_NE(named(QStringLiteral("ClueComponent")), nullptr);
    EXPECT_TRUE(waitUntil([this] {
        return toasts().contains(QStringLiteral(
            "\nAah..Tovra couldn't find any clues for your tags..try with other tags\n"));
    })) << toasts().join(QStringLiteral(" | ")).toStdString();
    QWidget *attach = named(QStringLiteral("btnRecommendationAction"));
    ASSERT_NE(attach, nullptr);
    EXPECT_FALSE(attach->isEnabled());
    // The five sources run past the window: the cut end of their row is marked.
    {
        const QWidget *panel = named(QStringLiteral("ClueComponent"));
        ASSERT_NE(panel, nullptr);
        const QWidget *sources = panel->findChild<QWidget *>(QStringLiteral("optionList"));
        ASSERT_NE(sources, nullptr);
        EXPECT_TRUE(marksItsCutEndAtTheWindowsEdge(sources)) << "the clue sources";
    }
    shot(QStringLiteral("10-no-clues"));
    // Back closes the panel only.
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("ClueComponent")).isEmpty(); }));
    EXPECT_EQ(activeScreenName(), QStringLiteral("ContextClueView"));
    EXPECT_EQ(
        mainRows(QStringLiteral("SELECT 1 FROM NoteRecommendation WHERE isDeleted = 0")).size(), 0);

    // A note opened from the tags and given a longer title: back on the
    // tags, its new word is a tag.
    itemsOf(QStringLiteral("bulbs"), { kSecondNote });
    openTile(kSecondNote);
    tapNamed(QStringLiteral("Edit"));
    QWidget *title = findText(kSecondNote);
    ASSERT_NE(title, nullptr);
    tap(title);
    QTest::keyClick(stage().windowHandle(), Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" autumn"));
    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
    // Back at once: the title's tags are still being written.
    pressBack();
    reach(QStringLiteral("ContextClueView"));
    tags = screen<ContextClueView>();
    ASSERT_TRUE(waitUntil([&] { return chips(tags).contains(QStringLiteral("autumn")); }))
        << "the chips read " << chips(tags).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(chips(tags), liveTags());

    // Deleting a tag: the chosen one goes, its note stays.
    tapNamed(QStringLiteral("btnDelete"));
    ASSERT_TRUE(waitUntil([this] { return !visible<TagsDeletePopup>().isEmpty(); }));
    auto *popup = visible<TagsDeletePopup>().first();
    QList<ClueTagListRenderer *> offered = popup->findChildren<ClueTagListRenderer *>();
    const auto compost = std::find_if(offered.cbegin(), offered.cend(),
        [](const ClueTagListRenderer *c) { return c->tagName() == QLatin1String("compost"); });
    ASSERT_NE(compost, offered.cend());
    tap(*compost);
    shot(QStringLiteral("11-tag-deletion"));
    tapText(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil([this] { return visible<TagsDeletePopup>().isEmpty(); }))
        << "the deletion pop-up stayed open; toasts: "
        << toasts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(toasts().contains(QStringLiteral("\nSelected tags deleted successfully\n")));
    EXPECT_TRUE(waitUntil([&] { return chips(tags) == liveTags(); }))
        << "the chips read " << chips(tags).join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(liveTags().contains(QStringLiteral("compost")));
    EXPECT_TRUE(sees(QStringLiteral("All Tags (%1)").arg(liveTags().size())));
    EXPECT_EQ(selectedChips(tags), QStringList { liveTags().first() });
    shot(QStringLiteral("12-tag-deleted"));
    quitApp();
    EXPECT_EQ(mainRows(QStringLiteral("SELECT 1 FROM NoteAttachment WHERE AttachmentTitle = ? "
                                      "AND isDeleted = 0"),
                  { kFirstText })
                  .size(),
        1)
        << "the quick text went with its tag";
}

} // namespace

TEST(Journey, Notebooks)
{
    JourneyRun run;
    for (const char *step : { "NotebookJourney.MakesANotebookAndFilesANoteInIt",
             "NotebookJourney.RenamesItAndMakesItTheDefault",
             "NotebookJourney.StartsOnTheDefaultAndDeletesIt",
             "NotebookJourney.FindsItAllAsLeftAfterARestart",
             "NotebookJourney.ShowsTheTagsOfTheSavedNotes" })
        ASSERT_TRUE(run.run(QLatin1String(step))) << step;
}
