// The steps of the social journey (SocialSteps.h): two people, side by side,
// each with the app on a phone of their own and the server between them. In
// the harness, as the exerciser starts from where they end.

#include "SocialSteps.h"

#include "JourneyApp.h"
#include "com/components/renderers/sharedNotes/ChatTextBubble.h"
#include "com/components/renderers/sharedNotes/ShareOptionRenderer.h"
#include "com/model/AppModel.h"
#include "com/views/CoachOverlay.h"
#include "support/DrawnColour.h"
#include "ui/Stage.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

namespace {

const QString kNoteTitle = QStringLiteral("Garden plan");

class Social : public SocialApp
{
};

// Waits for a toast that holds the text.
#define EXPECT_TOAST(text)                                                                         \
    EXPECT_TRUE(waitUntil([&] { return toasts().join(u'|').contains(text); }))                     \
        << "toasts: " << toasts().join(u'|').toStdString()

TEST_F(Social, SignsUp)
{
    startOnHome();
    signUp(me());
}

// Ann finds Bob by his address and asks him to be her buddy.
TEST_F(Social, AsksBob)
{
    startOnHome();
    shot(QStringLiteral("home-again"));
    // Still signed in: the chats open, no sign-in pop-up.
    tapText(QStringLiteral("Chats"));
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("SharedNoteView"); }))
        << "the app forgot the sign-up; the window shows "
        << visibleTexts().join(u'|').toStdString();
    closeHints();
    shot(QStringLiteral("chats-empty"));
    // Upright, the chats view's four tabs run past the window: the last one
    // shows in part, and the row's cut end says that it goes on.
    {
        Stage &phone = stage();
        ShareOptionRenderer *phoneBook = nullptr;
        for (ShareOptionRenderer *tab : phone.findChildren<ShareOptionRenderer *>())
            if (tab->isVisible()
                && tab->record().value(QStringLiteral("label")).toString() == u"Phone Book")
                phoneBook = tab;
        ASSERT_NE(phoneBook, nullptr) << describeScreen().toStdString();
        EXPECT_LT(phoneBook->mapTo(&phone, QPoint()).x() + phoneBook->width() / 3, phone.width())
            << "the Phone Book tab lies past the window's edge";
        // This row's own mark: the stage may hold other rows' marks.
        QAbstractScrollArea *row = nullptr;
        for (QWidget *w = phoneBook->parentWidget(); w && !row; w = w->parentWidget())
            row = qobject_cast<QAbstractScrollArea *>(w);
        ASSERT_NE(row, nullptr);
        QWidget *more = row->findChild<QWidget *>(QStringLiteral("scrollHintRight"));
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(more->isVisible());
    }
    // The look-up of every user: its two choices wear the app's round mark,
    // and on the turned phone its list stays in the window.
    tapNamed(QStringLiteral("btnFindUser"));
    QWidget *mark = waitForNamed(QStringLiteral("rbGlobal"));
    ASSERT_NE(mark, nullptr) << describeScreen().toStdString();
    QRadioButton unsheeted;
    unsheeted.resize(mark->size());
    EXPECT_EQ(drawnInkBox(mark).size(), drawnInkBox(&unsheeted).size());
    shot(QStringLiteral("find-users"));
    stage().setOrientation(Qt::Horizontal);
    // Shown or not (a list of nothing yet), it must fit.
    QWidget *list = stage().findChild<QWidget *>(QStringLiteral("rList"));
    ASSERT_NE(list, nullptr) << describeScreen().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        Stage &phone = stage();
        return phone.rect().contains(QRect(list->mapTo(&phone, QPoint()), list->size()));
    })) << "turned, the list runs past the window";
    shot(QStringLiteral("find-users-turned"));
    stage().setOrientation(Qt::Vertical);
    tapNamed(QStringLiteral("btnClose"));
    ASSERT_TRUE(waitUntil([this] { return named(QStringLiteral("rbGlobal")) == nullptr; }));
    tapNamed(QStringLiteral("AddContact"));
    typeIntoNamed(QStringLiteral("srch"), kBob.email);
    shot(QStringLiteral("look-up"));
    tapNamed(QStringLiteral("btnSearch"));
    ASSERT_NE(waitForNamed(QStringLiteral("btnAction")), nullptr)
        << visibleTexts().join(u'|').toStdString();
    ASSERT_TRUE(waitToSee(QStringLiteral("Send a buddy request")))
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("buddy-request"));
    tapNamed(QStringLiteral("btnAction"));
    EXPECT_TOAST(QStringLiteral("Tovra successfully sent a buddy request"));
    signal(QStringLiteral("asked"));
    shot(QStringLiteral("request-sent"));
    // Bob says yes: the list of buddies she is looking at shows him.
    waitForSignal(QStringLiteral("accepted"));
    EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (1)")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitToSee(kBob.name));
    shot(QStringLiteral("bob-is-a-buddy"));
}

