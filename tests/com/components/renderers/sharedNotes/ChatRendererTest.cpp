/*
 * Puts chat bubbles on a phone-sized stage and checks what they show, how they wrap and measure,
 * and what a tap or long press sets off. A row map goes to the bubble through setData and into the
 * fake host's list, where selection is looked up by rowid. Results are read from the bubble, the
 * host, the popup on top, the active screen and the AppModel singleton. That singleton also
 * carries the density and the selection mode, so a test sets these before it builds or taps a
 * bubble. Clock and press timer are under the test's control.
 */
#include "com/components/renderers/sharedNotes/ChatRenderer.h"

#include "clock/Clock.h"
#include "clock/StepTimer.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "support/FakeChatHost.h"
#include "support/MainDbFixture.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using Place = ChatTextBubble::Place;

// The time line depends on this date: kToday falls on the same day and shows as "at 9:05 am",
// while kEarlier shows with its day, "Wed Mar 4, 9:05 pm". The zone matches the one given to the
// fixture's clock.
const QDateTime kNow(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc());
const QDateTime kToday(QDate(2026, 6, 10), QTime(9, 5), QTimeZone::utc());
const QDateTime kEarlier(QDate(2026, 3, 4), QTime(21, 5), QTimeZone::utc());

// The ids follow from the row id, so a test can work them out again: row 3 has NoteID N-3 and
// ShareID 43. The text goes under NoteTitle for plain messages and notices as well as for notes.
QVariantMap chatRow(qint64 id, const char *kind, const char *shareType, const QString &text,
    const QDateTime &when = kToday)
{
    return { { "rowid", id }, { "NotificationType", kind }, { "ShareType", shareType },
        { "NoteTitle", text }, { "NoteID", u"N-%1"_s.arg(id) }, { "ShareID", 40 + id },
        { "isNoteViewed", false }, { "isNoteDeleted", false }, { "SharedDateTime", when },
        { "isSelected", false } };
}

QVariantMap noteRow(qint64 id, const char *shareType, bool viewed, bool deleted)
{
    QVariantMap r = chatRow(id, "NOTE", shareType, u"Trip plan"_s);
    r.insert(u"isNoteViewed"_s, viewed);
    r.insert(u"isNoteDeleted"_s, deleted);
    return r;
}

