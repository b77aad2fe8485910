/*
 * Drives a quick-text note row through a real stage, screen and test database, and checks what it
 * shows, what it writes to its shared record and what it stores. The base fixture builds the
 * window and offers small gestures (focus, type, clear, leave); table-driven suites derive from it
 * and vary screen, density, title or edit. A title is watched in three places: the text on screen,
 * the in-memory record kept by the fixture, and the database row, which is expected to change when
 * the focus leaves. The screen name and the AppModel settings have to be in place before the row
 * is built.
 */
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"

#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "support/DrawnColour.h"
#include "support/MainDbFixture.h"
#include "ui/LayoutCheck.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper limit in milliseconds for a focus change; the wait ends as soon as the condition holds, so
// a passing test seldom spends it.
constexpr int WaitMs = 2000;
const QString Stamp = QStringLiteral("2026-03-01 10:00:00");

// A screen of the given name holding one quick-text row over a plain field
// that can take the focus away; the row's record is kept here, as the note
// screen's item list keeps it.
class QuickNoteTitleRendererTest : public MainDbFixture
{
protected:
    // AppModel is one instance shared by the whole test process, so the two settings are saved
    // before they are overwritten and put back in TearDown. Tests that need another density or a
    // viewed note change them after this and before open().
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &m = AppModel::getInstance();
        savedDensity = m.deviceRes;
        savedEditable = m.bNoteEditable;
        m.deviceRes = QStringLiteral("HIGH");
        m.bNoteEditable = true;
        m.clearPopups();
        // Parent note of the attachment "Q1" that open() and openStored() describe.
        addNote("N1", Stamp);
    }

    void TearDown() override
    {
        // The window goes first, while the settings it was built under still hold. After this line
        // quick and other no longer point to live widgets until open() sets them again.
        stage.reset();
        AppModel &m = AppModel::getInstance();
        m.clearPopups();
        m.deviceRes = savedDensity;
        m.bNoteEditable = savedEditable;
        settle();
        MainDbFixture::TearDown();
    }

