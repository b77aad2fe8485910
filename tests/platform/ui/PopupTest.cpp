/*
 * Checks that a pop-up closes properly whatever ends it, where it goes when it is kept, and that
 * it stays within the stage. The fixture nests a button in a screen in a stage, so that a test can
 * end the pop-up through one of its owners. ProbePopup reports its own closing through a counter,
 * and a handler on the manager's popupClosed notes whether it was handed a whole object. Deletion
 * may come later than closing, so tests wait on a QPointer that turns null.
 */
#include "ui/Popup.h"

#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An upper limit: qWaitFor returns as soon as its condition holds, and runs the event loop
// meanwhile, which deleteLater() needs.
constexpr int WaitMs = 2000;

// A pop-up of its own kind, as every real one is: closing code that runs in
// the derived class shows whether the pop-up was still whole when it closed.
class ProbePopup : public Popup
{
    Q_OBJECT
public:
    explicit ProbePopup(int *closings)
        : Popup(QStringLiteral("Probe"))
        , m_closings(closings)
    {
        setFixedSize(120, 60);
    }

protected:
    // A virtual call made once ~ProbePopup() is over reaches Popup's version, so the count rises
    // only when the pop-up closes while still whole.
    void onClosed() override { ++*m_closings; }

private:
    int *m_closings;
};

class PopupTest : public testing::Test
{
public:
    void SetUp() override
    {
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        stage->show();
        stage->screens()->pushScreen([] { return new Screen("Homescreen"); });
        home = stage->screens()->activeScreen();
        // The button is a child of the screen, so deleting the screen takes it and whatever it
        // owns along.
        button = new QWidget(home);
        // Whoever follows the pop-ups must get the whole object.
        QObject::connect(stage->popups(), &PopupManager::popupClosed, stage->popups(),
            [this](Popup *p) { closedWhole << (qobject_cast<ProbePopup *>(p) != nullptr); });
    }

    ProbePopup *openProbe(QWidget *owner)
    {
        auto *p = new ProbePopup(&closings);
        p->open(owner);
        return p;
    }

    int covers() const
    {
        return int(stage->findChildren<QWidget *>(QStringLiteral("ModalCover")).size());
    }

    // Before the stage: its end closes the pop-ups still open, and those
    // closings are counted here.
    int closings = 0;
    // Written by the popupClosed handler, also when the stage goes with a pop-up open, so it has
    // to outlive the stage too.
    QList<bool> closedWhole;
    std::unique_ptr<Stage> stage;
    QPointer<Screen> home;
    QPointer<QWidget> button;
};

struct GoingCase
{
    const char *name;
    // Makes the open pop-up go; returns once it is gone.
    std::function<void(PopupTest &, QPointer<Popup> &)> go;
};

void PrintTo(const GoingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PopupGoing : public PopupTest, public testing::WithParamInterface<GoingCase>
{
};

TEST_P(PopupGoing, RunsItsOwnClosingWhileWhole)
{
    QPointer<Popup> popup = openProbe(button);
    QSignalSpy closedSignal(popup.data(), &Popup::closed);
    ASSERT_EQ(covers(), 1);

    GetParam().go(*this, popup);

    ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, WaitMs));
    EXPECT_EQ(closings, 1) << "the pop-up's own onClosed ran";
    EXPECT_EQ(closedWhole, QList<bool>({ true })) << "listeners saw the whole pop-up";
    EXPECT_EQ(closedSignal.count(), 1);
    // The two cases that end the stage leave this pointer null.
    if (stage) {
        EXPECT_FALSE(stage->popups()->hasPopups());
        EXPECT_EQ(covers(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PopupGoing,
    testing::Values(GoingCase { "Closed", [](PopupTest &, QPointer<Popup> &p) { p->close(); } },
        GoingCase { "DeletedLater", [](PopupTest &, QPointer<Popup> &p) { p->deleteLater(); } },
        GoingCase { "WithTheStage", [](PopupTest &t, QPointer<Popup> &) { t.stage.reset(); } },
        GoingCase { "WithTheStageDeletedLater",
            [](PopupTest &t, QPointer<Popup> &) {
                // release() empties the unique_ptr, so that deleteLater() is the only thing to
                // delete the stage.
                QPointer<Stage> s = t.stage.release();
                s->deleteLater();
                ASSERT_TRUE(QTest::qWaitFor([&] { return s.isNull(); }, WaitMs));
            } },
        GoingCase { "WithItsOwner", [](PopupTest &t, QPointer<Popup> &) { delete t.button; } },
        GoingCase { "WithItsPoppedScreen",
            [](PopupTest &t, QPointer<Popup> &) { t.stage->screens()->popScreen(); } }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(PopupTest, APlainDeleteReportsTheGoneByNameAndHandsOutNoHalfObject)
{
    QSignalSpy closedSpy(stage->popups(), &PopupManager::popupClosed);
    QSignalSpy destroyedSpy(stage->popups(), &PopupManager::popupDestroyed);
    ProbePopup *p = openProbe(button);
    // Taken before the delete, as p must not be used after it; the manager reports this number in
    // place of the object.
    const quintptr identity = PopupManager::identityOf(p);

    delete p;

    EXPECT_EQ(closedSpy.count(), 0) << "a half-destroyed pop-up is never handed out";
    ASSERT_EQ(destroyedSpy.count(), 1);
    EXPECT_EQ(destroyedSpy.at(0).at(0).toString(), "Probe");
    EXPECT_EQ(destroyedSpy.at(0).at(1).value<quintptr>(), identity);
    EXPECT_FALSE(stage->popups()->hasPopups());
    EXPECT_EQ(covers(), 0);
}

TEST_F(PopupTest, AKeptPopupGoesBackToItsOwnerAndEndsWithIt)
{
    QPointer<Popup> popup = openProbe(button);
    popup->setDeleteOnClose(false);
    popup->close();
    EXPECT_EQ(popup->parentWidget(), button.data());
    EXPECT_FALSE(popup->isVisible());

    // It can open again, over the stage as before.
    popup->open(button);
    EXPECT_EQ(stage->popups()->topPopup(), popup.data());
    popup->close();
    EXPECT_EQ(popup->parentWidget(), button.data());

    // The button goes with its screen and takes along the pop-up, its child since close().
    stage->screens()->popScreen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, WaitMs))
        << "it does not outlive the screen that made it";
}

TEST_F(PopupTest, AKeptPopupWhoseOwnerIsGoneIsDeleted)
{
    QPointer<Popup> popup = openProbe(button);
    popup->setDeleteOnClose(false);
    // The pop-up was to be kept, but the owner it would go back to is ending, so it closes at once
    // and is deleted, perhaps a little later.
    delete button;
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, WaitMs));
}