// The bubbles stand in a chat screen on a phone stage; the dialogs they open
// are stand-ins that keep what they are handed.
class ChatRendererTest : public MainDbFixture
{
protected:
    // The model is shared by the whole test program, so popups, share ids, selection mode and
    // density are put back to known values before the stage and its first screen exist.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &m = AppModel::getInstance();
        m.clearPopups();
        m.sharedID.clear();
        m.sharedNoteID.clear();
        m.isChatSelectionModeOn = false;
        m.deviceRes = u"HIGH"_s;
        UiRegistry::registerPopup(u"AlertPopup"_s,
            [](const QVariant &data) { return new PlaceholderPopup(u"AlertPopup"_s, data); });
        // Counting the event tells a tap that asks for a download from one that opens a note or
        // offers a deleted one.
        m.addEventListener(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE), &listener,
            [this](const AppModelEvent &) { ++downloads; });
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        PopupStackBinding::bind(*stage);
        stage->show();
        stage->screens()->pushScreen([] { return new Screen(u"UserChatView"_s); });
        // Bubbles get this screen as parent, and the alert test expects it as the owner of the
        // popup. It must be updated whenever another screen becomes the chat screen.
        host.owner = stage->screens()->activeScreen();
    }

    void TearDown() override
    {
        // The stage goes first, so screens and the bubbles on them are torn down while the model
        // and the base fixture's set-up are still in place.
        stage.reset();
        AppModel &m = AppModel::getInstance();
        m.clearPopups();
        m.isChatSelectionModeOn = false;
        MainDbFixture::TearDown();
    }

    // The row also goes into the host's list, because rowSelected() looks there. No layout manages
    // the bubble, so its height is set by hand from heightForWidth. The active screen is its
    // parent and deletes it in the end; loops that build several delete theirs earlier.
    ChatRenderer *bubble(const QVariantMap &row, int width = 480)
    {
        host.rows.append(row);
        auto *b = new ChatRenderer(&host, stage->screens()->activeScreen());
        b->setData(row);
        b->setGeometry(0, 0, width, b->heightForWidth(width));
        b->show();
        return b;
    }

    // The point is near the top left corner of the row. For a short own text, whose body stands at
    // the right, that is beside the body, so the tap counts for the whole row.
    static void click(ChatBubble *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); }
    void longPress(ChatBubble *b)
    {
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        // Time moves on while the button is down, which makes the hold long enough without a real
        // wait. Advancing after the release would leave a plain tap.
        StepTimer::advance(ChatBubble::PRESS_MS);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Reads the host's rows and not the bubble. An id that is not in the list also answers false.
    bool rowSelected(qint64 id) const
    {
        for (const QVariantMap &r : host.rows)
            if (r.value(u"rowid"_s).toLongLong() == id)
                return r.value(u"isSelected"_s).toBool();
        return false;
    }
    QString topName() const { return AppModel::getInstance().topPopupName(); }
    // Gives an empty map when no popup is up or the top one is of another type, so a lookup in it
    // yields empty strings.
    QVariantMap topData() const
    {
        auto *p = qobject_cast<PlaceholderPopup *>(AppModel::getInstance().topPopup());
        return p ? p->data().toMap() : QVariantMap();
    }

    // Members are destroyed in reverse order, so the manual timer, the clock and the host outlive
    // the stage. Bubbles hold a pointer to the host and need it for as long as they exist.
    StepTimer::ManualScope manual;
    ScopedClock clock { kNow, "UTC" };
    FakeChatHost host;
    std::unique_ptr<Stage> stage;
    int downloads = 0;
};

TEST_F(ChatRendererTest, WhatARowShowsByKindSideAndNoteState)
{
    struct Case
    {
        const char *what;
        QVariantMap row;
        const char *heading;
        const char *message;
        const char *timeLine;
        Place place;
        quint32 fill;
    };
    // ShareType alone decides side and colour: SHARED stands right in the own colour, RECEIVED
    // left in the buddy's. For notes the deleted flag wins over the viewed one in the state line,
    // and that line ends in a blank before the line break.
    const Case cases[] {
        { "own text", chatRow(1, "MESSAGE", "SHARED", u"On my way"_s), "", "On my way",
            "at 9:05 am", Place::Right, ChatBubble::OWN_COLOR },
        { "buddy's text of another day", chatRow(1, "MESSAGE", "RECEIVED", u"Hi"_s, kEarlier), "",
            "Hi", "Wed Mar 4, 9:05 pm", Place::Left, ChatBubble::BUDDY_COLOR },
        { "request notice", chatRow(1, "CONTACT_REQUEST_MESSAGE", "RECEIVED", u"Add me"_s), "",
            "Add me", "at 9:05 am", Place::Left, ChatBubble::BUDDY_COLOR },
        { "own accept notice", chatRow(1, "CONTACT_ACCEPT_MESSAGE", "SHARED", u"Accepted"_s), "",
            "Accepted", "at 9:05 am", Place::Right, ChatBubble::OWN_COLOR },
        { "unfriend notice", chatRow(1, "CONTACT_UNFRIEND", "RECEIVED", u"Gone"_s), "", "Gone",
            "at 9:05 am", Place::Left, ChatBubble::BUDDY_COLOR },
        { "note to download", noteRow(1, "RECEIVED", false, false), "Shared Note - ",
            "Note Title: Trip plan", "Tap to download note \nat 9:05 am", Place::Left,
            ChatBubble::BUDDY_COLOR },
        { "note to open", noteRow(1, "SHARED", true, false), "Shared Note - ",
            "Note Title: Trip plan", "Tap to open note \nat 9:05 am", Place::Right,
            ChatBubble::OWN_COLOR },
        { "deleted note, whether viewed or not", noteRow(1, "RECEIVED", false, true),
            "Shared Note - ", "Note Title: Trip plan", "Note is deleted \nat 9:05 am", Place::Left,
            ChatBubble::BUDDY_COLOR },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse row id 1, so the row of the case before has to leave the host first.
        host.rows.clear();
        ChatRenderer *b = bubble(c.row);
        const ChatTextBubble::Look look = b->look();
        EXPECT_EQ(look.heading, QString::fromLatin1(c.heading));
        EXPECT_EQ(look.message, QString::fromLatin1(c.message));
        EXPECT_EQ(look.timeLine, QString::fromLatin1(c.timeLine));
        EXPECT_EQ(look.place, c.place);
        EXPECT_TRUE(look.tail);
        EXPECT_EQ(look.fill, QColor::fromRgb(c.fill));
        delete b;
    }
}

