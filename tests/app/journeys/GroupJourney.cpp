// Three people with the app and the server between them: Ann makes a group of
// her buddies Bob and Cat, they write in it (text and a picture), Ann takes
// Cat out and back in from the group's info, Bob leaves, and after a restart
// the group and its messages are still there.

#include "JourneyRun.h"
#include "SocialSteps.h"
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"
#include "com/components/renderers/GroupChat/GroupUserRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/AlertRowOps.h"
#include "ui/Stage.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The title is also the key: groupRow matches a row's name with it exactly, and the database
// checks look the group up by it. It must belong to a single group, or storedLines returns a count
// instead of messages.
const QString kGroup = QStringLiteral("Weekend trip");
// The message texts are shared because one person's step types them and the others' steps look for
// them. Each has to differ from the rest, since a check finds a line by its text and not by its
// sender.
const QString kAsk = QStringLiteral("Who brings the tent?");
const QString kReply = QStringLiteral("I will, and the stove");
const QString kPicture = QStringLiteral("lake.jpg");
const QString kAfter = QStringLiteral("Back in, thanks Ann");

// A function and not a constant, so the path is asked for when a check runs and not while the
// program's globals are being set up.
QString alertDb()
{
    return DatabaseConnectionManager::alertDatabasePath();
}

// Each test is one person's part in a round, and it keeps step with the others through named
// signals: a step signals once its own part can be seen, and whoever needs that waits for the
// name. The fixture adds no fields, so what a later round finds again comes from the app's own
// storage and the server.
class Groups : public SocialApp
{
protected:
    bool onScreen(const char *name, int timeoutMs = kWaitMs)
    {
        return waitUntil([&] { return activeScreenName() == QLatin1String(name); }, timeoutMs);
    }

    // The group's row in the recent chats, as a person reads it.
    ContactsChatRenderer *groupRow() const
    {
        // Exact comparison of the name, over visible rows alone. Null is a proper answer here:
        // openGroupChat polls until it is gone, and StillThere polls until it comes, as the sign
        // that the group was deleted.
        for (ContactsChatRenderer *row : visible<ContactsChatRenderer>())
            if (row->texts().name == kGroup)
                return row;
        return nullptr;
    }

    void openChats()
    {
        // An ASSERT inside a helper ends that helper and not the calling test, and it compiles
        // only because the helper returns void. The failure is still recorded against the test.
        tapText(QStringLiteral("Chats"));
        ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
        closeHints();
    }

    // From Share Central's chats, the group's conversation.
    void openGroupChat()
    {
        ContactsChatRenderer *row = nullptr;
        // The condition assigns the row as it polls, so the pointer that ends the wait is the one
        // tapped below.
        ASSERT_TRUE(waitUntil([&] { return (row = groupRow()) != nullptr; }))
            << "no group in the chats: " << visibleTexts().join(u'|').toStdString();
        tap(row);
        ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
        closeHints();
        ASSERT_TRUE(waitToSee(kGroup)) << visibleTexts().join(u'|').toStdString();
    }

    void openGroupInfo()
    {
        tapNamed(QStringLiteral("profileArea"));
        ASSERT_TRUE(onScreen("GroupInfoView")) << activeScreenName().toStdString();
        // The group's title stands in single quotes on the info screen, so the text awaited is
        // 'Weekend trip' Group Info.
        ASSERT_TRUE(waitToSee(u'\'' + kGroup + QStringLiteral("' Group Info")))
            << visibleTexts().join(u'|').toStdString();
    }

    // The participants' rows of the info screen, scrolled to where they are.
    QStringList participants()
    {
        QStringList out;
        // isVisibleTo asks only whether something between the row and the stage is hidden, so rows
        // scrolled out of sight are counted too. The names come in the order of the widget tree,
        // which the checks for "You" in first place rely on.
        for (GroupUserRenderer *row : stage().findChildren<GroupUserRenderer *>())
            if (row->isVisibleTo(&stage()))
                if (const QLabel *name = row->findChild<QLabel *>(QStringLiteral("name")))
                    out << name->text();
        return out;
    }
    GroupUserRenderer *participantRow(const QString &name)
    {
        // The scrolling comes first because the search below takes visible rows only; a row
        // further down the list would otherwise be missed and null returned.
        if (QWidget *scroller = named(QStringLiteral("scroller")))
            scrollToSee(scroller, name);
        for (GroupUserRenderer *row : visible<GroupUserRenderer>())
            if (const QLabel *label = row->findChild<QLabel *>(QStringLiteral("name"));
                label && label->text() == name)
                return row;
        return nullptr;
    }