public:
    // inList: the row stands in a scrolled list, as the note screen's items do.
    void open(
        const QString &screenName, const QString &title, int rowWidth = 480, bool inList = false)
    {
        // Calling open() again in one test replaces the previous stage and its widgets, which the
        // density loop further down relies on. The new stage is built before the old one is
        // destroyed.
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([screenName] { return new Screen(screenName); });
        Screen *screen = stage->screens()->activeScreen();
        QWidget *holder = screen;
        if (inList) {
            // The note's item list is a bare scroll area, whose viewport
            // paints the base colour.
            auto *list = new QAbstractScrollArea(screen);
            list->setGeometry(0, 100, 480, 400);
            holder = list->viewport();
        }
        quick = new QuickNoteTitleRenderer(holder);
        // The list itself starts at y 100, so the row's top is at y 100 of the screen in both
        // layouts.
        quick->move(0, inList ? 0 : 100);
        row = ItemRow(QVariantMap { { "UNoteAttachmentID", "Q1" }, { "UNoteID", "N1" },
            { "AttachmentType", "QuickNote" }, { "AttachmentTitle", title }, { "isSynced", 0 } });
        // The row gets its record through this variant, and edits made in the field are later read
        // back through the row member, so both must refer to the same record.
        quick->setData(row.toVariant());
        // Only the width is imposed; the height is the one the row has after taking its data. A
        // preview row may end up wider than asked, as the width tests show.
        quick->resize(rowWidth, quick->height());
        // At y 600 it lies clear of the row and of the list, which ends at y 500.
        other = new QLineEdit(screen);
        other->setGeometry(0, 600, 480, 40);
        stage->show();
        QApplication::setActiveWindow(stage.get());
        // A failed ASSERT here leaves open() but not the calling test, which would then run on
        // with a window that is not active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        // Activating a window can hand the focus to one of its children; tests start with no
        // focused field so that a focus gain is really caused by the step under test.
        stage->clearKeyboardFocus();
    }

    // A note screen row over a stored quick text.
    void openStored(const QString &title)
    {
        addAttachment("Q1", "N1", "QuickNote", title, QString(), Stamp);
        // Marks the stored row as synced so that a later 0 shows that a save took place. The
        // in-memory record made by open() says 0 from the start, so only the database value is
        // useful for this.
        exec("UPDATE NoteAttachment SET isSynced = 1 WHERE UNoteAttachmentID = 'Q1'");
        open("CreateNoteView", title);
    }

    // Puts the pointer 20 pixels below the row's top and then gives the focus with the mouse as
    // its reason, like a tap. Returns false if the focus has not arrived within the limit, so
    // callers assert on it.
    bool focus()
    {
        QCursor::setPos(stage->mapToGlobal(QPoint(60, 120)));
        quick->field()->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([this] { return quick->field()->hasFocus(); }, WaitMs);
    }

    // Moves the focus to the plain field, which is what triggers a save. The return value speaks
    // only of the focus: tests call settle() before they read the database.
    bool leave()
    {
        other->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([this] { return !quick->field()->hasFocus(); }, WaitMs);
    }

    // Keys are sent straight to the field whether or not it has the focus, which lets a test show
    // that a viewed note ignores them.
    void type(const QString &text) { QTest::keyClicks(quick->field(), text); }

    // Selecting everything first makes the deletion a single change from the full text to none,
    // with no shorter texts in between.
    void clearAll()
    {
        quick->field()->selectAll();
        QTest::keyClick(quick->field(), Qt::Key_Backspace);
    }

    // Reads the title from the database, unlike the row member, which already follows the typing
    // before any save.
    QString stored()
    {
        return scalar("SELECT AttachmentTitle FROM NoteAttachment WHERE UNoteAttachmentID = 'Q1'")
            .toString();
    }
    int storedSynced()
    {
        return scalar("SELECT isSynced FROM NoteAttachment WHERE UNoteAttachmentID = 'Q1'").toInt();
    }

    // Live tag links of the attachment as "name/trait", for example "milk/3". Sorting makes the
    // result independent of the order in which the query returns them.
    QStringList storedTags()
    {
        QStringList out;
        for (const auto &r : query("SELECT t.TagName, t.ContextualTrait FROM NoteAttachmentTags l "
                                   "JOIN Tag t ON t.UTagID = l.UTagID "
                                   "WHERE l.UNoteAttachmentID = 'Q1' AND l.isDeleted = 0"))
            out << r["TagName"].toString() + "/" + r["ContextualTrait"].toString();
        out.sort();
        return out;
    }

    std::unique_ptr<Stage> stage;
    QuickNoteTitleRenderer *quick = nullptr;
    QLineEdit *other = nullptr;
    // Kept for the whole test so that changes the field makes to the record can be seen from
    // outside the widget.
    ItemRow row;
    QString savedDensity;
    bool savedEditable = false;
};

struct FormCase
{
    // Used as the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores. The same holds for the other case tables.
    const char *name;
    QString screen;
    QuickNoteTitleRenderer::Form form;
    bool frame;
    bool takesFocus;
    // Where a tap on the text goes: no pop-up, or one with / without
    // "DELETE_ONLY".
    enum class Tap { Nothing, Options } textTap;
};

// GoogleTest prints the parameter through this operator when a case fails; without it the report
// would show raw bytes.
std::ostream &operator<<(std::ostream &os, const FormCase &c)
{
    return os << c.name;
}

class QuickNoteFormTest : public QuickNoteTitleRendererTest,
                          public testing::WithParamInterface<FormCase>
{
};

TEST_P(QuickNoteFormTest, TheActiveScreenChoosesTheForm)
{
    const FormCase &c = GetParam();
    open(c.screen, "Pick up the keys");
    EXPECT_EQ(quick->form(), c.form);
    EXPECT_EQ(quick->drawsFrame(), c.frame);
    EXPECT_TRUE(quick->showsDeleteMark()) << "the note is editable";
    EXPECT_EQ(quick->text(), "Pick up the keys");

    // In a scrolling text widget mouse events arrive at the viewport, so the click is sent there
    // and not to the field itself.
    QTest::mouseClick(quick->field()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(quick->field()->hasFocus(), c.takesFocus);
    auto *popup = qobject_cast<PlaceholderPopup *>(AppModel::getInstance().topPopup());
    if (c.textTap == FormCase::Tap::Nothing) {
        EXPECT_EQ(popup, nullptr);
    } else {
        // Asserted, not just expected, because the lines below dereference the pop-up.
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->objectName(), "ItemOptionPopup");
        const QVariantMap fields = popup->data().toMap();
        EXPECT_TRUE(ItemRow::of(fields["dataObj"]).sameRecord(row));
        // The missing key is what tells a tap on the text from a tap on the delete mark, which
        // sends "DELETE_ONLY".
        EXPECT_FALSE(fields.contains("optType"));
    }
}