TEST_F(ChatRendererTest, OwnBubblesStandRightWithTheTailThereBuddiesLeft)
{
    const ChatTextBubble::Metrics m = ChatTextBubble::metricsFor(u"HIGH"_s);
    // Both bubbles lie at the same place on the screen, but grab() paints one widget with its
    // children, so the shots do not mix.
    ChatRenderer *own = bubble(chatRow(1, "MESSAGE", "SHARED", u"Mine"_s));
    ChatRenderer *buddy = bubble(chatRow(2, "MESSAGE", "RECEIVED", u"Yours"_s));
    const QRect ownBody = own->bodyRect();
    const QRect buddyBody = buddy->bodyRect();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge. The
    // two sides mirror each other: inset and tail lie between the body and the row's border.
    EXPECT_EQ(ownBody.right() + 1, 480 - m.inset - m.tail);
    EXPECT_EQ(buddyBody.left(), m.inset + m.tail);
    EXPECT_LT(ownBody.width(), 240) << "a short text makes a narrow bubble";

    const QImage ownShot = own->grab().toImage();
    const QImage buddyShot = buddy->grab().toImage();
    // The tail sits at the top corner, so the samples beside the body are taken three pixels below
    // its top. A quarter of the tail's width out from the body is still well within it.
    const int y = ownBody.top() + 3;
    // The body's fill, the tail beside its top corner on its own side.
    EXPECT_EQ(ownShot.pixelColor(ownBody.left() + 3, ownBody.center().y()), QColor(Qt::white));
    EXPECT_EQ(ownShot.pixelColor(ownBody.right() + m.tail / 4, y), QColor(Qt::white));
    EXPECT_EQ(buddyShot.pixelColor(buddyBody.left() - m.tail / 4, y),
        QColor::fromRgb(ChatBubble::BUDDY_COLOR));
    // Nothing drawn on the far side.
    EXPECT_NE(ownShot.pixelColor(ownBody.left() - m.tail / 4, y), QColor(Qt::white));
    EXPECT_NE(buddyShot.pixelColor(buddyBody.right() + m.tail / 4, y),
        QColor::fromRgb(ChatBubble::BUDDY_COLOR));
}

