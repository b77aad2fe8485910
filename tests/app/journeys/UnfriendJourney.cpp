// Two buddies part and make up: after a chat (SocialSteps.cpp) Ann unfriends
// Bob from the chat's menu; her chat with him goes and he is offered nowhere,
// on her tablet too. Bob hears of it, keeps what they said but can neither
// write to her nor share a note with her. Both phones keep it so after a
// restart; a new phone Ann signs in on has no Bob either, and a new one of his
// keeps their chat. Then Ann asks again, Bob says yes and they chat again.

#include "JourneyRun.h"
#include "SocialSteps.h"
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

namespace {

const QString kRefused = QStringLiteral("Please add the user as a friend to send a message...");
const QString kNoBuddy = QStringLiteral("No Tovra buddy found....");
const QString kUnfriendedLine = QStringLiteral("Tovra Buddy Unfriended");
const QString kEarlier[] = { QStringLiteral("Hello Bob, the garden note is yours"),
    QStringLiteral("Thanks Ann, it looks lovely"), QStringLiteral("See you on Sunday") };
const QString kAgain = QStringLiteral("Friends again?");
const QString kAgainReply = QStringLiteral("Yes, friends again");

class Unfriend : public SocialApp
{
protected:
    bool onScreen(const char *name, int timeoutMs = kWaitMs)
    {
        return waitUntil([&] { return activeScreenName() == QLatin1String(name); }, timeoutMs);
    }

    void openChats()
    {
        tapText(QStringLiteral("Chats"));
        ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
        closeHints();
    }

    // The names of the chats list's rows.
    QStringList chatRows() const
    {
        QStringList out;
        for (ContactsChatRenderer *row : visible<ContactsChatRenderer>())
            out << row->texts().name;
        return out;
    }

    void openChatWith(const QString &name)
    {
        ASSERT_TRUE(waitUntil([&] { return chatRows().contains(name); }))
            << chatRows().join(u'|').toStdString();
        tapText(name);
        ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
        closeHints();
    }

    bool toasted(const QString &text)
    {
        return waitUntil([&] { return toasts().join(u'|').contains(text); });
    }

    void say(const QString &text)
    {
        typeIntoNamed(QStringLiteral("txtMessage"), text);
        tapNamed(QStringLiteral("btnSend"));
        EXPECT_TRUE(waitForBubble(text)) << bubbleTexts().join(u'|').toStdString();
    }

    // The chat with a former buddy: what was said stays, the line of the
    // unfriending with it; nothing new goes to them, and the menu offers
    // to ask them again. A chat opened so has nothing to type into; one that
    // was open as it happened refuses to send, in the app's words.
    void expectFormerBuddysChat(const QStringList &kept, bool openedSince)
    {
        for (const QString &line : kept)
            EXPECT_TRUE(waitForBubble(line))
                << line.toStdString() << " is gone: " << bubbleTexts().join(u'|').toStdString();
        EXPECT_TRUE(waitUntil([this] { return named(QStringLiteral("btnAttach")) == nullptr; }))
            << "a former buddy is still offered attachments";
        QWidget *input = waitForNamed(QStringLiteral("txtMessage"));
        ASSERT_NE(input, nullptr) << describeScreen().toStdString();
        if (openedSince) {
            EXPECT_TRUE(waitUntil([&] { return !input->isEnabled(); }))
                << "a former buddy can still be written to";
        } else {
            const QString refused = QStringLiteral("Are you still there?");
            typeIntoNamed(QStringLiteral("txtMessage"), refused);
            const qsizetype bubbles = bubbleTexts().size();
            tapNamed(QStringLiteral("btnSend"));
            EXPECT_TRUE(toasted(kRefused)) << toasts().join(u'|').toStdString();
            pause(300);
            EXPECT_EQ(bubbleTexts().size(), bubbles) << bubbleTexts().join(u'|').toStdString();
            EXPECT_FALSE(bubbleTexts().contains(refused));
        }
        tapNamed(QStringLiteral("btnMenu"));
        EXPECT_NE(waitForNamed(QStringLiteral("hFriend")), nullptr)
            << describeScreen().toStdString();
        EXPECT_EQ(named(QStringLiteral("hUnfriend")), nullptr);
        shot(QStringLiteral("former-buddy-menu"));
        // A touch outside closes the menu.
        tapNamed(QStringLiteral("chatScroller"));
        EXPECT_TRUE(waitUntil([this] { return named(QStringLiteral("hFriend")) == nullptr; }))
            << describeScreen().toStdString();
    }