// The note screen is the only case that takes the focus, and the home screen the only one without
// a frame. Search, tags and notebook share one form and open the options instead.
INSTANTIATE_TEST_SUITE_P(Screens, QuickNoteFormTest,
    testing::Values(
        FormCase { "NoteScreen", "CreateNoteView", QuickNoteTitleRenderer::Form::NoteScreen, true,
            true, FormCase::Tap::Nothing },
        FormCase { "Search", "SearchView", QuickNoteTitleRenderer::Form::Preview, true, false,
            FormCase::Tap::Options },
        FormCase { "Tags", "ContextClueView", QuickNoteTitleRenderer::Form::Preview, true, false,
            FormCase::Tap::Options },
        FormCase { "Notebook", "NotebookContextView", QuickNoteTitleRenderer::Form::Preview, true,
            false, FormCase::Tap::Options },
        FormCase { "HomeHasNoFrame", "Homescreen", QuickNoteTitleRenderer::Form::Home, false, false,
            FormCase::Tap::Nothing },
        FormCase { "Locations", "LocationsView", QuickNoteTitleRenderer::Form::Other, true, false,
            FormCase::Tap::Nothing }),
    [](const auto &info) { return std::string(info.param.name); });

struct WidthCase
{
    const char *density;
    int width;
};

std::ostream &operator<<(std::ostream &os, const WidthCase &c)
{
    return os << c.density;
}

class QuickNotePreviewWidthTest : public QuickNoteTitleRendererTest,
                                  public testing::WithParamInterface<WidthCase>
{
};

TEST_P(QuickNotePreviewWidthTest, PreviewTilesKeepTheirLeastWidthByDensity)
{
    // Replaces the "HIGH" from SetUp and must come before open(), which builds the row.
    AppModel::getInstance().deviceRes = GetParam().density;
    // A width of 100 is below every expected minimum, so the result can come only from the
    // density. At 560 the tile is even wider than the 480-pixel stage.
    open("SearchView", "Short", 100);
    EXPECT_EQ(quick->textWidth(), GetParam().width);
    EXPECT_GE(quick->width(), GetParam().width) << "the tile is never narrower than its text";
}

INSTANTIATE_TEST_SUITE_P(Densities, QuickNotePreviewWidthTest,
    testing::Values(WidthCase { "VERY_VERY_HIGH", 560 }, WidthCase { "VERY_HIGH", 440 },
        WidthCase { "HIGH", 380 }, WidthCase { "MEDIUM", 320 }, WidthCase { "LOW", 320 }),
    [](const auto &info) { return std::string(info.param.density); });

TEST_F(QuickNoteTitleRendererTest, ElsewhereTheTextIsTheStageWidthLessForty)
{
    // The row is made 600 wide on a 480-wide stage to tell the two apart: the stage gives 440,
    // while the row's own width would give 560.
    open("CreateNoteView", "Short", 600);
    EXPECT_EQ(quick->textWidth(), 480 - 40);
}

struct CutCase
{
    const char *name;
    QString screen;
    QString title;
    QString shown;
};

std::ostream &operator<<(std::ostream &os, const CutCase &c)
{
    return os << c.name;
}

class QuickNoteCutTest : public QuickNoteTitleRendererTest,
                         public testing::WithParamInterface<CutCase>
{
};

TEST_P(QuickNoteCutTest, WhatARowShowsOfItsTitle)
{
    const CutCase &c = GetParam();
    open(c.screen, c.title);
    EXPECT_EQ(quick->text(), c.shown);
    EXPECT_EQ(quick->shownLabel(), c.shown);
    // The colour goes by the text shown, so a title stored as "Add Quick Text" is drawn as a
    // placeholder just like an empty one.
    EXPECT_EQ(quick->textColor(),
        c.shown == "Add Quick Text" ? QuickNoteTitleRenderer::PLACEHOLDER_COLOR
                                    : QuickNoteTitleRenderer::TEXT_COLOR);
    EXPECT_EQ(row.value("AttachmentTitle").toString(), c.title) << "showing writes nothing";
}

