#include "com/components/popups/ErrorPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/ResolutionManager.h"
#include "support/HomeStandIn.h"
#include "support/WholeText.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Contains "Play Service" in exactly this case, which is what makes the dialog offer Install Now.
const QString PlayServicesMessage
    = QStringLiteral("Google Play Services not found on your device.\nPlease install it...");

// A stage over the home screen with the app's density and stage fields set
// as start-up sets them, restored afterwards.
class ErrorPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from a new bus, so a listener registered by an earlier test cannot open a dialog
        // here.
        TovraEvent::destroyInstance();
        model.clearPopups();
        useProfile(DeviceProfile::byName("phone-low"));
    }

    void TearDown() override
    {
        // The stage goes before the model's fields are put back, so no live stage is left to lay
        // itself out with the restored values.
        stage.reset();
        model.clearPopups();
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
        // The opener of the Install Now test captures a local list by reference; left in place, a
        // later click would write to a list that no longer exists.
        SystemBrowser::setOpener(nullptr);
        TovraEvent::destroyInstance();
    }

    // SetUp has already built a phone-low stage, so a call from a test replaces it. Pop-up
    // pointers taken from the old stage must not be used afterwards.
    void useProfile(const DeviceProfile &profile, Qt::Orientation orientation = Qt::Vertical)
    {
        // Without this reset the assignment below would build the new stage while the old one is
        // still alive.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // Built for the effect of its constructor alone; nothing else in the fixture sets the
        // density that it saves and restores as deviceRes.
        ResolutionManager resolution(profile);
        // The shorter side is stored as the width whatever the orientation: a profile of 480 by
        // 800 gives 480 and 800 in landscape too.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    ErrorPopup *openError(const QString &message)
    {
        return ErrorPopup::showError(message, stage->screens()->activeScreen());
    }

    // Lists the stack from bottom to top. Null entries are skipped, so an empty result means that
    // no living pop-up is listed, not that the array is empty.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray) {
            if (p)
                names << p->objectName();
        }
        return names;
    }

    // Must stay declared before the saved values: members are initialised in this order, and those
    // read through it before SetUp changes anything.
    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    std::unique_ptr<Stage> stage;
};

TEST_F(ErrorPopupTest, AnOrdinaryErrorHasOnlyOk)
{
    ErrorPopup *popup = openError("Notes DAO Error... disk I/O error");
    EXPECT_EQ(popup->labErrorMsg()->text(), "Notes DAO Error... disk I/O error");
    EXPECT_FALSE(popup->isInstallShown());
    EXPECT_FALSE(popup->separator()->isVisible());
    EXPECT_EQ(popup->dismissText(), "OK");
    // Hidden, Install Now takes no room: OK fills the row.
    EXPECT_EQ(popup->btnOk()->width(), popup->buttonRow()->width());
}

