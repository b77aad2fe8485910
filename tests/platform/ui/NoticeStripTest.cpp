#include "ui/NoticeStrip.h"

#include "com/components/HeaderHeight.h"
#include "com/components/ScreenHeader.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "native/DesktopNativeBridge.h"
#include "support/FingerTarget.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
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

// A list screen as the browse screens lay one out: the header across its top
// at the height the screens give it, the rest below.
class HeaderedScreen : public Screen
{
public:
    HeaderedScreen()
        : Screen(QStringLiteral("ShowAllView"))
        , header(new ScreenHeader(this))
    {
        header->screenName = QStringLiteral("Chats");
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(header);
        column->addStretch(1);
    }

    ScreenHeader *const header;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Screen::resizeEvent(event);
        header->setFixedHeight(HeaderHeight::of(window()->size()));
    }
};

class NoticeStripTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TovraEvent::destroyInstance();
        stage.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
        stage.screens()->pushScreen([this] {
            screen = new HeaderedScreen;
            return screen;
        });
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *o = e.dataAs<OptionDataClass>())
                    heard << o->Action + ' ' + o->Option;
            });
        settle();
    }

    void TearDown() override { TovraEvent::destroyInstance(); }

    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void push(const QString &kind, const QString &text, const QString &tapText)
    {
        Q_EMIT bridge.noticeArrived(kind, text, tapText);
        settle();
    }

    NoticeStrip *strip() const { return stage.notices(); }
    QPushButton *band() const { return strip()->findChild<QPushButton *>("NoticeBand"); }

    QPushButton *line(int index) const
    {
        QList<QPushButton *> shown;
        for (QPushButton *b : strip()->findChildren<QPushButton *>("NoticeLine")) {
            if (b->isVisible())
                shown << b;
        }
        std::sort(shown.begin(), shown.end(),
            [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        return index < shown.size() ? shown[index] : nullptr;
    }

    QStringList shown() const { return strip()->shownLines(); }

    // The tap texts the native push context has handed on reach `count`.
    static bool delivered(const QSignalSpy &spy, int count)
    {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, 2000);
    }

    // A tap where the user sees the strip: on whatever lies at its middle.
    void tapStrip() const
    {
        QWidget *under = stage.childAt(strip()->geometry().center());
        ASSERT_TRUE(under);
        QTest::mouseClick(under, Qt::LeftButton);
        settle();
    }

    // The header's controls that show, in stage coordinates.
    QList<std::pair<QString, QRect>> headerControls() const
    {
        QList<QWidget *> controls { screen->header->backControl(), screen->header->lblNav(),
            screen->header->label1() };
        for (QToolButton *b : screen->header->hg()->findChildren<QToolButton *>())
            controls << b;
        QList<std::pair<QString, QRect>> out;
        for (QWidget *c : controls) {
            if (c->isVisible())
                out.append({ c->objectName(), QRect(c->mapTo(&stage, QPoint()), c->size()) });
        }
        return out;
    }

    DesktopNativeBridge bridge;
    InstalledBridge installed { &bridge };
    Stage stage { Phone };
    HeaderedScreen *screen = nullptr;
    QObject listener;
    QStringList heard;
};

TEST_F(NoticeStripTest, OneNoticeOpensAtTheFirstTap)
{
    NativeContext *gcm = bridge.createContext("GCM");
    QSignalSpy heardNative(gcm, &NativeContext::status);
    push("MESSAGE", "Ann: lunch?", "MESSAGE^ann@x.org^Ann Lee");
    EXPECT_EQ(shown(), QStringList({ "Ann: lunch?" }));
    // However long it has been waiting.
    strip()->fold();

    tapStrip();
    EXPECT_FALSE(strip()->isVisible()) << "opened: the notice is gone";
    ASSERT_TRUE(delivered(heardNative, 1));
    EXPECT_EQ(heardNative.at(0).at(0).toString(), "RETRIEVE_NOTE");
    EXPECT_EQ(heardNative.at(0).at(1).toString(), "MESSAGE^ann@x.org^Ann Lee");
}