// Bob hears of Ann's request through its notice and accepts it.
TEST_F(Social, AcceptsAnn)
{
    startOnHome();
    waitForSignal(QStringLiteral("asked"));
    openNotice(kAnn.name, QStringLiteral("request-notice"));
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("SharedNoteView"); }))
        << activeScreenName().toStdString();
    closeHints();
    ASSERT_TRUE(waitToSee(kAnn.name)) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("requests"));
    tapText(QStringLiteral("Accept"));
    ASSERT_NE(waitForNamed(QStringLiteral("btnActionReq")), nullptr)
        << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("accept-popup"));
    tapNamed(QStringLiteral("btnActionReq"));
    EXPECT_TOAST(QStringLiteral("Tovra successfully accepted Buddy Request"));
    signal(QStringLiteral("accepted"));
    shot(QStringLiteral("accepted"));
}

// Ann writes a note with a picture of her garden and shares it with Bob.
TEST_F(Social, SharesNote)
{
    startOnHome();
    tapNamed(QStringLiteral("btnNewNote"));
    ASSERT_TRUE(
        waitUntil([this] { return activeScreenName() == QLatin1String("CreateNoteView"); }));
    closeHints();
    typeInto(waitForText(QStringLiteral("Note title")), kNoteTitle);
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(40, 160, 60));
    const QString file = home() + QStringLiteral("/garden.jpg");
    ASSERT_TRUE(photo.save(file, "JPEG"));
    willChooseFile(file);
    tapNamed(QStringLiteral("btnAttach"));
    tapText(QStringLiteral("Attach Picture"));
    ASSERT_TRUE(waitToSee(QStringLiteral("garden.jpg"))) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("note-with-picture"));
    tapNamed(QStringLiteral("Done"));
    EXPECT_TOAST(QStringLiteral("Note Saved..."));
    tapNamed(QStringLiteral("btnShare"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Select Note recipient(s)")))
        << visibleTexts().join(u'|').toStdString();
    tapText(kBob.name);
    shot(QStringLiteral("share-to-bob"));
    tapNamed(QStringLiteral("btnBarShare"));
    EXPECT_TOAST(QStringLiteral("Note Shared Successfully"));
    shot(QStringLiteral("shared"));
    signal(QStringLiteral("shared"));
    // Stays until Bob has the note: the server holds it either way.
    waitForSignal(QStringLiteral("opened"));
}

// The notice of Ann's note opens it on Bob's phone, with its picture.
TEST_F(Social, OpensSharedNote)
{
    startOnHome();
    waitForSignal(QStringLiteral("shared"));
    openNotice(kNoteTitle, QStringLiteral("note-notice"));
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() != QLatin1String("Homescreen"); }))
        << "the notice opened nothing";
    // It opens the notes shared with him, the new one still to fetch.
    ASSERT_EQ(activeScreenName(), QLatin1String("SharedNoteView"));
    closeHints();
    EXPECT_TRUE(waitToSee(QStringLiteral("Received Notes (1)")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(sees(QStringLiteral("from ") + kAnn.name));
    shot(QStringLiteral("received-notes"));
    tapText(kNoteTitle);
    ASSERT_TRUE(
        waitUntil([this] { return activeScreenName() == QLatin1String("CreateNoteView"); }, 60000))
        << activeScreenName().toStdString() << ": " << visibleTexts().join(u'|').toStdString();
    closeHints();
    EXPECT_TRUE(waitToSee(kNoteTitle)) << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(waitToSee(QStringLiteral("garden.jpg"))) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("shared-note"));
    signal(QStringLiteral("opened"));
}