// The 301st character is a different letter, so a cut one place too late would show a "b".
const QString Long301 = QString(300, u'a') + u'b';

// Previews cut after 300 characters and add "...", so 301 characters become 303 shown, while
// exactly 300 stay as they are. The trimming case has 304 characters with its blanks: cutting
// first would leave two blanks, 298 letters and dots, whereas trimming first leaves 300 letters
// and no cut.
INSTANTIATE_TEST_SUITE_P(Cases, QuickNoteCutTest,
    testing::Values(CutCase { "PreviewCuts301", "SearchView", Long301, QString(300, u'a') + "..." },
        CutCase { "PreviewKeeps300", "ContextClueView", QString(300, u'a'), QString(300, u'a') },
        CutCase { "PreviewTrimsBeforeCutting", "NotebookContextView",
            "  " + QString(300, u'a') + "  ", QString(300, u'a') },
        CutCase { "NoteScreenKeepsItAll", "CreateNoteView", Long301, Long301 },
        CutCase { "NoteScreenTrims", "CreateNoteView", "  Call Ann ", "Call Ann" },
        CutCase { "EmptyIsThePlaceholder", "CreateNoteView", "", "Add Quick Text" },
        CutCase { "StoredPlaceholder", "SearchView", "Add Quick Text", "Add Quick Text" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickNoteTitleRendererTest, TypingWritesTheSharedRecordAndCapitalisesOnlyALoneCharacter)
{
    open("CreateNoteView", "Add Quick Text");
    // Built from the same variant as the row's data; seeing the typed text here shows that the
    // record is shared and not copied.
    const ItemRow holder = ItemRow::of(row.toVariant()); // another list holding the row
    ASSERT_TRUE(focus());
    EXPECT_EQ(quick->text(), QString()) << "typing starts on an empty line";
    EXPECT_EQ(quick->tapAreaText(), QString()) << "the tap area empties while focused";
    type("h");
    EXPECT_EQ(quick->text(), "H");
    // The "w" after the full stop stays small, so capitals are not applied per sentence.
    type("ello. world");
    EXPECT_EQ(quick->text(), "Hello. world") << "longer texts are not touched";
    EXPECT_EQ(holder.value("AttachmentTitle").toString(), "Hello. world");

    // An emptied field gets the placeholder back fully selected, so the next key replaces all of
    // it: "x" gives "X" and not "Add Quick Textx".
    clearAll();
    EXPECT_EQ(quick->text(), "Add Quick Text");
    EXPECT_EQ(quick->field()->textCursor().selectedText(), "Add Quick Text");
    EXPECT_EQ(quick->textColor(), QuickNoteTitleRenderer::PLACEHOLDER_COLOR);
    EXPECT_EQ(holder.value("AttachmentTitle").toString(), "Add Quick Text");
    type("x");
    EXPECT_EQ(quick->text(), "X");
    EXPECT_EQ(quick->textColor(), QuickNoteTitleRenderer::TEXT_COLOR);

    type("y");
    QTest::keyClick(quick->field(), Qt::Key_Backspace);
    EXPECT_EQ(quick->text(), "X") << "every change leaving one character";
}

TEST_F(QuickNoteTitleRendererTest, AComposedFirstWordWaitsForItsCommit)
{
    open("CreateNoteView", "Add Quick Text");
    ASSERT_TRUE(focus());
    // Text still being composed is not yet part of the field's document, so the field reads as
    // empty although the user sees an "h". Putting the placeholder back at this point, as happens
    // after a deletion, would disturb the composition.
    QInputMethodEvent composing(QStringLiteral("h"), {});
    QApplication::sendEvent(quick->field(), &composing);
    EXPECT_EQ(quick->text(), QString()) << "no placeholder under the composition";
    EXPECT_EQ(row.value("AttachmentTitle").toString(), "Add Quick Text");
    // An event with a commit string and no composing text ends the composition; only now do the
    // capital and the write to the record follow.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("h"));
    QApplication::sendEvent(quick->field(), &commit);
    EXPECT_EQ(quick->text(), "H");
    EXPECT_EQ(row.value("AttachmentTitle").toString(), "H");
}

TEST_F(QuickNoteTitleRendererTest, TheThousandAndFirstCharacterCannotBeTyped)
{
    open("CreateNoteView", "Add Quick Text");
    ASSERT_TRUE(focus());
    QInputMethodEvent commit;
    // The limit is tried both ways: 1005 characters arriving at once are cut to 1000, and then two
    // single key presses add nothing.
    commit.setCommitString(QString(1005, u'w'));
    QApplication::sendEvent(quick->field(), &commit);
    type("zz");
    EXPECT_EQ(quick->text().size(), 1000);
    EXPECT_EQ(row.value("AttachmentTitle").toString().size(), 1000);
}

TEST_F(QuickNoteTitleRendererTest, AViewedNoteRefusesTheTouchAndShowsNoDeleteMark)
{
    // Set before open() so that the row is built for a viewed note.
    AppModel::getInstance().bNoteEditable = false;
    open("CreateNoteView", "Trip plans");
    stage->setSoftKeyboardGeometryForTesting(QRect(0, 500, 480, 300));
    EXPECT_FALSE(quick->showsDeleteMark());
    QTest::mouseClick(quick->field()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCoreApplication::processEvents();
    EXPECT_FALSE(quick->field()->hasFocus());
    EXPECT_FALSE(stage->isSoftKeyboardOpen());
    // The field has no focus here, but the key is delivered to it directly, so the unchanged text
    // shows that the field itself refuses input.
    type("x");
    EXPECT_EQ(quick->text(), "Trip plans");
    QTest::mouseClick(quick, Qt::LeftButton, {}, QPoint(quick->width() - 5, 10));
    EXPECT_EQ(AppModel::getInstance().topPopup(), nullptr)
        << "a row made on a viewed note has no delete zone";
}

// The delete mark is taller than one line of the smaller fonts.
TEST_F(QuickNoteTitleRendererTest, TheDeleteMarkStaysInsideTheRowAtEveryDensity)
{
    for (const char *density : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" })
        for (const char *screen : { "CreateNoteView", "SearchView" }) {
            // Names the density and screen in any failure, since all ten combinations run inside
            // one test.
            SCOPED_TRACE(std::string(density) + " " + screen);
            AppModel::getInstance().deviceRes = QString::fromLatin1(density);
            open(screen, "Call Ann");
            ASSERT_TRUE(quick->showsDeleteMark());
            EXPECT_EQ(quick->height(), quick->heightForWidth(quick->width()));
            // Layout warnings are tolerated; any other reported problem, such as a child reaching
            // outside the row, fails the test.
            for (const LayoutCheck::Problem &p : LayoutCheck::check(quick))
                EXPECT_TRUE(p.isWarning()) << p.toString().toStdString();
        }
}

TEST_F(QuickNoteTitleRendererTest, TheDeleteZoneOpensTheOptionsWithDeleteOnly)
{
    open("CreateNoteView", "Call Ann");
    // The miss is tried first, while no pop-up is open. The pair fixes the border exactly: one
    // pixel left of the start does nothing, and the start itself already belongs to the zone.
    QTest::mouseClick(quick, Qt::LeftButton, {}, QPoint(quick->deleteZoneStart() - 1, 4));
    EXPECT_EQ(AppModel::getInstance().topPopup(), nullptr) << "left of the zone";
    QTest::mouseClick(quick, Qt::LeftButton, {}, QPoint(quick->deleteZoneStart(), 4));
    auto *popup = qobject_cast<PlaceholderPopup *>(AppModel::getInstance().topPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), "ItemOptionPopup");
    const QVariantMap fields = popup->data().toMap();
    EXPECT_EQ(fields["optType"].toString(), "DELETE_ONLY");
    EXPECT_TRUE(ItemRow::of(fields["dataObj"]).sameRecord(row));
}

struct SaveCase
{
    const char *name;
    QString stored;
    // Runs between gaining and losing the focus. It gets the fixture as an argument, which is why
    // the fixture's gesture helpers are public.
    std::function<void(QuickNoteTitleRendererTest &)> edit;
    QString after; // stored title afterwards
    // Checked through the sync flag: openStored() sets it to 1, and a save is expected to bring it
    // back to 0.
    bool saved;
    QStringList tags;
};

std::ostream &operator<<(std::ostream &os, const SaveCase &c)
{
    return os << c.name;
}

class QuickNoteSaveTest : public QuickNoteTitleRendererTest,
                          public testing::WithParamInterface<SaveCase>
{
};

TEST_P(QuickNoteSaveTest, AFocusOutSavesOnlyAChange)
{
    const SaveCase &c = GetParam();
    openStored(c.stored);
    ASSERT_TRUE(focus());
    c.edit(*this);
    ASSERT_TRUE(leave());
    // Lets the work started by the focus loss finish before the database is read.
    settle();
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(storedSynced(), c.saved ? 0 : 1);
    EXPECT_EQ(storedTags(), c.tags);
    EXPECT_EQ(quick->shownLabel(), c.after);
    // Away from the focus the field is locked again and the tap area gets back the dots it loses
    // while focused.
    EXPECT_TRUE(quick->field()->isReadOnly());
    EXPECT_EQ(quick->tapAreaText(), "...");
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// Typing two blanks changes the text, but it trims back to "Call Ann" and is not saved. "buy"
// occurs twice in the typed case yet gives one tag, in small letters. Clearing stores the
// placeholder as a real change, so its three words become tags, while the untouched new text has
// none because no save ran.
INSTANTIATE_TEST_SUITE_P(Cases, QuickNoteSaveTest,
    testing::Values(SaveCase { "UntouchedNewText", "Add Quick Text",
                        [](QuickNoteTitleRendererTest &) {}, "Add Quick Text", false, {} },
        SaveCase { "Typed", "Add Quick Text",
            [](QuickNoteTitleRendererTest &t) { t.type("buy milk, buy eggs"); },
            "Buy milk, buy eggs", true, { "buy/3", "eggs/3", "milk/3" } },
        SaveCase { "OnlyBlanksAtTheEnds", "Call Ann",
            [](QuickNoteTitleRendererTest &t) { t.type("  "); }, "Call Ann", false, {} },
        SaveCase { "ClearedBecomesTheNewText", "Call Ann",
            [](QuickNoteTitleRendererTest &t) { t.clearAll(); }, "Add Quick Text", true,
            { "add/3", "quick/3", "text/3" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickNoteTitleRendererTest, AFailedSaveIsSavedAgainAtTheNextFocusOut)
{
    openStored("Call Ann");
    // Makes every update of the table fail. It has to come after openStored(), which itself
    // updates the row to set the sync flag.
    exec("CREATE TRIGGER f BEFORE UPDATE ON NoteAttachment "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(focus());
    type(" today");
    ASSERT_TRUE(leave());
    settle();
    EXPECT_EQ(stored(), "Call Ann");
    EXPECT_EQ(toasts(), QStringList { "NoteAttachmentDAO Error...refused" });
    EXPECT_EQ(quick->text(), "Call Ann today") << "the typed text stays shown";
    EXPECT_EQ(row.value("AttachmentTitle").toString(), "Call Ann today");
    EXPECT_EQ(quick->shownLabel(), "Call Ann") << "the label is what the store holds";

    exec("DROP TRIGGER f");
    // Nothing is typed this time, yet the text is saved. The row must therefore compare with what
    // the store last accepted, "Call Ann", and not with the text present when the focus came in.
    ASSERT_TRUE(focus());
    ASSERT_TRUE(leave());
    settle();
    EXPECT_EQ(stored(), "Call Ann today");
    EXPECT_EQ(quick->shownLabel(), "Call Ann today");
    EXPECT_EQ(storedSynced(), 0);
}

// The tap area under the text holds "..." in white, drawn on the white row
// so that it does not show: in the note's list too, whose rows draw their
// text in the list's text colour unless told otherwise.
TEST_F(QuickNoteTitleRendererTest, TheTapAreaDoesNotShowOnTheNoteScreensList)
{
    open("CreateNoteView", "Buy milk", 480, true);
    QLabel *tapArea = nullptr;
    // The label is found by its dots, which works only while the field is unfocused, because
    // focusing empties the tap area.
    for (QLabel *label : quick->findChildren<QLabel *>())
        if (label->text() == QLatin1String("..."))
            tapArea = label;
    ASSERT_NE(tapArea, nullptr);
    // Lightness runs from 0 for black to 255 for white, so a darkest pixel above 200 means that
    // nothing dark was drawn in the tap area.
    const int darkest = darkestDrawnColour(quick, tapArea->geometry()).lightness();
    EXPECT_GT(darkest, 200) << "the dots show in a dark colour";
}

} // namespace