TEST_F(ChatRendererTest, WrappedTextFitsTheWidestMessageAtEveryDensity)
{
    // The last word is very long, which tries the wrapping on text with few places to break.
    const QString text = u"Bring the tickets and the map, we meet at the north gate at nine and "
                         "take the early train; call me if anything changes "
                         "Supercalifragilisticexpialidocious-and-then-some-more-letters"_s;
    for (const char *density : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        SCOPED_TRACE(density);
        // Set before the bubble is built, since binding a row picks up the density.
        AppModel::getInstance().deviceRes = QString::fromLatin1(density);
        host.rows.clear();
        ChatRenderer *b = bubble(chatRow(1, "MESSAGE", "SHARED", text), 480);
        const ChatTextBubble::Metrics m = b->metrics();
        const QFont font = ChatBubble::chatFont(m.messageFont);
        const QStringList lines = b->messageLines();
        // Blanks are removed on both sides because a break swallows one. A dropped letter or an
        // added hyphen would show.
        ASSERT_GT(lines.size(), 2);
        // Nothing lost but the blanks where it broke.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
        // The limit follows the row's width: a line may be at most 480 less widestLess, measured
        // in the font the bubble uses for messages.
        for (const QString &line : lines)
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 480 - m.widestLess)
                << line.toStdString();
        // The row holds the body and its spaces; every line fits the body.
        const QRect body = b->bodyRect();
        EXPECT_EQ(b->height(), body.height() + 2 * m.space);
        // A lower bound only: the message lines and one time line must fit, and the padding comes
        // on top.
        EXPECT_GE(body.height(),
            lines.size() * QFontMetricsF(font).lineSpacing()
                + QFontMetricsF(ChatBubble::chatFont(m.timeFont)).lineSpacing());
        EXPECT_EQ(b->sizeHint().height(), b->heightForWidth(480));
        // Narrower, it wraps more and grows.
        EXPECT_GT(b->heightForWidth(300), b->heightForWidth(480));
        delete b;
    }
}

TEST_F(ChatRendererTest, InAScrolledColumnEachBubbleGetsTheHeightItsTextNeeds)
{
    // As the chat screen holds them: a column in a scroll area.
    QScrollArea area(stage->screens()->activeScreen());
    area.setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString longText = QString(u"word "_s).repeated(60);
    QList<ChatRenderer *> shown;
    for (const QString &text : { u"short"_s, longText, u"also short"_s }) {
        auto *b = new ChatRenderer(&host, column);
        b->setData(chatRow(shown.size() + 1, "MESSAGE", "RECEIVED", text));
        layout->addWidget(b);
        shown << b;
    }
    // The stretch takes up the spare height. Without it the layout could spread that over the
    // bubbles, and they would be taller than their text needs.
    layout->addStretch(1);
    area.setWidget(column);
    // The second pass narrows the same bubbles, so a height kept from 480 would be wrong at 300.
    for (const int width : { 480, 300 }) {
        SCOPED_TRACE(width);
        area.setGeometry(0, 0, width, 800);
        area.show();
        // Layout requests are handled as events, so sizes are read after these have run.
        QCoreApplication::processEvents();
        for (ChatRenderer *b : shown) {
            // The viewport and not the area is the measure, as a scroll bar may take part of the
            // width.
            EXPECT_EQ(b->width(), area.viewport()->width());
            EXPECT_EQ(b->height(), b->heightForWidth(b->width()));
        }
        EXPECT_GT(shown[1]->height(), 3 * shown[0]->height());
        // With spacing and margins at zero, a bubble starts exactly where the one above ends, so a
        // wrong height would push its neighbour out of place.
        EXPECT_EQ(shown[2]->y(), shown[1]->y() + shown[1]->height());
    }
}