TEST_F(ErrorPopupTest, PlayServicesOffersInstallNowAndSkip)
{
    QList<QUrl> opened;
    // Records the address in place of starting a browser, and returns true to report it as opened.
    SystemBrowser::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    ErrorPopup *popup = openError(PlayServicesMessage);
    EXPECT_TRUE(popup->isInstallShown());
    EXPECT_EQ(popup->btnInstall()->text(), "Install Now");
    EXPECT_EQ(popup->dismissText(), "Skip");
    EXPECT_NEAR(popup->btnInstall()->width(), popup->btnOk()->width(), 1) << "they share the row";

    QTest::mouseClick(popup->btnInstall(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // Only the query is compared, so the rest of the address is left open by this test.
    EXPECT_EQ(opened.first().query(), "id=com.google.android.gms");
    EXPECT_TRUE(stackNames().isEmpty()) << "Install Now closes the dialog";
}

// The text is matched as a part of the message, so "Play Services" counts as well, while the same
// words in all lower or all upper case do not.
TEST_F(ErrorPopupTest, OnlyTheExactCaseOfPlayServiceCounts)
{
    EXPECT_FALSE(openError("google play services missing")->isInstallShown());
    EXPECT_FALSE(openError("PLAY SERVICE")->isInstallShown());
    EXPECT_TRUE(openError("needs Play Service here")->isInstallShown());
}

TEST_F(ErrorPopupTest, LongHeadingsAreCutAfter55Characters)
{
    ErrorPopup popup;
    const QString fiftyFive(55, QLatin1Char('h'));
    popup.setHeading(fiftyFive);
    EXPECT_EQ(popup.shownHeading(), fiftyFive);
    // 56 characters: the first 55 are kept and three dots are added, so 58 are shown. Exactly 55
    // stay as they are.
    popup.setHeading(fiftyFive + "X");
    EXPECT_EQ(popup.shownHeading(), fiftyFive + "...");

    const QString longMessage(400, QLatin1Char('m'));
    popup.setErrorMessage(longMessage);
    EXPECT_EQ(popup.errorMessage(), longMessage) << "the message is never cut";
}

TEST_F(ErrorPopupTest, ALongHeadingWrapsWholeAtEveryPhoneSize)
{
    const QString heading = QStringLiteral(
        "Dropbox sync could not finish uploading all of your notes before the connection ended");
    for (const char *profile : { "phone-low", "phone-high", "phone-very-very-high" }) {
        for (Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            useProfile(DeviceProfile::byName(profile), o);
            ErrorPopup *popup = openError("failed");
            popup->setHeading(heading);
            // Lets the layout changes queued by the new heading run before any geometry is read.
            QCoreApplication::processEvents();
            EXPECT_EQ(popup->shownHeading(), heading.left(55) + "...");
            EXPECT_TRUE(readsWhole(popup->labHead())) << profile << ' ' << o;
            EXPECT_TRUE(stage->rect().contains(popup->geometry())) << profile << ' ' << o;
            EXPECT_TRUE(popup->rect().contains(popup->buttonRow()->geometry())) << profile;
            popup->close();
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(ErrorPopupTest, OutsideTapsDoNothingAndOkCloses)
{
    ErrorPopup *popup = openError("failed");
    // The dialog is 360 wide and centred on a stage 480 wide, so it begins at x = 60 and this
    // point lies well outside it.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(stackNames(), QStringList({ "ErrorPopup" }));
    EXPECT_TRUE(popup->isOpen());

    QTest::mouseClick(popup->btnOk(), Qt::LeftButton);
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_FALSE(stage->popups()->hasPopups());
}

TEST_F(ErrorPopupTest, AButtonLooksPressedOnlyWhileTheFingerIsOnIt)
{
    ErrorPopup *popup = openError("failed");
    QPushButton *ok = popup->btnOk();
    QTest::mousePress(ok, Qt::LeftButton);
    EXPECT_TRUE(ok->isDown());
    // Coordinates are relative to the button, so negative ones lie outside it. Releasing there
    // emits no clicked signal, which is why the dialog stays.
    QTest::mouseMove(ok, QPoint(-20, -20));
    EXPECT_FALSE(ok->isDown());
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(popup->isOpen()) << "lifting the finger off the button closes nothing";
}

TEST_F(ErrorPopupTest, EachErrorOnTheBusOpensItsOwnDialog)
{
    QObject app;
    ErrorPopup::openOnErrors(&app, stage.get());
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { "first" });
    TovraEvent::getInstance().broadcast(
        TovraEvent::ON_ERROR, ErrorDataClass { PlayServicesMessage });
    // No events are processed after the broadcasts, so both dialogs must open within them. It is
    // an ASSERT because the indexes 0 and 1 are used next.
    ASSERT_EQ(stackNames(), QStringList({ "ErrorPopup", "ErrorPopup" }));
    auto *lower = static_cast<ErrorPopup *>(model.popupArray.at(0).data());
    auto *upper = static_cast<ErrorPopup *>(model.popupArray.at(1).data());
    EXPECT_EQ(lower->errorMessage(), "first");
    EXPECT_EQ(upper->errorMessage(), PlayServicesMessage);

    // Closed from the bottom up, since closing the upper one first would also pass if close simply
    // took the last entry.
    lower->close();
    EXPECT_EQ(model.topPopup(), upper) << "the lower one takes only its own entry";
    upper->close();
    EXPECT_FALSE(model.hasPopups());
}

TEST_F(ErrorPopupTest, ARecreatedBusNoLongerOpensDialogsForTheApp)
{
    QObject app;
    ErrorPopup::openOnErrors(&app, stage.get());
    // The listener added by openOnErrors goes with the old bus; getInstance then makes one that
    // knows nothing of it.
    TovraEvent::destroyInstance();
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { "late" });
    EXPECT_FALSE(model.hasPopups());
}

TEST_F(ErrorPopupTest, TurningReCentresWithTheWidthOfTheNewOrientation)
{
    ErrorPopup *popup = openError("failed");
    // LOW in portrait: 75 % of 480.
    EXPECT_EQ(popup->width(), 360);
    EXPECT_EQ(popup->geometry().center().x(), stage->rect().center().x());
    EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);

    stage->setOrientation(Qt::Horizontal);
    EXPECT_EQ(popup->width(), 400) << "landscape: half the stage width";
    // The stage is now 800 wide, so a centred dialog of 400 starts at (800 - 400) / 2 = 200.
    EXPECT_EQ(popup->x(), 200);
    EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);
}

TEST_F(ErrorPopupTest, ALongerMessageGrowsTheDialogAndKeepsItCentred)
{
    ErrorPopup *popup = openError("short");
    const int shortHeight = popup->height();
    popup->setErrorMessage(QString("a rather long error text ").repeated(12));
    // The dialog may resize only once queued events have run, so this polls for up to two seconds
    // while processing them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->height() > shortHeight; }, 2000));
    EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);
}

