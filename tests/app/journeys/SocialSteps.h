#pragma once

#include "JourneyApp.h"
#include "JourneyRun.h"
#include "com/components/renderers/sharedNotes/ChatTextBubble.h"
#include "com/model/AppModel.h"
#include "com/views/CoachOverlay.h"
#include "ui/Stage.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

// The social journey's steps, for the journey and for the exerciser's
// signed-in start: Ann (home "a") and Bob (home "b") sign up through the
// app's screens with the codes the server mails, become buddies, Ann shares
// a note with its picture, and they chat. The run's server must be up.
testing::AssertionResult runSocialSteps(JourneyRun &run);

// Rounds of steps, each round's steps side by side, one round after another.
using JourneyRounds = QList<QList<JourneyRun::Step>>;
// The first two rounds of every two-person social journey: Ann ("a") and
// Bob ("b") sign up, Ann asks Bob and he accepts.
JourneyRounds befriendingRounds();
// Runs the rounds in order; the first failing round's result ends it.
testing::AssertionResult runRounds(JourneyRun &run, const JourneyRounds &rounds);

// The people of the social journeys: Ann in home "a", Bob in "b", Cat in
// "c" (the step Social.SignsUp signs up whoever's home it runs in).
struct SocialPerson
{
    QString name;
    QString email;
    QString password;
};

inline const SocialPerson kAnn { QStringLiteral("Ann Miller"), QStringLiteral("ann@example.com"),
    QStringLiteral("ann-secret-1") };
inline const SocialPerson kBob { QStringLiteral("Bob Stone"), QStringLiteral("bob@example.com"),
    QStringLiteral("bob-secret-1") };
inline const SocialPerson kCat { QStringLiteral("Cat Young"), QStringLiteral("cat@example.com"),
    QStringLiteral("cat-secret-1") };

// What a person does and sees in the social screens, for the steps of the
// journeys that sign up, befriend and chat.
class SocialApp : public JourneyApp
{
protected:
    // The one visible widget of that name.
    QWidget *named(const QString &name) const
    {
        const QList<QWidget *> found
            = visible<QWidget>([&name](QWidget *w) { return w->objectName() == name; });
        return found.size() == 1 ? found.first() : nullptr;
    }
    QWidget *waitForNamed(const QString &name, int timeoutMs = kWaitMs)
    {
        QWidget *found = nullptr;
        waitUntil([&] { return (found = named(name)) != nullptr; }, timeoutMs);
        return found;
    }
    // The box a person types into, inside the app's input of that name;
    // null when there is none.
    QWidget *typingBox(const QString &name)
    {
        QWidget *input = waitForNamed(name);
        if (!input)
            return nullptr;
        if (qobject_cast<QPlainTextEdit *>(input) || qobject_cast<QLineEdit *>(input))
            return input;
        for (QWidget *w : input->findChildren<QWidget *>())
            if (w->isVisible()
                && (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QLineEdit *>(w)))
                return w;
        return nullptr;
    }

    void typeIntoNamed(const QString &name, const QString &text)
    {
        QWidget *field = typingBox(name);
        ASSERT_NE(field, nullptr) << name.toStdString() << " has no box to type into";
        typeInto(field, text);
    }
    void tapNamed(const QString &name)
    {
        QWidget *w = waitForNamed(name);
        ASSERT_NE(w, nullptr) << "no " << name.toStdString() << " on show";
        tap(w);
    }

    // The messages of the chat bubbles on show, as drawn.
    QStringList bubbleTexts() const
    {
        QStringList out;
        for (ChatTextBubble *bubble : visible<ChatTextBubble>())
            out << bubble->look().message;
        return out;
    }
    bool waitForBubble(const QString &text)
    {
        return waitUntil([&] { return bubbleTexts().contains(text); });
    }