TEST_F(ChatRendererTest, ABubbleBoundAgainShowsTheNewRowAtTheSameWidth)
{
    // What a bubble shows at a width is kept for that width: binding another
    // row, or the same row at another density, must not show the old lines.
    const QString longText = QString(u"word "_s).repeated(40);
    struct Case
    {
        const char *label;
        const char *densityAfter;
        QString textAfter;
    };
    const QList<Case> cases {
        { "longer text", "HIGH", longText },
        { "shorter text", "HIGH", u"ok"_s },
        { "other density", "VERY_VERY_HIGH", u"Bring the map"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The last case leaves another density behind, so each pass starts from HIGH again.
        AppModel::getInstance().deviceRes = u"HIGH"_s;
        host.rows.clear();
        ChatRenderer *b = bubble(chatRow(1, "MESSAGE", "SHARED", u"Bring the map"_s), 480);
        // Asking for the body and the height here makes the bubble work out its lines for 480
        // before it is bound again; that is the state in which old lines could survive.
        const QRect bodyBefore = b->bodyRect();
        const int heightBefore = b->heightForWidth(480);
        AppModel::getInstance().deviceRes = QString::fromLatin1(c.densityAfter);
        b->setData(chatRow(1, "MESSAGE", "SHARED", c.textAfter));

        // As a fresh bubble of the new row shows it.
        ChatRenderer *fresh = bubble(chatRow(2, "MESSAGE", "SHARED", c.textAfter), 480);
        EXPECT_EQ(b->messageLines(), fresh->messageLines());
        EXPECT_EQ(b->bodyRect(), fresh->bodyRect());
        EXPECT_EQ(b->heightForWidth(480), fresh->heightForWidth(480));
        EXPECT_EQ(b->heightForWidth(300), fresh->heightForWidth(300));
        // Guards the case itself: if the old and the new row measured the same, the comparisons
        // above could pass with stale values.
        EXPECT_TRUE(b->bodyRect() != bodyBefore || b->heightForWidth(480) != heightBefore);
        delete fresh;
        delete b;
    }
}

TEST_F(ChatRendererTest, ANewHeightAloneKeepsTheLinesAndANewWidthWrapsAgain)
{
    ChatRenderer *b = bubble(chatRow(1, "MESSAGE", "RECEIVED", QString(u"word "_s).repeated(30)));
    const QStringList lines = b->messageLines();
    const QRect body = b->bodyRect();
    // A column squeezed for a moment while rows are added above.
    b->resize(480, 10);
    EXPECT_EQ(b->messageLines(), lines);
    EXPECT_EQ(b->bodyRect(), body);
    b->resize(300, b->heightForWidth(300));
    EXPECT_GT(b->messageLines().size(), lines.size());
    EXPECT_EQ(b->height(), b->bodyRect().height() + 2 * b->metrics().space);
    // Back at the first width the lines must equal the first ones, so what was worked out for 300
    // may not linger.
    b->resize(480, b->heightForWidth(480));
    EXPECT_EQ(b->messageLines(), lines);
    EXPECT_EQ(b->bodyRect(), body);
}

TEST_F(ChatRendererTest, TheTimeLineTakesAtMostTwoLines)
{
    // At 180 pixels the state line and the time need more than two lines, so the second one is cut
    // and ends in an ellipsis (U+2026).
    ChatRenderer *b = bubble(noteRow(1, "RECEIVED", false, false), 180);
    const QStringList time = b->timeLines();
    ASSERT_EQ(time.size(), 2);
    EXPECT_TRUE(time[1].endsWith(QChar(0x2026))) << time[1].toStdString();
    // A wide row: the state line, then the time.
    b->resize(480, b->heightForWidth(480));
    // The blank before the line break in the text is gone once the text is split into lines.
    EXPECT_EQ(b->timeLines(), (QStringList { u"Tap to download note"_s, u"at 9:05 am"_s }));
}

TEST_F(ChatRendererTest, CopyTextIsTheNoteTitleLineOrTheTextAlone)
{
    // With the mode already on, a plain tap selects the row, and no long press is needed.
    AppModel::getInstance().isChatSelectionModeOn = true;
    struct Case
    {
        QVariantMap row;
        const char *copy;
    };
    // For a note the copy has the title line but neither the "Shared Note - " heading nor the
    // state and time.
    const Case cases[] {
        { noteRow(1, "RECEIVED", true, false), "Note Title: Trip plan" },
        { noteRow(2, "SHARED", false, true), "Note Title: Trip plan" },
        { chatRow(3, "MESSAGE", "SHARED", u"Plain words"_s), "Plain words" },
        { chatRow(4, "CONTACT_UNFRIEND", "RECEIVED", u"No longer buddies"_s), "No longer buddies" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copy);
        host.rows.clear();
        ChatRenderer *b = bubble(c.row);
        click(b);
        EXPECT_EQ(host.copyText, QString::fromLatin1(c.copy));
        // The optional tells an explicit request to show the copy action from no call at all.
        EXPECT_EQ(host.copyShown, std::optional<bool>(true));
        delete b;
    }
}

TEST_F(ChatRendererTest, BuddyNoticesTurnTheModeOnButStayUnselected)
{
    for (const char *kind : { "CONTACT_REQUEST_MESSAGE", "CONTACT_ACCEPT_MESSAGE" }) {
        SCOPED_TRACE(kind);
        // The pass before switched the mode on, so it is switched off again for the long press to
        // do its work.
        AppModel::getInstance().isChatSelectionModeOn = false;
        // A new host drops the rows, the call count and the copy state of the last pass. It has no
        // owner yet, so that is set again, and the recorded bridge calls are cleared so that one
        // toast is expected and not two.
        host = FakeChatHost();
        host.owner = stage->screens()->activeScreen();
        bridge.clearCalls();
        ChatRenderer *b = bubble(chatRow(7, kind, "RECEIVED", u"Be my buddy"_s));
        longPress(b);
        EXPECT_TRUE(AppModel::getInstance().isChatSelectionModeOn);
        EXPECT_EQ(host.selectionOnCalls, 1);
        EXPECT_EQ(bridge.toasts(), QStringList { u"Selection Mode On"_s });
        EXPECT_FALSE(rowSelected(7));
        EXPECT_FALSE(b->hasSelectedLook());
        // Tapped again in the mode: still nothing.
        click(b);
        EXPECT_FALSE(rowSelected(7));
        // No value means the host was never told to show or hide the copy action.
        EXPECT_FALSE(host.copyShown.has_value());
        delete b;
    }
}

// This note would start a download if tapped outside the mode. The empty sharedNoteID shows that
// selection is handled before the ids are recorded.
TEST_F(ChatRendererTest, ATapInSelectionModeSelectsANoteAndOpensNothing)
{
    AppModel::getInstance().isChatSelectionModeOn = true;
    ChatRenderer *b = bubble(noteRow(1, "RECEIVED", false, false));
    click(b);
    EXPECT_TRUE(rowSelected(1));
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(topName().isEmpty());
    EXPECT_TRUE(AppModel::getInstance().sharedNoteID.isEmpty());
}

TEST_F(ChatRendererTest, ANoteTapRecordsTheIdsThenDownloadsOpensOrOffersAgain)
{
    enum Outcome { Download, Offer, Open };
    struct Case
    {
        const char *what;
        const char *shareType;
        bool viewed, deleted;
        Outcome outcome;
        const char *message;
    };
    // A note never viewed is downloaded, deleted or not. A viewed one opens, unless it is deleted,
    // and then the alert offers it. Side matters only for the wording: a received note is offered
    // "again".
    const Case cases[] {
        { "own, viewed, deleted", "SHARED", true, true, Offer,
            "This note has been deleted..\nDo you want to download it ..??" },
        { "own, viewed", "SHARED", true, false, Open, "" },
        { "own, never fetched", "SHARED", false, false, Download, "" },
        { "own, never fetched, deleted", "SHARED", false, true, Download, "" },
        { "received, viewed, deleted", "RECEIVED", true, true, Offer,
            "This note has been deleted..\nDo you want to download it again..??" },
        { "received, viewed", "RECEIVED", true, false, Open, "" },
        { "received, never fetched", "RECEIVED", false, false, Download, "" },
        { "received, never fetched, deleted", "RECEIVED", false, true, Download, "" },
    };
    qint64 id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new id on each pass gives new ids to expect, N-1 with 41, then N-2 with 42, so values
        // left by the pass before cannot satisfy the checks.
        ++id;
        // An Offer case leaves its alert open. It is closed here, and the events are run, so that
        // the popup checked below belongs to the current case.
        if (auto *open = qobject_cast<Popup *>(AppModel::getInstance().topPopup()))
            open->close();
        QCoreApplication::processEvents();
        const int downloadsBefore = downloads;
        const QString noteId = u"N-%1"_s.arg(id);
        // Only an opened note has to be in the store; the other outcomes do not depend on it.
        if (c.outcome == Open)
            addNote(noteId, u"2026-06-01 10:00:00"_s);
        ChatRenderer *b = bubble(noteRow(id, c.shareType, c.viewed, c.deleted));
        click(b);
        // Recorded for each outcome, as the later download or offer needs to know which share was
        // tapped.
        EXPECT_EQ(AppModel::getInstance().sharedID, QString::number(40 + id));
        EXPECT_EQ(AppModel::getInstance().sharedNoteID, noteId);
        switch (c.outcome) {
        case Download:
            EXPECT_EQ(downloads, downloadsBefore + 1);
            EXPECT_TRUE(topName().isEmpty());
            break;
        case Offer: {
            ASSERT_EQ(topName(), u"AlertPopup"_s);
            const QVariantMap data = topData();
            EXPECT_EQ(data["labHead"].toString(), u"Download Shared Note"_s);
            EXPECT_EQ(data["labMessage"].toString(), QString::fromLatin1(c.message));
            EXPECT_EQ(data["itemType"].toString(), u"DOWNLOAD_DELETED_SHARED_NOTE"_s);
            // Over the chat screen, not over the bubble.
            EXPECT_EQ(
                qobject_cast<Popup *>(AppModel::getInstance().topPopup())->owner(), host.owner);
            EXPECT_EQ(downloads, downloadsBefore);
            break;
        }
        case Open: {
            // The note editor comes up with that note.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return stage->screens()->activeScreen() != host.owner; }, kWaitMs));
            const auto nav
                = stage->screens()->activeScreen()->data().value<NoteNavigationDataClass>();
            EXPECT_EQ(nav.noteID, noteId);
            EXPECT_EQ(downloads, downloadsBefore);
            // The editor is taken away and a new chat screen put up, with host.owner pointing to
            // it. The next bubble is placed on the active screen, and a later Offer compares the
            // popup's owner with this one.
            stage->screens()->popScreen();
            QCoreApplication::processEvents();
            stage->screens()->pushScreen([] { return new Screen(u"UserChatView"_s); });
            host.owner = stage->screens()->activeScreen();
            break;
        }
        }
        host.rows.clear();
    }
}