TEST_F(PopupTest, AKeptPopupOpenedByNoWidgetStaysWithTheStage)
{
    auto *popup = new ProbePopup(&closings);
    popup->setDeleteOnClose(false);
    popup->open();
    popup->close();
    EXPECT_EQ(popup->parentWidget(), stage.get());
    EXPECT_FALSE(popup->isVisible());
}

// A pop-up that sizes itself for the stage as the real ones do, to a size
// of its own that may not fit.
class SizedPopup : public Popup
{
public:
    explicit SizedPopup(QSize size)
        : Popup(QStringLiteral("Sized"))
        , m_size(size)
    {
    }

    // setFixedSize() sets the minimum as well as the maximum, so the limit of the stage has to win
    // over a fixed size too.
    void updateLayout(const QSize &) override { setFixedSize(m_size); }

private:
    QSize m_size;
};

struct BoundCase
{
    const char *name;
    QSize asked;
    Qt::Orientation orientation;
    QRect shown;
};

void PrintTo(const BoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class PopupBounds : public PopupTest, public testing::WithParamInterface<BoundCase>
{
};

TEST_P(PopupBounds, APopupLargerThanTheStageIsBoundedByIt)
{
    const BoundCase &c = GetParam();
    stage->setOrientation(c.orientation);
    auto *popup = new SizedPopup(c.asked);
    popup->open(home);
    EXPECT_EQ(popup->geometry(), c.shown);
    // Turning the device lays it out again, bounded by the new sides.
    stage->setOrientation(c.orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
    // The 300 x 200 case stood at y 300 to 499; turned, the stage is only 480 high, so the pop-up
    // has to move to pass.
    EXPECT_TRUE(stage->rect().contains(popup->geometry()));
}

// Each rectangle is centred after the cut: 300 of 480 leaves x = 90, and 200 of 800 leaves y =
// 300. A width of 600 is cut to 480 at x = 0. Turned, the stage is 800 x 480: a width of 450 gives
// x = 175, and the height of 500 is cut to 480 at y = 0.
INSTANTIATE_TEST_SUITE_P(Sizes, PopupBounds,
    testing::Values(BoundCase { "Fits", QSize(300, 200), Qt::Vertical, QRect(90, 300, 300, 200) },
        BoundCase { "TooWide", QSize(600, 200), Qt::Vertical, QRect(0, 300, 480, 200) },
        BoundCase { "TooHigh", QSize(300, 900), Qt::Vertical, QRect(90, 0, 300, 800) },
        BoundCase {
            "TooHighWhenTurned", QSize(450, 500), Qt::Horizontal, QRect(175, 0, 450, 480) }),
    [](const testing::TestParamInfo<BoundCase> &info) { return std::string(info.param.name); });

} // namespace

#include "PopupTest.moc"