    void say(const QString &text)
    {
        // Returns after the sender's own bubble has shown or the wait has run out. A missing
        // bubble is recorded but does not stop the step, so the signal that follows still goes out
        // and the others are not left waiting.
        typeIntoNamed(QStringLiteral("txtMessage"), text);
        tapNamed(QStringLiteral("btnSend"));
        EXPECT_TRUE(waitForBubble(text)) << bubbleTexts().join(u'|').toStdString();
    }

    // The texts of every loaded bubble of the open chat, scrolled in view or
    // not.
    QStringList loadedBubbles() const
    {
        // Use this and not bubbleTexts when the line may have been scrolled out of view by later
        // ones. With no screen open the list is empty.
        QStringList out;
        if (const QWidget *chat = screen<QWidget>())
            for (ChatTextBubble *b : chat->findChildren<ChatTextBubble *>())
                out << b->look().message;
        return out;
    }

    int pictureBubbles() const { return int(visible<GroupMediaRenderer>().size()); }
    // Counts scrolled-out pictures as well, unlike pictureBubbles, so it suits the check that a
    // picture was not loaded twice.
    int loadedPictures() const
    {
        const QWidget *chat = screen<QWidget>();
        return chat ? int(chat->findChildren<GroupMediaRenderer *>().size()) : 0;
    }

    // The group's stored messages, oldest first.
    QStringList storedLines() const
    {
        // Two reads: the title gives the group's server id, and the id gives the name of the table
        // that holds its messages.
        const QList<QVariantMap> groups = readRows(alertDb(),
            QStringLiteral("SELECT ServerGroupID FROM BroadcastGroup WHERE GroupTitle = ?"),
            { kGroup });
        // Anything but one group comes back as a single line with the count. StillThere builds on
        // this: after the delete it expects exactly "groups: 0".
        if (groups.size() != 1)
            return { QStringLiteral("groups: %1").arg(groups.size()) };
        // A table name only from a group id of digits.
        const QString table = AlertRowOps::groupTableName(
            groups.first().value(QStringLiteral("ServerGroupID")).toString());
        if (table.isEmpty())
            return { QStringLiteral("no group id") };
        QStringList out;
        // SQL cannot bind a table name to a ? as it does a value, so the name is put into the text
        // itself, which is why an empty name has to be turned away first.
        for (const QVariantMap &row : readRows(
                 alertDb(), QStringLiteral("SELECT Message FROM \"%1\" ORDER BY rowid").arg(table)))
            out << row.value(QStringLiteral("Message")).toString();
        return out;
    }

