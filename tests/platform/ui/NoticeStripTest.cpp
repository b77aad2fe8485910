#include "ui/NoticeStrip.h"

#include "native/DesktopNativeBridge.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const DeviceProfile Phone { "test-phone", QSize(480, 800), 240 };

// The desktop native layer the window listens to, in place for the test.
struct InstalledBridge
{
    explicit InstalledBridge(NativeBridge *bridge) { NativeBridge::install(bridge); }
    ~InstalledBridge() { NativeBridge::install(nullptr); }
};

class NoticeStripTest : public testing::Test
{
protected:
    void SetUp() override
    {
        stage.show();
        stage.screens()->pushScreen([] { return new Screen("Homescreen"); });
    }

    void push(const QString &kind, const QString &text, const QString &tapText)
    {
        Q_EMIT bridge.noticeArrived(kind, text, tapText);
    }

    QPushButton *line(int index) const
    {
        QList<QPushButton *> shown;
        for (QPushButton *b : stage.notices()->findChildren<QPushButton *>("NoticeLine")) {
            if (b->isVisible())
                shown << b;
        }
        std::sort(shown.begin(), shown.end(),
            [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        return index < shown.size() ? shown[index] : nullptr;
    }

    QStringList shown() const { return stage.notices()->shownLines(); }

    DesktopNativeBridge bridge;
    InstalledBridge installed { &bridge };
    Stage stage { Phone };
};

TEST_F(NoticeStripTest, ShowsTheNewestFewAcrossTheTopAndCountsTheRest)
{
    EXPECT_FALSE(stage.notices()->isVisible());
    for (int i = 1; i <= 5; ++i)
        push("MESSAGE", QString("Buddy %1: hello").arg(i), QString("MESSAGE^b%1@x.org^B").arg(i));

    EXPECT_EQ(
        shown(), QStringList({ "Buddy 5: hello", "Buddy 4: hello", "Buddy 3: hello", "+ 2 more" }));
    const QRect strip = stage.notices()->geometry();
    EXPECT_EQ(strip.topLeft(), QPoint(0, 0));
    EXPECT_EQ(strip.width(), stage.width());
    EXPECT_LT(strip.height(), stage.height() / 3);
    // Over the screen: what lies under the strip's first line is that line.
    EXPECT_EQ(stage.childAt(line(0)->geometry().center()), line(0));

    // The same buddy again: one line, the new text on top.
    push("MESSAGE", "Buddy 3: are you there?", "MESSAGE^b3@x.org^B");
    EXPECT_EQ(shown(),
        QStringList({ "Buddy 3: are you there?", "Buddy 5: hello", "Buddy 4: hello", "+ 2 more" }));

    stage.setOrientation(Qt::Horizontal);
    EXPECT_EQ(stage.notices()->width(), stage.width());
}

// As a phone's shade under a dialog of the app: an open modal pop-up keeps
// the taps, also those on the strip, and a new notice does not come over it.
TEST_F(NoticeStripTest, StaysUnderAModalPopup)
{
    auto *popup = new Popup("Dialog");
    popup->setFixedSize(200, 100);
    popup->open(stage.screens()->activeScreen());
    push("MESSAGE", "Ann: hi", "MESSAGE^ann@x.org^Ann");
    ASSERT_TRUE(line(0));
    QWidget *under = stage.childAt(line(0)->geometry().center());
    EXPECT_NE(under, line(0));
    EXPECT_FALSE(stage.notices()->isAncestorOf(under));
    popup->close();
    EXPECT_EQ(stage.childAt(line(0)->geometry().center()), line(0));
}

TEST_F(NoticeStripTest, AClickTakesTheLineAwayAndHandsItsTapTextToTheApp)
{
    NativeContext *gcm = bridge.createContext("GCM");
    QSignalSpy heard(gcm, &NativeContext::status);
    push("CONTACT_REQUEST", "Bo wants to be your buddy", "CONTACT_REQUEST");
    push("MESSAGE", "Ann: lunch?", "MESSAGE^ann@x.org^Ann Lee");

    QTest::mouseClick(line(1), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringList({ "Ann: lunch?" }));
    ASSERT_TRUE(heard.wait(2000));
    EXPECT_EQ(heard.at(0).at(0).toString(), "RETRIEVE_NOTE");
    EXPECT_EQ(heard.at(0).at(1).toString(), "CONTACT_REQUEST");

    QTest::mouseClick(line(0), Qt::LeftButton);
    EXPECT_FALSE(stage.notices()->isVisible());
    ASSERT_TRUE(heard.wait(2000));
    EXPECT_EQ(heard.at(1).at(1).toString(), "MESSAGE^ann@x.org^Ann Lee");
}

TEST_F(NoticeStripTest, ClearingAKindTakesOnlyItsNoticesAndHidesTheStripWhenEmpty)
{
    push("MESSAGE", "Ann: hi", "MESSAGE^ann@x.org^Ann");
    push("GROUP_MESSAGE", "Climbing: Bo: 6 pm", "OPEN_GROUP^12");
    push("MESSAGE", "Cy: hi", "MESSAGE^cy@x.org^Cy");

    Q_EMIT bridge.noticesCleared("MESSAGE");
    EXPECT_EQ(shown(), QStringList({ "Climbing: Bo: 6 pm" }));
    Q_EMIT bridge.noticesCleared("SHARED_NOTE");
    EXPECT_EQ(shown(), QStringList({ "Climbing: Bo: 6 pm" }));
    Q_EMIT bridge.noticesCleared("GROUP_MESSAGE");
    EXPECT_FALSE(stage.notices()->isVisible());
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(NoticeStripTest, FoldsIntoASlimLineThatOpensAgainWithoutATap)
{
    NativeContext *gcm = bridge.createContext("GCM");
    QSignalSpy heard(gcm, &NativeContext::status);
    push("SHARED_NOTE", "Ann shared \"Trip\"", "RETRIEVE_SHARED_NOTE");
    push("MESSAGE", "Bo:\nsee you", "MESSAGE^bo@x.org^Bo");
    const int open = stage.notices()->height();

    stage.notices()->fold();
    EXPECT_EQ(shown(), QStringList({ "Bo: see you  (+1)" }));
    EXPECT_LT(stage.notices()->height(), open / 2);

    QTest::mouseClick(stage.notices()->findChild<QPushButton *>("NoticeSummary"), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringList({ "Bo: see you", "Ann shared \"Trip\"" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.count(), 0);

    // A new notice opens a folded strip.
    stage.notices()->fold();
    push("CONTACT_UNFRIEND", "Cy is no longer your buddy", "CONTACT_UNFRIEND^cy@x.org^Cy");
    EXPECT_FALSE(stage.notices()->isFolded());
    EXPECT_EQ(shown().first(), "Cy is no longer your buddy");
}

} // namespace