    // From the home screen: a new note and its share dialog.
    void shareNewNote(const QString &title)
    {
        ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
        rateLater();
        tapNamed(QStringLiteral("btnNewNote"));
        ASSERT_TRUE(onScreen("CreateNoteView")) << activeScreenName().toStdString();
        closeHints();
        typeInto(waitForText(QStringLiteral("Note title")), title);
        tapNamed(QStringLiteral("Done"));
        EXPECT_TRUE(toasted(QStringLiteral("Note Saved..."))) << toasts().join(u'|').toStdString();
        tapNamed(QStringLiteral("btnShare"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Select Note recipient(s)")))
            << visibleTexts().join(u'|').toStdString();
    }

    // ... which offers nobody.
    void expectNobodyToShareWith(const QString &title, const QString &former)
    {
        shareNewNote(title);
        EXPECT_TRUE(toasted(kNoBuddy)) << toasts().join(u'|').toStdString();
        EXPECT_FALSE(sees(former)) << visibleTexts().join(u'|').toStdString();
        shot(QStringLiteral("share-to-nobody"));
    }

    // A phone that has never been signed in, on the given account.
    void signInAs(const SocialPerson &who)
    {
        startOnHome();
        tapText(QStringLiteral("Chats"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Welcome to Tovra")))
            << visibleTexts().join(u'|').toStdString();
        tapNamed(QStringLiteral("btnSignIn"));
        typeIntoNamed(QStringLiteral("txtLoginEmailID"), who.email);
        typeIntoNamed(QStringLiteral("txtLoginPassword"), who.password);
        tapNamed(QStringLiteral("btnBar"));
        ASSERT_TRUE(waitUntil([&] {
            return toasts().contains(QStringLiteral("Login Successful..."));
        })) << toasts().join(u'|').toStdString();
        ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("btnBar")) == nullptr; }))
            << "the pop-up stays";
        ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
        rateLater();
    }

    bool storesContact(const QString &email) const
    {
        return !readRows(DatabaseConnectionManager::alertDatabasePath(),
            QStringLiteral("SELECT EmailID FROM TOVRAContacts WHERE EmailID = ?"), { email })
                    .isEmpty();
    }

    void noFailureToasts()
    {
        for (const QString &t : toasts())
            EXPECT_FALSE(t.contains(QStringLiteral("Err"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("error"), Qt::CaseInsensitive))
                << t.toStdString();
    }
};

// Ann unfriends Bob from their chat's menu.
TEST_F(Unfriend, UnfriendsBob)
{
    startOnHome();
    openChats();
    openChatWith(kBob.name);
    EXPECT_TRUE(waitForBubble(kEarlier[2])) << bubbleTexts().join(u'|').toStdString();
    waitForSignal(QStringLiteral("open"));
    waitForSignal(QStringLiteral("tablet"));
    tapNamed(QStringLiteral("btnMenu"));
    ASSERT_NE(waitForNamed(QStringLiteral("hUnfriend")), nullptr) << describeScreen().toStdString();
    EXPECT_EQ(named(QStringLiteral("hFriend")), nullptr);
    shot(QStringLiteral("buddy-menu"));
    tapNamed(QStringLiteral("hUnfriend"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Unfriend this Tovra buddy and")))
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("unfriend-question"));
    tapText(QStringLiteral("Yes"));
    EXPECT_TRUE(toasted(QStringLiteral("Full conversation cleared...")))
        << toasts().join(u'|').toStdString();
    // The chat closes on her buddies, Bob no longer among them.
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (0)")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([this] { return !chatRows().contains(kBob.name); }))
        << chatRows().join(u'|').toStdString();
    shot(QStringLiteral("bob-gone"));
    signal(QStringLiteral("unfriended"));
    pressBack();
    expectNobodyToShareWith(QStringLiteral("Picnic list"), kBob.name);
    noFailureToasts();
}

// Bob has Ann's chat open as she unfriends him: it takes it in at once, and
// the notice of it opens the chat again.
TEST_F(Unfriend, HearsOfIt)
{
    startOnHome();
    openChats();
    openChatWith(kAnn.name);
    EXPECT_TRUE(waitForBubble(kEarlier[2])) << bubbleTexts().join(u'|').toStdString();
    EXPECT_NE(waitForNamed(QStringLiteral("btnAttach")), nullptr);
    signal(QStringLiteral("open"));
    waitForSignal(QStringLiteral("unfriended"));
    expectFormerBuddysChat({ kEarlier[0], kEarlier[1], kEarlier[2], kUnfriendedLine }, false);
    shot(QStringLiteral("ann-unfriended"));
    openNotice(kAnn.name + QStringLiteral(" is no longer your Tovra buddy"),
        QStringLiteral("unfriend-notice"));
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitToSee(kAnn.name)) << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitForBubble(kUnfriendedLine)) << bubbleTexts().join(u'|').toStdString();
    // His chats still list her, the last line the unfriending.
    pressBack();
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitUntil([this] { return chatRows().contains(kAnn.name); }))
        << chatRows().join(u'|').toStdString();
    EXPECT_TRUE(waitToSee(kUnfriendedLine)) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("chats-b"));
    pressBack();
    expectNobodyToShareWith(QStringLiteral("Tool shed"), kAnn.name);
    noFailureToasts();
}