    void noFailureToasts()
    {
        // The match ignores case and looks anywhere in the toast, so a harmless word such as
        // "transferred" would count as a failure as well. Keep that in mind when a toast's wording
        // changes.
        for (const QString &t : toasts())
            EXPECT_FALSE(t.contains(QStringLiteral("Err"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("Error"), Qt::CaseInsensitive))
                << t.toStdString();
    }
};

// Ann asks Bob and Cat to be her buddies; both say yes.
TEST_F(Groups, AsksBuddies)
{
    startOnHome();
    openChats();
    for (const SocialPerson &p : { kBob, kCat }) {
        tapNamed(QStringLiteral("AddContact"));
        typeIntoNamed(QStringLiteral("srch"), p.email);
        tapNamed(QStringLiteral("btnSearch"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Send a buddy request")))
            << visibleTexts().join(u'|').toStdString();
        tapNamed(QStringLiteral("btnAction"));
        EXPECT_TRUE(waitUntil([&] {
            return toasts().join(u'|').contains(
                QStringLiteral("Tovra successfully sent a buddy request"));
        })) << toasts().join(u'|').toStdString();
        pause(300);
    }
    // Sent once both requests are out, because Bob's and Cat's steps wait for the same signal.
    signal(QStringLiteral("asked"));
    // One wait for each answer: Bob and Cat both run AcceptsAnn, which ends with this signal. The
    // buddy count of 2 below needs both.
    waitForSignal(QStringLiteral("accepted"));
    waitForSignal(QStringLiteral("accepted"));
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (2)")))
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("two-buddies"));
}

// Bob and Cat both run this step, so it names only Ann and nothing in it may depend on who is
// accepting.
TEST_F(Groups, AcceptsAnn)
{
    startOnHome();
    waitForSignal(QStringLiteral("asked"));
    openNotice(kAnn.name, QStringLiteral("request-notice"));
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    closeHints();
    ASSERT_TRUE(waitToSee(kAnn.name)) << visibleTexts().join(u'|').toStdString();
    tapText(QStringLiteral("Accept"));
    tapNamed(QStringLiteral("btnActionReq"));
    EXPECT_TRUE(waitUntil([&] {
        return toasts().join(u'|').contains(
            QStringLiteral("Tovra successfully accepted Buddy Request"));
    })) << toasts().join(u'|').toStdString();
    // The toast check above is an EXPECT, so the signal is sent even if that check fails and Ann's
    // step can go on.
    signal(QStringLiteral("accepted"));
}

// Ann makes the group with both and writes in it; Bob answers, Cat sends a
// picture.
TEST_F(Groups, MakesGroup)
{
    startOnHome();
    openChats();
    tapNamed(QStringLiteral("btnBroadcast"));
    ASSERT_TRUE(onScreen("BroadcastListView")) << activeScreenName().toStdString();
    closeHints();
    ASSERT_TRUE(waitToSee(QStringLiteral("New Group"))) << visibleTexts().join(u'|').toStdString();
    typeIntoNamed(QStringLiteral("txtGroupTitle"), kGroup);
    shot(QStringLiteral("group-title"));
    tapText(QStringLiteral("Next"));
    ASSERT_TRUE(waitToSee(kBob.name)) << visibleTexts().join(u'|').toStdString();
    ASSERT_TRUE(waitToSee(kCat.name)) << visibleTexts().join(u'|').toStdString();
    // The newest partner comes first: the one who accepted last.
    const QStringList shown = visibleTexts();
    // Bob and Cat accept at the same time, so either may come first in the list. The order is read
    // from the screen and the later checks follow it: with Cat above Bob, first is kCat, last is
    // kBob, and the summary must name Bob.
    const bool catFirst = shown.indexOf(kCat.name) < shown.indexOf(kBob.name);
    const SocialPerson &first = catFirst ? kCat : kBob;
    const SocialPerson &last = catFirst ? kBob : kCat;
    // Bob is tapped before Cat whatever the list shows. The checks below expect the order of the
    // list, not that of the taps.
    tapText(kBob.name);
    tapText(kCat.name);
    shot(QStringLiteral("group-members"));
    tapText(QStringLiteral("Create"));
    ASSERT_TRUE(onScreen("SharedNoteView"))
        << activeScreenName().toStdString() << ": " << visibleTexts().join(u'|').toStdString();
    ContactsChatRenderer *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = groupRow()) != nullptr; }))
        << visibleTexts().join(u'|').toStdString();
    // The summary is the line of the last member listed.
    EXPECT_EQ(row->texts().message,
        last.name + QStringLiteral(" ( ") + last.email + QStringLiteral(" )  added"));
    shot(QStringLiteral("group-made"));
    // Stored with both members, Ann the admin; the members come a moment
    // after the group.
    QStringList names;
    EXPECT_TRUE(waitUntil([&] {
        // Each poll starts afresh. Without this, a poll that found one member followed by one that
        // found three would leave four names, and the wait for three would never be met.
        names.clear();
        // Rows come in the order they were stored, members no longer active are left out, and an
        // admin's name gets a star.
        for (const QVariantMap &m : readRows(alertDb(),
                 QStringLiteral("SELECT u.Name, u.IsAdmin FROM GroupUser u JOIN BroadcastGroup g "
                                "ON g.ServerGroupID = u.ServerGroupID WHERE g.GroupTitle = ? "
                                "AND u.IsActive = 1 ORDER BY u.rowid"),
                 { kGroup }))
            names << m.value(QStringLiteral("Name")).toString()
                    + (m.value(QStringLiteral("IsAdmin")).toInt() ? QStringLiteral("*")
                                                                  : QString());
        return names.size() == 3;
    }));
    // Compares the last poll's names, so a wait that ran out still shows which members were there.
    // With Cat listed first, the expected list is Ann with a star, Cat, Bob.
    EXPECT_EQ(names, QStringList({ kAnn.name + u'*', first.name, last.name }));

    openGroupChat();
    say(kAsk);
    shot(QStringLiteral("group-asked"));
    // Releases both others: Bob waits for it to see his badge go up, Cat to find the message among
    // her notices.
    signal(QStringLiteral("said"));
    waitForSignal(QStringLiteral("replied"));
    EXPECT_TRUE(waitForBubble(kReply)) << bubbleTexts().join(u'|').toStdString();
    waitForSignal(QStringLiteral("pictured"));
    EXPECT_TRUE(waitUntil([this] { return pictureBubbles() == 1; }))
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("group-chat-a"));
    noFailureToasts();
}