TEST_F(ChatRendererTest, AViewedNoteGoneFromTheStoreAsksTheScreenToOfferIt)
{
    // The row says viewed, but no addNote has stored N-3, so opening it cannot succeed.
    click(bubble(noteRow(3, "RECEIVED", true, false)));
    // The bubble itself raises neither an alert nor a download here. It sends out the request,
    // with the note's id left in the model for whoever answers.
    const auto answer = waitFor(u"START_SHARE_DOWNLOAD"_s, u"DOWNLOAD_DELETED_SHARED_NOTE"_s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(AppModel::getInstance().sharedNoteID, u"N-3"_s);
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(topName().isEmpty());
}

TEST_F(ChatRendererTest, ATapOnATextOrNoticeDoesNothing)
{
    for (const char *kind : { "MESSAGE", "CONTACT_REQUEST_MESSAGE", "CONTACT_UNFRIEND" }) {
        SCOPED_TRACE(kind);
        click(bubble(chatRow(5, kind, "RECEIVED", u"Hello"_s)));
    }
    // Checked once after the loop: the counter never goes down and nothing in between clears the
    // id, so a reaction to one of the three taps would still be seen.
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(topName().isEmpty());
    EXPECT_TRUE(AppModel::getInstance().sharedNoteID.isEmpty());
    EXPECT_FALSE(AppModel::getInstance().isChatSelectionModeOn);
}

} // namespace