// Ann's tablet, signed in while they are buddies, has Bob's chat open as she
// unfriends him on her phone: the chat closes there and he goes from her
// buddies, as on the phone.
TEST_F(Unfriend, HerTabletForgetsHimToo)
{
    signInAs(kAnn);
    openChats();
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (1)")))
        << visibleTexts().join(u'|').toStdString();
    openChatWith(kBob.name);
    EXPECT_TRUE(waitForBubble(kEarlier[2])) << bubbleTexts().join(u'|').toStdString();
    EXPECT_TRUE(storesContact(kBob.email));
    signal(QStringLiteral("tablet"));
    waitForSignal(QStringLiteral("unfriended"));
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (0)")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([this] { return !chatRows().contains(kBob.name); }))
        << chatRows().join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([this] { return !storesContact(kBob.email); }));
    shot(QStringLiteral("tablet-bob-gone"));
    pressBack();
    expectNobodyToShareWith(QStringLiteral("Bird table"), kBob.name);
    noFailureToasts();
}

// Ann signs in on a new phone: what her first phone forgot of Bob stays
// forgotten, her chats are as there.
TEST_F(Unfriend, SignsInOnANewPhone)
{
    signInAs(kAnn);
    openChats();
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (0)")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_FALSE(chatRows().contains(kBob.name)) << chatRows().join(u'|').toStdString();
    EXPECT_FALSE(storesContact(kBob.email));
    shot(QStringLiteral("new-phone-no-bob"));
    pressBack();
    expectNobodyToShareWith(QStringLiteral("Market list"), kBob.name);
    noFailureToasts();
}

// Bob signs in on a new phone: Ann's chat comes as his first phone keeps it,
// the unfriending its last line, and he still cannot write to her.
TEST_F(Unfriend, HisNewPhoneKeepsTheChat)
{
    signInAs(kBob);
    openChats();
    EXPECT_TRUE(waitUntil([this] { return chatRows().contains(kAnn.name); }))
        << chatRows().join(u'|').toStdString();
    EXPECT_TRUE(waitToSee(kUnfriendedLine)) << visibleTexts().join(u'|').toStdString();
    openChatWith(kAnn.name);
    expectFormerBuddysChat({ kEarlier[0], kEarlier[1], kEarlier[2], kUnfriendedLine }, true);
    shot(QStringLiteral("new-phone-ann-unfriended"));
    noFailureToasts();
}