// Bob is on his home screen: the chats badge counts the message; the group
// is in his chats; the message in its chat. He answers.
TEST_F(Groups, AnswersInGroup)
{
    startOnHome();
    // The buddy request he accepted is still unread: one before the message.
    const auto badgeText = [this] {
        // Without a badge, or without a label in it, the text is empty, so the waits below simply
        // go on polling.
        const QWidget *badge = named(QStringLiteral("grpCColor"));
        const QLabel *count = badge ? badge->findChild<QLabel *>() : nullptr;
        return count ? count->text() : QString();
    };
    // Has to be seen before the wait for "said": Ann's message raises the count from 1 to 2, and
    // the later check means something only if 1 was there first.
    EXPECT_TRUE(waitUntil([&] { return badgeText() == u"1"; })) << badgeText().toStdString();
    waitForSignal(QStringLiteral("said"));
    EXPECT_TRUE(waitUntil([&] { return badgeText() == u"2"; })) << badgeText().toStdString();
    shot(QStringLiteral("badge-b"));
    openChats();
    ContactsChatRenderer *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = groupRow()) != nullptr; }))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_EQ(row->texts().message, kAnn.name + QStringLiteral(" - ") + kAsk);
    shot(QStringLiteral("chats-b"));
    openGroupChat();
    EXPECT_TRUE(waitForBubble(kAsk)) << bubbleTexts().join(u'|').toStdString();
    // Cat opens the group from her notice before a second one comes.
    waitForSignal(QStringLiteral("opened"));
    say(kReply);
    // Ann and Cat both wait for this; Cat sends her picture only after it, so the reply comes
    // before the picture in the chat.
    signal(QStringLiteral("replied"));
    shot(QStringLiteral("group-chat-b"));
    waitForSignal(QStringLiteral("pictured"));
    EXPECT_TRUE(waitUntil([this] { return pictureBubbles() == 1; }))
        << visibleTexts().join(u'|').toStdString();
    noFailureToasts();
}

// Cat opens the group from its notice and sends a picture.
TEST_F(Groups, SendsPicture)
{
    startOnHome();
    waitForSignal(QStringLiteral("said"));
    // Two notices of the group: she was added, and Ann's message. The band
    // opens the shade; she taps the message's line.
    ASSERT_TRUE(waitUntil([&] { return noticeLines().join(u'|').contains(kAsk); }))
        << noticeLines().join(u'|').toStdString();
    shot(QStringLiteral("group-notice"));
    tapNamed(QStringLiteral("NoticeBand"));
    QPushButton *line = nullptr;
    // The wait ends in one of two ways: the message's line is in the shade, or the chat is already
    // open. In the second case line is null and the tap is skipped; the screen check after it
    // holds for both.
    if (waitUntil([&] {
            const QList<QPushButton *> lines = visible<QPushButton>([](QPushButton *b) {
                return b->objectName() == QLatin1String("NoticeLine") && b->text().contains(kAsk);
            });
            line = lines.isEmpty() ? nullptr : lines.first();
            return line != nullptr || activeScreenName() == QLatin1String("UserChatView");
        })
        && line) {
        shot(QStringLiteral("group-notices"));
        tap(line);
    }
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    closeHints();
    EXPECT_TRUE(waitToSee(kGroup)) << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitForBubble(kAsk)) << bubbleTexts().join(u'|').toStdString();
    // Bob holds his reply back until this signal, so it must not be sent before the chat is open.
    signal(QStringLiteral("opened"));
    waitForSignal(QStringLiteral("replied"));
    EXPECT_TRUE(waitForBubble(kReply)) << bubbleTexts().join(u'|').toStdString();
    // The picture is made on the spot, one plain colour, and saved in this person's home
    // directory, so the step needs no image file from elsewhere.
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(40, 90, 170));
    const QString file = home() + u'/' + kPicture;
    ASSERT_TRUE(photo.save(file, "JPEG"));
    // Set before the taps that lead to the choice of a file, so the answer is ready when the app
    // asks for one.
    willChooseFile(file);
    tapNamed(QStringLiteral("btnAttach"));
    tapText(QStringLiteral("Attach Picture"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Send picture")))
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("send-picture"));
    tapText(QStringLiteral("Send"));
    EXPECT_TRUE(waitUntil([this] { return pictureBubbles() == 1; }))
        << visibleTexts().join(u'|').toStdString();
    // Sent when the server has it.
    EXPECT_TRUE(waitUntil([this] {
        // This holds only while the picture is the group's last message. Nobody else writes after
        // it in this round: Ann and Bob are both waiting for "pictured", which is sent further
        // down.
        return readRows(alertDb(),
                   QStringLiteral("SELECT 1 FROM BroadcastGroup WHERE GroupTitle = ? "
                                  "AND LastMessageType = 'FILE'"),
                   { kGroup })
                   .size()
            == 1;
    }));
    shot(QStringLiteral("group-chat-c"));
    signal(QStringLiteral("pictured"));
    noFailureToasts();
}