struct SizeCase
{
    // Becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores; profile names with hyphens would not do.
    const char *name;
    const char *profile;
    int width, rowHeight, buttonFont, separatorWeight, messageFont;
};

class ErrorPopupSizes : public ErrorPopupTest, public testing::WithParamInterface<SizeCase>
{
};

TEST_P(ErrorPopupSizes, FollowTheDensityClass)
{
    const SizeCase &c = GetParam();
    useProfile(DeviceProfile::byName(c.profile));
    // This message is needed for the separator check: with an ordinary one the separator is
    // hidden.
    ErrorPopup *popup = openError(PlayServicesMessage);
    EXPECT_EQ(popup->width(), c.width);
    EXPECT_EQ(popup->buttonRow()->height(), c.rowHeight);
    EXPECT_EQ(popup->btnOk()->font().pixelSize(), c.buttonFont);
    EXPECT_EQ(popup->separator()->width(), c.separatorWeight);
    EXPECT_EQ(popup->labErrorMsg()->font().pixelSize(), c.messageFont);
}

INSTANTIATE_TEST_SUITE_P(Classes, ErrorPopupSizes,
    testing::Values(
        // 480 wide: LOW, 75 %, and the shorter side is at most 600.
        SizeCase { "LowSmallPhone", "phone-low", 360, 50, 24, 1, 22 },
        SizeCase { "MediumTablet", "tablet-medium", 520, 60, 24, 1, 22 },
        SizeCase { "High", "phone-high", 390, 65, 26, 1, 22 },
        SizeCase { "VeryHigh", "phone-very-high", 468, 75, 28, 1, 28 },
        SizeCase { "VeryVeryHigh", "phone-very-very-high", 702, 95, 32, 2, 38 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ErrorPopupTest, TheLargestClassHasATallerHeading)
{
    useProfile(DeviceProfile::byName("phone-very-very-high"));
    ErrorPopup *popup = openError("failed");
    EXPECT_EQ(popup->labHead()->height(), 100);
    EXPECT_EQ(popup->labHead()->font().pixelSize(), 36);
}

} // namespace
