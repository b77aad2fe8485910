/*
 * Checks a group chat bubble from two sides: how it looks and what a tap or a long press does.
 * Each test builds a row, adds it to the fake host and lets a real GroupChatRenderer draw it in a
 * window; the results are then read from the bubble, the host's rows and AppModel. Two fields of
 * the row that sound alike are kept apart throughout: MessageType decides the look,
 * NotificationType decides selecting. Time is held by a fixed clock and a hand-driven timer, so
 * time lines and long presses come out the same on each run.
 */
#include "com/components/renderers/GroupChat/GroupChatRenderer.h"

#include "clock/Clock.h"
#include "clock/StepTimer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "support/FakeChatHost.h"
#include "ui/UiRegistry.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Place = ChatTextBubble::Place;

const QDateTime kNow(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc());
// The same day as kNow, which gives the time line "at 1:30 pm" without a date.
const QDateTime kToday(QDate(2026, 6, 10), QTime(13, 30), QTimeZone::utc());

// A group row as the history query gives it.
QVariantMap groupRow(qint64 id, const char *kind, const char *messageType, const char *byEmail,
    const QString &message)
{
    return { { "rowid", id }, { "NotificationType", kind }, { "MessageType", messageType },
        { "ShareType", "GROUP_MESSAGE" }, { "SentByEmail", byEmail },
        { "SentByName", QString::fromLatin1(byEmail).section(u'@', 0, 0).toUpper() },
        { "Message", message }, { "NoteTitle", "Trip plan" }, { "NoteID", u"GN-%1"_s.arg(id) },
        { "GroupTitle", "Hikers" }, { "SharedDateTime", kToday }, { "isSelected", false } };
}

// Holds the window, the host and the shared model state for one bubble at a time or several. Tests
// that switch selection mode on rely on TearDown to switch it off again.
class GroupChatRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppModel &m = AppModel::getInstance();
        signedIn = m.gcmRegisteredEmailID;
        m.gcmRegisteredEmailID = u"me@x.org"_s;
        m.isChatSelectionModeOn = false;
        m.deviceRes = u"HIGH"_s;
        // A marker value: a tap that sets the id to empty can be told from one that leaves it
        // alone.
        m.sharedID = u"stale"_s;
        m.sharedNoteID.clear();
        m.clearPopups();
        // Counts the requests to fetch a note. The event is the sole trace of a fetch that these
        // tests look at.
        m.addEventListener(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE), &listener,
            [this](const AppModelEvent &) { ++downloads; });
        host.group = true;
        host.owner = &window;
        window.resize(480, 800);
        window.show();
    }

    void TearDown() override
    {
        AppModel &m = AppModel::getInstance();
        m.gcmRegisteredEmailID = signedIn;
        m.isChatSelectionModeOn = false;
        m.clearPopups();
    }

    // Adds the row to the host before the bubble exists, so a selection has a row with that id to
    // land on, and lays the bubble out at the width its height was asked for.
    GroupChatRenderer *bubble(const QVariantMap &row)
    {
        host.rows.append(row);
        auto *b = new GroupChatRenderer(&host, &window);
        b->setData(row);
        b->setGeometry(0, 0, 480, b->heightForWidth(480));
        b->show();
        return b;
    }
    // Taps near the row's top left corner rather than on the text, so the bubble must react over
    // its whole area.
    static void click(ChatBubble *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); }
    // Looks the row up in the host, not in the bubble; an unknown id also gives false.
    bool rowSelected(qint64 id) const
    {
        for (const QVariantMap &r : host.rows)
            if (r.value(u"rowid"_s).toLongLong() == id)
                return r.value(u"isSelected"_s).toBool();
        return false;
    }

    ScriptedNativeBridge bridge;
    // Keeps step timers from running by themselves; a test moves them on with advance().
    StepTimer::ManualScope manual;
    ScopedClock clock { kNow, "UTC" };
    QString signedIn;
    FakeChatHost host;
    // Parent of the bubbles. It is declared after the host and so destroyed first, which takes the
    // bubbles away while the host they point to still exists.
    QWidget window;
    QObject listener;
    int downloads = 0;
};