    // A screen's first-use hints go with a double tap, as a person closes
    // them.
    void closeHints()
    {
        if (!waitUntil([this] { return !visible<CoachOverlay>().isEmpty(); }, 1500))
            return;
        for (CoachOverlay *hints : visible<CoachOverlay>()) {
            const QPoint at
                = hints->mapTo(static_cast<QWidget *>(&stage()), hints->rect().center());
            QTest::mouseDClick(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        }
        ASSERT_TRUE(waitUntil([this] { return visible<CoachOverlay>().isEmpty(); }))
            << "the hints stay after a double tap";
        // The next tap comes later than a double tap's second one.
        pause(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    }

    // Now and then the app asks to be rated as the home screen comes up; a
    // person answers "Later".
    void rateLater()
    {
        if (waitToSee(QStringLiteral("Rate Tovra"), 300))
            tapText(QStringLiteral("Later"));
    }

    // The app started again, on its home screen as a person finds it.
    void startOnHome()
    {
        startApp();
        closeHints();
        rateLater();
    }

    // Waits for the pushed notice that mentions the text, then taps it in
    // the strip.
    void openNotice(const QString &mentioning, const QString &shotName)
    {
        ASSERT_TRUE(waitUntil([&] { return noticeLines().join(u'|').contains(mentioning); }))
            << "no notice mentions \"" << mentioning.toStdString() << "\"; the strip shows \""
            << noticeLines().join(u'|').toStdString() << "\" over "
            << visibleTexts().join(u'|').toStdString();
        shot(shotName);
        tap(waitForNamed(QStringLiteral("NoticeBand")));
    }

    // The code the server mailed to this address (every app hears every
    // mail; the others' are skipped).
    QString mailedCode(const QString &email)
    {
        const QRegularExpression code(QStringLiteral("code is (\\w+)"));
        for (;;) {
            const QString line = waitForSignal(QStringLiteral("mail"));
            if (line.isEmpty())
                return {};
            if (!line.startsWith(QStringLiteral("mail to ") + email + u':'))
                continue;
            const QRegularExpressionMatch m = code.match(line);
            if (m.hasMatch())
                return m.captured(1);
        }
    }

    // Who this home's person is: Ann in "a", Bob in "b", Cat in "c".
    SocialPerson me() const
    {
        if (home().endsWith(QLatin1String("home-a")))
            return kAnn;
        return home().endsWith(QLatin1String("home-c")) ? kCat : kBob;
    }

    void signUp(const SocialPerson &p)
    {
        tapText(QStringLiteral("Chats"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Welcome to Tovra")))
            << visibleTexts().join(u'|').toStdString();
        shot(QStringLiteral("account-popup"));
        tapNamed(QStringLiteral("btnSignUp"));
        typeIntoNamed(QStringLiteral("txtName"), p.name);
        typeIntoNamed(QStringLiteral("txtEmailID"), p.email);
        typeIntoNamed(QStringLiteral("txtPassword"), p.password);
        typeIntoNamed(QStringLiteral("txtRetypePassword"), p.password);
        shot(QStringLiteral("sign-up-form"));
        tapNamed(QStringLiteral("btnBar"));
        const QString code = mailedCode(p.email);
        ASSERT_FALSE(code.isEmpty());
        ASSERT_NE(waitForNamed(QStringLiteral("txtVerifyCode")), nullptr)
            << visibleTexts().join(u'|').toStdString();
        shot(QStringLiteral("code-form"));
        typeIntoNamed(QStringLiteral("txtVerifyCode"), code);
        tapNamed(QStringLiteral("btnBar"));
        ASSERT_TRUE(waitUntil([&] {
            return toasts().contains(QStringLiteral("Login Successful..."));
        })) << toasts().join(u'|').toStdString();
        EXPECT_EQ(model().gcmRegisteredEmailID, p.email);
        shot(QStringLiteral("signed-up"));
        // The step ends here: the window closes at once, and the sign-up
        // must outlive it.
    }
};