TEST_F(NoticeStripTest, SeveralFoldIntoTheBandWhoseShadeOpensEachAtOneTap)
{
    NativeContext *gcm = bridge.createContext("GCM");
    QSignalSpy heardNative(gcm, &NativeContext::status);
    for (int i = 1; i <= 5; ++i)
        push("MESSAGE", QString("Buddy %1:\nhello").arg(i), QString("MESSAGE^b%1@x.org^B").arg(i));
    // A new notice does not pull the shade down.
    EXPECT_TRUE(strip()->isFolded());
    EXPECT_EQ(shown(), QStringList({ "Buddy 5: hello  (+4)" }));
    const int folded = strip()->height();

    // The same buddy again: one notice, the new text on top.
    push("MESSAGE", "Buddy 3: are you there?", "MESSAGE^b3@x.org^B");
    EXPECT_EQ(shown(), QStringList({ "Buddy 3: are you there?  (+4)" }));

    tapStrip();
    EXPECT_EQ(shown(),
        QStringList({ "5 notices", "Buddy 3: are you there?", "Buddy 5: hello", "Buddy 4: hello",
            "+ 2 more" }));
    EXPECT_GT(strip()->height(), folded * 3);
    EXPECT_LT(strip()->height(), stage.height() / 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(heardNative.count(), 0) << "pulling the shade down opens nothing";

    // One tap on a line opens it, and the shade folds behind it.
    QTest::mouseClick(line(1), Qt::LeftButton);
    EXPECT_TRUE(strip()->isFolded());
    EXPECT_EQ(shown(), QStringList({ "Buddy 3: are you there?  (+3)" }));
    ASSERT_TRUE(delivered(heardNative, 1));
    EXPECT_EQ(heardNative.at(0).at(1).toString(), "MESSAGE^b5@x.org^B");

    // A tap on the band of the open shade folds it.
    tapStrip();
    ASSERT_FALSE(strip()->isFolded());
    QTest::mouseClick(band(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(strip()->isFolded());
    QCoreApplication::processEvents();
    EXPECT_EQ(heardNative.count(), 1);

    stage.setOrientation(Qt::Horizontal);
    settle();
    EXPECT_EQ(strip()->width(), stage.width());
}

// On the smallest phone, upright and turned, the band and every line of the
// open shade are a finger's target, however slim their text; a tap at an
// edge, off the text, acts once.
TEST_F(NoticeStripTest, TheBandAndEveryLineAreAFingersTargetAndTheirEdgesTakeTheTap)
{
    NativeContext *gcm = bridge.createContext("GCM");
    QSignalSpy heardNative(gcm, &NativeContext::status);
    for (int i = 1; i <= 4; ++i)
        push("MESSAGE", QString("Buddy %1: hello").arg(i), QString("MESSAGE^b%1@x.org^B").arg(i));
    for (const Qt::Orientation turned : { Qt::Vertical, Qt::Horizontal }) {
        SCOPED_TRACE(turned == Qt::Vertical ? "upright" : "turned");
        stage.setOrientation(turned);
        settle();
        EXPECT_TRUE(FingerTarget::isAFingersTarget(band()));
        strip()->unfold();
        settle();
        EXPECT_TRUE(FingerTarget::isAFingersTarget(band()));
        for (int i = 0; i < NoticeStrip::MaxLines; ++i)
            EXPECT_TRUE(FingerTarget::isAFingersTarget(line(i))) << "line " << i;
        strip()->fold();
        settle();
    }

    EXPECT_EQ(FingerTarget::clicksOffTheContent(band()), 1);
    settle();
    ASSERT_FALSE(strip()->isFolded());
    EXPECT_EQ(FingerTarget::clicksOffTheContent(line(0)), 1);
    settle();
    EXPECT_TRUE(strip()->isFolded());
    ASSERT_TRUE(delivered(heardNative, 1));
    EXPECT_EQ(heardNative.count(), 1);
    EXPECT_EQ(heardNative.at(0).at(1).toString(), "MESSAGE^b4@x.org^B");
}

// The screens give the strip its band, as a phone's apps sit below the
// status bar: no control of a screen's header lies under any notice, the
// band's or the open shade's, in any size or orientation.
TEST_F(NoticeStripTest, NoNoticeCoversAControlOfTheScreenHeader)
{
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
    };
    const Case cases[] {
        { "phone-low", Qt::Vertical },
        { "phone-high", Qt::Vertical },
        { "phone-very-very-high", Qt::Vertical },
        { "phone-high", Qt::Horizontal },
        { "tablet-medium", Qt::Horizontal },
    };
    ASSERT_FALSE(headerControls().isEmpty());
    EXPECT_EQ(stage.screens()->geometry(), stage.rect()) << "no notice: the whole stage";

    push("CONTACT_REQUEST", "Bo wants to be your buddy", "CONTACT_REQUEST");
    for (const Case &c : cases) {
        stage.setProfile(DeviceProfile::byName(c.profile), c.orientation);
        for (const int count : { 1, 3 }) {
            while (strip()->notices().size() < count)
                push("MESSAGE", QString("Buddy %1: hi").arg(strip()->notices().size()),
                    QString("MESSAGE^b%1@x.org^B").arg(strip()->notices().size()));
            for (const bool open : { false, true }) {
                SCOPED_TRACE(
                    QString("%1 %2, %3 notices, %4")
                        .arg(c.profile, c.orientation == Qt::Vertical ? "portrait" : "landscape")
                        .arg(count)
                        .arg(open ? "shade open" : "band")
                        .toStdString());
                open ? strip()->unfold() : strip()->fold();
                settle();
                const QRect shownStrip = strip()->geometry();
                ASSERT_TRUE(strip()->isVisible());
                EXPECT_EQ(shownStrip.top(), 0);
                EXPECT_EQ(shownStrip.width(), stage.width());
                EXPECT_EQ(stage.screens()->geometry().top(), shownStrip.bottom() + 1);
                EXPECT_EQ(stage.screens()->geometry().bottom(), stage.height() - 1);
                for (const auto &[name, rect] : headerControls()) {
                    EXPECT_FALSE(rect.intersects(shownStrip)) << name.toStdString();
                    // A tap there reaches the control.
                    QWidget *under = stage.childAt(rect.center());
                    EXPECT_FALSE(strip() == under || strip()->isAncestorOf(under))
                        << name.toStdString();
                }
            }
        }
    }

    // With the notices gone, the screens have the whole stage again.
    Q_EMIT bridge.noticesCleared("MESSAGE");
    Q_EMIT bridge.noticesCleared("CONTACT_REQUEST");
    settle();
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_EQ(stage.screens()->geometry(), stage.rect());
}

TEST_F(NoticeStripTest, ATapElsewhereDoesItsWorkThenFoldsTheShade)
{
    push("MESSAGE", "Ann: hi", "MESSAGE^ann@x.org^Ann");
    push("SHARED_NOTE", "Ann shared \"Trip\"", "RETRIEVE_SHARED_NOTE");
    tapStrip();
    ASSERT_FALSE(strip()->isFolded());

    QTest::mouseClick(screen->header->lblNav(), Qt::LeftButton);
    settle();
    EXPECT_EQ(heard, QStringList({ "OPTION_CLICKED NavigationMenu" }));
    EXPECT_TRUE(strip()->isFolded());
    EXPECT_EQ(strip()->notices().size(), 2);
}

// As a phone's shade under a dialog of the app: an open modal pop-up keeps
// the taps, also those on the strip.
TEST_F(NoticeStripTest, StaysUnderAModalPopup)
{
    auto *popup = new Popup("Dialog");
    popup->setFixedSize(200, 100);
    popup->open(stage.screens()->activeScreen());
    push("MESSAGE", "Ann: hi", "MESSAGE^ann@x.org^Ann");
    ASSERT_TRUE(band()->isVisible());
    QWidget *under = stage.childAt(band()->geometry().center());
    EXPECT_NE(under, band());
    EXPECT_FALSE(strip()->isAncestorOf(under));
    popup->close();
    EXPECT_EQ(stage.childAt(band()->geometry().center()), band());
}

TEST_F(NoticeStripTest, ClearingAKindTakesOnlyItsNoticesAndHidesTheStripWhenEmpty)
{
    push("MESSAGE", "Ann: hi", "MESSAGE^ann@x.org^Ann");
    push("GROUP_MESSAGE", "Climbing: Bo: 6 pm", "OPEN_GROUP^12");
    push("MESSAGE", "Cy: hi", "MESSAGE^cy@x.org^Cy");
    strip()->unfold();

    Q_EMIT bridge.noticesCleared("MESSAGE");
    EXPECT_EQ(shown(), QStringList({ "1 notice", "Climbing: Bo: 6 pm" }));
    Q_EMIT bridge.noticesCleared("SHARED_NOTE");
    EXPECT_EQ(shown(), QStringList({ "1 notice", "Climbing: Bo: 6 pm" }));
    Q_EMIT bridge.noticesCleared("GROUP_MESSAGE");
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_TRUE(shown().isEmpty());
    // Notices coming later start folded.
    push("MESSAGE", "Ann: back", "MESSAGE^ann@x.org^Ann");
    EXPECT_EQ(shown(), QStringList({ "Ann: back" }));
}

// Screens mark messages read through the toast context's
// "clearNotification"; on a desktop that reaches the strip.
TEST_F(NoticeStripTest, MessagesReadOnAScreenLeaveTheStrip)
{
    push("MESSAGE", "Ann: hi", "MESSAGE^ann@x.org^Ann");
    push("CONTACT_REQUEST", "Bo wants to be your buddy", "CONTACT_REQUEST");
    push("GROUP_MESSAGE", "Climbing: Bo: 6 pm", "OPEN_GROUP^12");

    ToastNotification::ClearNotification("CONTACT_REQUEST");
    ToastNotification::ClearNotification("MESSAGE");
    settle();
    EXPECT_EQ(shown(), QStringList({ "Climbing: Bo: 6 pm" }));
    ToastNotification::ClearNotification("GROUP_MESSAGE");
    settle();
    EXPECT_FALSE(strip()->isVisible());
}

} // namespace