// After a restart Ann finds the chat as it was; from the group's info she
// takes Cat out, then adds her again.
TEST_F(Groups, ChangesMembers)
{
    startOnHome();
    openChats();
    openGroupChat();
    EXPECT_TRUE(waitForBubble(kAsk)) << bubbleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitForBubble(kReply)) << bubbleTexts().join(u'|').toStdString();
    EXPECT_EQ(pictureBubbles(), 1);
    openGroupInfo();
    EXPECT_TRUE(waitUntil([this] { return participants().size() == 3; }))
        << participants().join(u'|').toStdString();
    QStringList members = participants();
    // "You" must come first and is taken off; the other two are sorted because their order depends
    // on who accepted first. The expected list is therefore written in sorted order, Bob before
    // Cat.
    EXPECT_EQ(members.takeFirst(), QStringLiteral("You"));
    members.sort();
    EXPECT_EQ(members, QStringList({ kBob.name, kCat.name }));
    EXPECT_TRUE(sees(QStringLiteral("3 of 100"))) << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(sees(QStringLiteral("Group created by ") + kAnn.name))
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("group-info"));
    // The list scrolls in the window: its bar stands beside the rows' right
    // ends, the badge and the remove controls whole in view.
    {
        auto *scroller = qobject_cast<QAbstractScrollArea *>(named(QStringLiteral("scroller")));
        ASSERT_NE(scroller, nullptr);
        EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
        const QWidget *viewport = scroller->viewport();
        int ends = 0;
        for (const GroupUserRenderer *row : stage().findChildren<GroupUserRenderer *>()) {
            // The casts give both controls one type, which a braced list in a range-for needs.
            for (const QWidget *end : { static_cast<const QWidget *>(row->badge()),
                     static_cast<const QWidget *>(row->removeControl()) }) {
                // Skips controls that are hidden in their row, but not those merely scrolled out
                // of sight.
                if (!end->isVisibleTo(viewport))
                    continue;
                ++ends;
                // The point mapped is one past the control's last pixel, so equal to the
                // viewport's width still fits. In a viewport 480 wide, a control 40 wide may start
                // at 440; at 441 it would end at 481 and fail.
                const int right = end->mapTo(viewport, QPoint(end->width(), 0)).x();
                EXPECT_LE(right, viewport->width())
                    << row->nameText().toStdString() << " " << end->objectName().toStdString();
            }
        }
        // Three rows have six such controls between them, and exactly three must be showing. The
        // count also keeps the loop from passing without having checked anything.
        EXPECT_EQ(ends, 3);
    }

    // Cat's row's remove control, at its right end.
    GroupUserRenderer *catRow = participantRow(kCat.name);
    ASSERT_NE(catRow, nullptr) << describeScreen().toStdString();
    QWidget *catRemove = catRow->findChild<QWidget *>(QStringLiteral("remove"));
    ASSERT_TRUE(catRemove && catRemove->isVisible()) << describeScreen().toStdString();
    EXPECT_EQ(
        participantRow(kBob.name)->findChild<QWidget *>(QStringLiteral("adminBadge"))->isVisible(),
        false);
    tap(catRemove);
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to remove this user from group..??")))
        << visibleTexts().join(u'|').toStdString();
    tapText(QStringLiteral("Yes"));
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitForBubble(kCat.name + QStringLiteral(" removed from the group")))
        << bubbleTexts().join(u'|').toStdString();
    shot(QStringLiteral("cat-removed"));

    // The removal led back to the chat, so the info is opened anew to see the shorter list and to
    // reach the button that adds members.
    openGroupInfo();
    EXPECT_TRUE(waitUntil([this] { return participants().size() == 2; }))
        << participants().join(u'|').toStdString();
    tapNamed(QStringLiteral("btnAddUser"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Add to Group")))
        << visibleTexts().join(u'|').toStdString();
    ASSERT_TRUE(waitToSee(kCat.name)) << visibleTexts().join(u'|').toStdString();
    // Bob is still a member, so the list of people to add must offer Cat and not him.
    EXPECT_FALSE(sees(kBob.name)) << visibleTexts().join(u'|').toStdString();
    tapText(kCat.name);
    shot(QStringLiteral("add-cat"));
    tapText(QStringLiteral("Add to Group"));
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitForBubble(kCat.name + QStringLiteral(" added to group")))
        << bubbleTexts().join(u'|').toStdString();
    shot(QStringLiteral("cat-added"));
    signal(QStringLiteral("changed"));
    // Two waits in the order things happen: Cat writes and signals "back", then Bob, who waits for
    // the same signal, reads her message and leaves.
    waitForSignal(QStringLiteral("back"));
    EXPECT_TRUE(waitForBubble(kAfter)) << bubbleTexts().join(u'|').toStdString();
    waitForSignal(QStringLiteral("left"));
    EXPECT_TRUE(waitForBubble(kBob.name + QStringLiteral(" left the group")))
        << bubbleTexts().join(u'|').toStdString();
    shot(QStringLiteral("bob-left-a"));
    noFailureToasts();
}