// After a restart Bob is still gone from Ann's phone; once Bob has looked,
// she asks him again, and when he says yes they chat.
TEST_F(Unfriend, AsksAgain)
{
    startOnHome();
    openChats();
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (0)")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_FALSE(chatRows().contains(kBob.name)) << chatRows().join(u'|').toStdString();
    waitForSignal(QStringLiteral("looked"));
    tapNamed(QStringLiteral("AddContact"));
    typeIntoNamed(QStringLiteral("srch"), kBob.email);
    tapNamed(QStringLiteral("btnSearch"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Send a buddy request")))
        << visibleTexts().join(u'|').toStdString();
    tapNamed(QStringLiteral("btnAction"));
    EXPECT_TRUE(toasted(QStringLiteral("Tovra successfully sent a buddy request")))
        << toasts().join(u'|').toStdString();
    signal(QStringLiteral("asked"));
    waitForSignal(QStringLiteral("accepted"));
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (1)")))
        << visibleTexts().join(u'|').toStdString();
    openChatWith(kBob.name);
    // What was said before the unfriending went with it.
    for (const QString &line : kEarlier)
        EXPECT_FALSE(bubbleTexts().contains(line)) << bubbleTexts().join(u'|').toStdString();
    EXPECT_NE(waitForNamed(QStringLiteral("btnAttach")), nullptr);
    say(kAgain);
    signal(QStringLiteral("said"));
    waitForSignal(QStringLiteral("replied"));
    EXPECT_TRUE(waitForBubble(kAgainReply)) << bubbleTexts().join(u'|').toStdString();
    shot(QStringLiteral("chat-again-a"));
    noFailureToasts();
}

// Bob, restarted, finds Ann's chat as he left it; then he accepts her new
// request and answers her.
TEST_F(Unfriend, AcceptsAgain)
{
    startOnHome();
    openChats();
    openChatWith(kAnn.name);
    expectFormerBuddysChat({ kEarlier[0], kEarlier[1], kEarlier[2], kUnfriendedLine }, true);
    shot(QStringLiteral("ann-unfriended-restarted"));
    pressBack();
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    pressBack();
    ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
    rateLater();
    signal(QStringLiteral("looked"));

    waitForSignal(QStringLiteral("asked"));
    openNotice(kAnn.name, QStringLiteral("request-again-notice"));
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    closeHints();
    tapText(QStringLiteral("Accept"));
    tapNamed(QStringLiteral("btnActionReq"));
    EXPECT_TRUE(toasted(QStringLiteral("Tovra successfully accepted Buddy Request")))
        << toasts().join(u'|').toStdString();
    signal(QStringLiteral("accepted"));
    waitForSignal(QStringLiteral("said"));
    openNotice(kAgain, QStringLiteral("message-again-notice"));
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitForBubble(kAgain)) << bubbleTexts().join(u'|').toStdString();
    EXPECT_NE(waitForNamed(QStringLiteral("btnAttach")), nullptr)
        << "a buddy again, and still no attachments";
    say(kAgainReply);
    shot(QStringLiteral("chat-again-b"));
    signal(QStringLiteral("replied"));
    // A buddy again, she is offered for a note again.
    pressBack();
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    pressBack();
    shareNewNote(QStringLiteral("Seed list"));
    EXPECT_TRUE(waitToSee(kAnn.name)) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("share-to-ann-again"));
    noFailureToasts();
}

} // namespace

TEST(Journey, Unfriend)
{
    JourneyRun run;
    ASSERT_TRUE(run.startServer());
    ASSERT_TRUE(runRounds(run,
        befriendingRounds()
            + JourneyRounds {
                { { QStringLiteral("Social.ChatsWithBob"), QStringLiteral("a") },
                    { QStringLiteral("Social.ChatsWithAnn"), QStringLiteral("b") } },
                { { QStringLiteral("Unfriend.UnfriendsBob"), QStringLiteral("a") },
                    { QStringLiteral("Unfriend.HearsOfIt"), QStringLiteral("b") },
                    { QStringLiteral("Unfriend.HerTabletForgetsHimToo"),
                        QStringLiteral("a-tablet") } },
                { { QStringLiteral("Unfriend.SignsInOnANewPhone"), QStringLiteral("a-new") },
                    { QStringLiteral("Unfriend.HisNewPhoneKeepsTheChat"),
                        QStringLiteral("b-new") } },
                { { QStringLiteral("Unfriend.AsksAgain"), QStringLiteral("a") },
                    { QStringLiteral("Unfriend.AcceptsAgain"), QStringLiteral("b") } },
            }));
}