// Ann opens the chat with Bob from her buddies and writes; his answer shows
// in the open chat; his next message, while she is elsewhere, comes as a
// notice that opens the chat.
TEST_F(Social, ChatsWithBob)
{
    startOnHome();
    tapText(QStringLiteral("Chats"));
    ASSERT_TRUE(
        waitUntil([this] { return activeScreenName() == QLatin1String("SharedNoteView"); }));
    closeHints();
    tapText(kBob.name);
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("UserChatView"); }))
        << activeScreenName().toStdString();
    closeHints();
    typeIntoNamed(
        QStringLiteral("txtMessage"), QStringLiteral("Hello Bob, the garden note is yours"));
    tapNamed(QStringLiteral("btnSend"));
    EXPECT_TRUE(waitForBubble(QStringLiteral("Hello Bob, the garden note is yours")));
    signal(QStringLiteral("said"));
    waitForSignal(QStringLiteral("replied"));
    EXPECT_TRUE(waitForBubble(QStringLiteral("Thanks Ann, it looks lovely")))
        << bubbleTexts().join(u'|').toStdString();
    shot(QStringLiteral("chat-a"));
    // Back to the home screen; the next message comes as a notice.
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("SharedNoteView"); }))
        << activeScreenName().toStdString();
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("Homescreen"); }))
        << activeScreenName().toStdString();
    rateLater();
    signal(QStringLiteral("away"));
    waitForSignal(QStringLiteral("again"));
    openNotice(QStringLiteral("See you on Sunday"), QStringLiteral("chat-notice"));
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("UserChatView"); }))
        << activeScreenName().toStdString();
    EXPECT_TRUE(waitForBubble(QStringLiteral("See you on Sunday")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(sees(kBob.name));
    shot(QStringLiteral("chat-a-again"));
    // Nothing on the way went wrong in the app's own words.
    EXPECT_FALSE(toasts().join(u'|').contains(QStringLiteral("error"), Qt::CaseInsensitive))
        << toasts().join(u'|').toStdString();
}

// Bob's side: the notice of Ann's message opens her chat; he answers there.
TEST_F(Social, ChatsWithAnn)
{
    startOnHome();
    waitForSignal(QStringLiteral("said"));
    openNotice(kAnn.name, QStringLiteral("message-notice"));
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("UserChatView"); }))
        << activeScreenName().toStdString();
    closeHints();
    EXPECT_TRUE(waitForBubble(QStringLiteral("Hello Bob, the garden note is yours")))
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(sees(kAnn.name));
    typeIntoNamed(QStringLiteral("txtMessage"), QStringLiteral("Thanks Ann, it looks lovely"));
    tapNamed(QStringLiteral("btnSend"));
    EXPECT_TRUE(waitForBubble(QStringLiteral("Thanks Ann, it looks lovely")));
    signal(QStringLiteral("replied"));
    waitForSignal(QStringLiteral("away"));
    typeIntoNamed(QStringLiteral("txtMessage"), QStringLiteral("See you on Sunday"));
    tapNamed(QStringLiteral("btnSend"));
    EXPECT_TRUE(waitForBubble(QStringLiteral("See you on Sunday")));
    shot(QStringLiteral("chat-b"));
    signal(QStringLiteral("again"));
}

} // namespace

JourneyRounds befriendingRounds()
{
    return {
        { { QStringLiteral("Social.SignsUp"), QStringLiteral("a") },
            { QStringLiteral("Social.SignsUp"), QStringLiteral("b") } },
        { { QStringLiteral("Social.AsksBob"), QStringLiteral("a") },
            { QStringLiteral("Social.AcceptsAnn"), QStringLiteral("b") } },
    };
}

testing::AssertionResult runRounds(JourneyRun &run, const JourneyRounds &rounds)
{
    for (const QList<JourneyRun::Step> &steps : rounds)
        if (testing::AssertionResult done = run.run(steps); !done)
            return done;
    return testing::AssertionSuccess();
}

testing::AssertionResult runSocialSteps(JourneyRun &run)
{
    return runRounds(run,
        befriendingRounds()
            + JourneyRounds {
                { { QStringLiteral("Social.SharesNote"), QStringLiteral("a") },
                    { QStringLiteral("Social.OpensSharedNote"), QStringLiteral("b") } },
                { { QStringLiteral("Social.ChatsWithBob"), QStringLiteral("a") },
                    { QStringLiteral("Social.ChatsWithAnn"), QStringLiteral("b") } },
            });
}