// Cat, taken out and added again, writes once more.
TEST_F(Groups, ComesBack)
{
    startOnHome();
    // Opening the chats before Ann has finished would show Cat the group in the middle of being
    // removed and added again.
    waitForSignal(QStringLiteral("changed"));
    openChats();
    openGroupChat();
    // The group she is given again holds her picture once.
    EXPECT_TRUE(waitUntil([this] {
        return loadedBubbles().contains(kCat.name + QStringLiteral(" added to group"));
    })) << loadedBubbles().join(u'|').toStdString();
    // All loaded pictures are counted, not just those in view, so a second copy further up would
    // be found too.
    EXPECT_EQ(loadedPictures(), 1);
    say(kAfter);
    shot(QStringLiteral("back-c"));
    signal(QStringLiteral("back"));
    noFailureToasts();
}

// Bob leaves the group from its info.
TEST_F(Groups, LeavesGroup)
{
    startOnHome();
    // He waits for Cat's message and not just for her return, because the last round expects that
    // message in his copy and his leaving as the newest line in Ann's.
    waitForSignal(QStringLiteral("back"));
    openChats();
    openGroupChat();
    EXPECT_TRUE(waitForBubble(kAfter)) << bubbleTexts().join(u'|').toStdString();
    openGroupInfo();
    tapText(QStringLiteral("EXIT GROUP"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want leave this group..?")))
        << visibleTexts().join(u'|').toStdString();
    tapText(QStringLiteral("Yes"));
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitForBubble(QStringLiteral("You left the group")))
        << bubbleTexts().join(u'|').toStdString();
    shot(QStringLiteral("left-b"));
    signal(QStringLiteral("left"));
    noFailureToasts();
}

// After a restart: Ann's group as she left it; Bob still has the chat he left.
TEST_F(Groups, StillThere)
{
    startOnHome();
    // Ann and Bob both run this step; the account decides which of the two outcomes is expected.
    const bool ann = me().email == kAnn.email;
    openChats();
    ContactsChatRenderer *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = groupRow()) != nullptr; }))
        << visibleTexts().join(u'|').toStdString();
    // Leaving was the last event in the group, so it is the summary for both, worded by name for
    // Ann and as "You" for Bob.
    EXPECT_EQ(row->texts().message,
        ann ? kBob.name + QStringLiteral(" left the group") : QStringLiteral("You left the group"));
    openGroupChat();
    for (const QString &line : { kAsk, kReply, kAfter })
        EXPECT_TRUE(waitUntil([&] { return loadedBubbles().contains(line); }))
            << loadedBubbles().join(u'|').toStdString();
    EXPECT_EQ(loadedPictures(), 1);
    shot(QStringLiteral("still-there"));
    // Checks the database apart from the screen. Only the three texts are looked for, so other
    // lines in the table do no harm.
    const QStringList stored = storedLines();
    for (const QString &line : { kAsk, kReply, kAfter })
        EXPECT_TRUE(stored.contains(line)) << stored.join(u'|').toStdString();
    // Ann's group is hers and Cat's; Bob, gone, may only delete his copy.
    openGroupInfo();
    if (ann) {
        EXPECT_TRUE(waitUntil([this] { return participants().size() == 2; }))
            << participants().join(u'|').toStdString();
        EXPECT_EQ(participants(), QStringList({ QStringLiteral("You"), kCat.name }));
        EXPECT_TRUE(sees(QStringLiteral("EXIT GROUP"))) << visibleTexts().join(u'|').toStdString();
    } else {
        EXPECT_TRUE(waitToSee(QStringLiteral("DELETE GROUP")))
            << visibleTexts().join(u'|').toStdString();
        // Someone who has left cannot add members, so the button must be missing altogether and
        // not just out of use.
        EXPECT_EQ(named(QStringLiteral("btnAddUser")), nullptr);
    }
    shot(QStringLiteral("info-at-the-end"));
    if (!ann) {
        // Bob deletes his copy: back on the chats, the group and its
        // messages gone, and nothing on the way said otherwise.
        tapText(QStringLiteral("DELETE GROUP"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want to delete the group..?")))
            << visibleTexts().join(u'|').toStdString();
        tapText(QStringLiteral("Yes"));
        ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
        EXPECT_TRUE(waitUntil([&] { return groupRow() == nullptr; }))
            << visibleTexts().join(u'|').toStdString();
        EXPECT_EQ(storedLines(), QStringList { QStringLiteral("groups: 0") });
        // Leaves a late failure toast time to appear before the toasts are checked below.
        pause(500);
    }
    noFailureToasts();
}

} // namespace