TEST_F(GroupChatRendererTest, SidesHeadingsAndInformationLines)
{
    struct Case
    {
        const char *what;
        QVariantMap row;
        const char *heading;
        Place place;
        bool tail;
        quint32 fill;
    };
    const Case cases[] {
        { "own text", groupRow(1, "TEXT", "TEXT", "me@x.org", u"Ready"_s), "", Place::Right, true,
            ChatBubble::OWN_COLOR },
        { "another member's text", groupRow(1, "TEXT", "TEXT", "ann@x.org", u"Ready"_s), "ANN",
            Place::Left, true, ChatBubble::BUDDY_COLOR },
        { "another member's note", groupRow(1, "NOTE", "", "ann@x.org", u"Shared a note"_s), "ANN",
            Place::Left, true, ChatBubble::BUDDY_COLOR },
        { "own information line", groupRow(1, "INFO", "INFO", "me@x.org", u"You left the group"_s),
            "", Place::Centre, false, ChatBubble::OWN_COLOR },
        { "another's information line",
            groupRow(1, "INFO", "INFO", "ann@x.org", u"Bob was added"_s), "", Place::Centre, false,
            ChatBubble::OWN_COLOR },
        // The look follows MessageType alone.
        { "an information line of another kind",
            groupRow(1, "TEXT", "INFO", "ann@x.org", u"New name"_s), "", Place::Centre, false,
            ChatBubble::OWN_COLOR },
        { "kind INFO without the message type", groupRow(1, "INFO", "", "ann@x.org", u"Odd row"_s),
            "ANN", Place::Left, true, ChatBubble::BUDDY_COLOR },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.rows.clear();
        GroupChatRenderer *b = bubble(c.row);
        const ChatTextBubble::Look look = b->look();
        EXPECT_EQ(look.heading, QString::fromLatin1(c.heading));
        EXPECT_EQ(look.message, c.row.value(u"Message"_s).toString());
        // 13:30 UTC in a clock set to UTC, on the current day.
        EXPECT_EQ(look.timeLine, u"at 1:30 pm"_s);
        EXPECT_EQ(look.place, c.place);
        EXPECT_EQ(look.tail, c.tail);
        EXPECT_EQ(look.fill, QColor::fromRgb(c.fill));
        if (c.place == Place::Centre) {
            const QRect body = b->bodyRect();
            // The row is 480 wide, so its middle is 240; one pixel is allowed for rounding.
            EXPECT_LE(std::abs(body.center().x() - 240), 1);
            // No tail beside the body's top corners.
            const QImage shot = b->grab().toImage();
            EXPECT_NE(shot.pixelColor(body.right() + 6, body.top() + 3), QColor(Qt::white));
            EXPECT_NE(shot.pixelColor(body.left() - 6, body.top() + 3), QColor(Qt::white));
        }
        // Deleted by hand, or the bubbles of earlier cases would pile up at the same place in the
        // window.
        delete b;
    }
}

TEST_F(GroupChatRendererTest, HeadingStandsAboveTheTextInTeal)
{
    GroupChatRenderer *b = bubble(groupRow(1, "TEXT", "TEXT", "ann@x.org", u"Ready"_s));
    const QRect body = b->bodyRect();
    const ChatTextBubble::Metrics m = b->metrics();
    // A teal pixel somewhere in the heading's line, none below it.
    const QImage shot = b->grab().toImage();
    const QColor teal = QColor::fromRgb(ChatBubble::HEADING_COLOR);
    // The heading's line ends one margin and one line of the bold heading font below the body's
    // top. The fraction is dropped here, so the search below the heading starts one pixel further
    // down.
    const int headingBottom = body.top() + m.marginTopBottom
        + int(QFontMetricsF(ChatBubble::chatFont(m.headingFont, true)).lineSpacing());
    // Looks for an exact match, so blended pixels at the edges of letters do not count. The lower
    // bound is left out of the search, the right edge is included.
    const auto tealIn = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = body.left(); x <= body.right(); ++x)
                if (shot.pixelColor(x, y) == teal)
                    return true;
        return false;
    };
    EXPECT_TRUE(tealIn(body.top(), headingBottom));
    EXPECT_FALSE(tealIn(headingBottom + 1, body.bottom()));
}