TEST(Journey, Groups)
{
    JourneyRun run;
    ASSERT_TRUE(run.startServer());
    // An inner list is one round, whose steps have to run side by side because they wait for each
    // other's signals. The letter says whose app a step runs in: a is Ann, b is Bob, c is Cat. A
    // step moved to another round would wait for a signal that nobody there sends.
    const QList<QList<JourneyRun::Step>> rounds {
        { { QStringLiteral("Social.SignsUp"), QStringLiteral("a") },
            { QStringLiteral("Social.SignsUp"), QStringLiteral("b") },
            { QStringLiteral("Social.SignsUp"), QStringLiteral("c") } },
        { { QStringLiteral("Groups.AsksBuddies"), QStringLiteral("a") },
            { QStringLiteral("Groups.AcceptsAnn"), QStringLiteral("b") },
            { QStringLiteral("Groups.AcceptsAnn"), QStringLiteral("c") } },
        { { QStringLiteral("Groups.MakesGroup"), QStringLiteral("a") },
            { QStringLiteral("Groups.AnswersInGroup"), QStringLiteral("b") },
            { QStringLiteral("Groups.SendsPicture"), QStringLiteral("c") } },
        { { QStringLiteral("Groups.ChangesMembers"), QStringLiteral("a") },
            { QStringLiteral("Groups.ComesBack"), QStringLiteral("c") },
            { QStringLiteral("Groups.LeavesGroup"), QStringLiteral("b") } },
        { { QStringLiteral("Groups.StillThere"), QStringLiteral("a") },
            { QStringLiteral("Groups.StillThere"), QStringLiteral("b") } },
    };
    // Stops at the first round that fails, since each one builds on the accounts, buddies, group
    // and messages left by those before it.
    for (const QList<JourneyRun::Step> &steps : rounds)
        ASSERT_TRUE(run.run(steps));
}