TEST_F(GroupChatRendererTest, InformationAndAcceptRowsCannotBeSelected)
{
    // With the mode on from the start, a plain tap selects instead of opening or fetching.
    AppModel::getInstance().isChatSelectionModeOn = true;
    struct Case
    {
        const char *what;
        QVariantMap row;
        bool selectable;
        const char *copy;
    };
    // The copy text depends on the kind: a text gives its message, while a note gives "Note Title:
    // " and its title, though its message reads "Shared a note".
    const Case cases[] {
        { "text", groupRow(1, "TEXT", "TEXT", "ann@x.org", u"Ready"_s), true, "Ready" },
        { "note", groupRow(2, "NOTE", "", "ann@x.org", u"Shared a note"_s), true,
            "Note Title: Trip plan" },
        { "kind INFO", groupRow(3, "INFO", "", "ann@x.org", u"Bob was added"_s), false, "" },
        { "accept notice", groupRow(4, "CONTACT_ACCEPT_MESSAGE", "", "ann@x.org", u"Joined"_s),
            false, "" },
        // Selecting goes by the kind alone.
        { "INFO look, TEXT kind", groupRow(5, "TEXT", "INFO", "ann@x.org", u"New name"_s), true,
            "New name" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.rows.clear();
        host.copyText.clear();
        // Emptied so that no report at all can be told from a report of false; a row that cannot
        // be selected must make none.
        host.copyShown.reset();
        GroupChatRenderer *b = bubble(c.row);
        click(b);
        const qint64 id = c.row.value(u"rowid"_s).toLongLong();
        EXPECT_EQ(rowSelected(id), c.selectable);
        EXPECT_EQ(b->hasSelectedLook(), c.selectable);
        EXPECT_EQ(host.copyText, QString::fromLatin1(c.copy));
        EXPECT_EQ(host.copyShown.has_value(), c.selectable);
        delete b;
    }
    EXPECT_EQ(downloads, 0) << "a tap in selection mode fetches nothing";
}

TEST_F(GroupChatRendererTest, ANoteTapAlwaysFetchesWithoutAShareId)
{
    // The viewer's own note, so the fetch does not depend on who sent it.
    QVariantMap row = groupRow(1, "NOTE", "", "me@x.org", u"Shared a note"_s);
    // Even flags a group table does not keep change nothing.
    row.insert(u"isNoteViewed"_s, true);
    row.insert(u"ShareID"_s, 77);
    click(bubble(row));
    EXPECT_EQ(downloads, 1);
    // The id goes from "stale" to empty although the row carries the ShareID 77; the note is
    // identified by its NoteID instead.
    EXPECT_EQ(AppModel::getInstance().sharedID, QString());
    EXPECT_EQ(AppModel::getInstance().sharedNoteID, u"GN-1"_s);
    EXPECT_TRUE(AppModel::getInstance().topPopupName().isEmpty());
}

TEST_F(GroupChatRendererTest, ATapOnATextOrInformationLineDoesNothing)
{
    click(bubble(groupRow(1, "INFO", "INFO", "ann@x.org", u"Bob was added"_s)));
    click(bubble(groupRow(2, "TEXT", "TEXT", "ann@x.org", u"Ready"_s)));
    EXPECT_EQ(downloads, 0);
    // Still the marker from SetUp, so the tap did not touch the shared ids.
    EXPECT_EQ(AppModel::getInstance().sharedID, u"stale"_s);
    EXPECT_TRUE(AppModel::getInstance().sharedNoteID.isEmpty());
    EXPECT_FALSE(AppModel::getInstance().isChatSelectionModeOn);
}

TEST_F(GroupChatRendererTest, ALongPressOnAnInformationLineStillTurnsTheModeOn)
{
    GroupChatRenderer *b = bubble(groupRow(1, "INFO", "INFO", "ann@x.org", u"Bob was added"_s));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The time has to pass between press and release; without this step the two would make an
    // ordinary tap.
    StepTimer::advance(ChatBubble::PRESS_MS);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(AppModel::getInstance().isChatSelectionModeOn);
    EXPECT_EQ(host.selectionOnCalls, 1);
    EXPECT_EQ(bridge.toasts(), QStringList { u"Selection Mode On"_s });
    // The press switches the mode on but does not select the row, since its kind is INFO.
    EXPECT_FALSE(rowSelected(1));
}

} // namespace
