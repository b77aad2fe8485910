#include "com/components/controls/WorkingLabel.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ProgressBar.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "support/FingerTarget.h"
#include "support/WholeText.h"
#include "ui/LayoutCheck.h"

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// A strip inside a shown host, made for the density class asked for; the
// app's state and the abort hooks are put back afterwards.
class WorkingLabelTest : public testing::Test
{
protected:
    // The host is shown before a strip is made, because isVisible() of a child stays false while
    // its parent is hidden. At 480 by 800 it is larger than the biggest strip expected here, 420
    // by 135.
    void SetUp() override
    {
        model.clearPopups();
        model.isSharingCancelled = false;
        host.resize(480, 800);
        host.show();
    }

    // The strip goes first, while its host and the density it was built for are still in place.
    // The popup stack is emptied here too, because the popups are children of the host and die
    // with it once the fixture is destroyed.
    void TearDown() override
    {
        strip.reset();
        model.clearPopups();
        model.deviceRes = savedRes;
        model.isSharingCancelled = false;
        // The hooks are static and their lambdas capture this fixture, so one left set would point
        // to a destroyed object in the next test.
        WorkingLabel::abortChatFileUpload = nullptr;
        WorkingLabel::abortShareFileUpload = nullptr;
    }

    // The density has to be in the model before the constructor runs, as the strip is made for the
    // class it finds there. A second call replaces the strip and deletes the former one, so
    // references from an earlier call must not be used afterwards.
    WorkingLabel &makeStrip(const QString &density = QStringLiteral("HIGH"))
    {
        model.deviceRes = density;
        strip = std::make_unique<WorkingLabel>(&host);
        strip->show();
        // Lays the parts out at once, so that sizes can be read without running the event loop.
        strip->layout()->activate();
        return *strip;
    }

    // Every call of either hook, with what the flag was at that moment.
    void recordAborts()
    {
        WorkingLabel::abortChatFileUpload = [this](QWidget *popup) {
            calls << QStringLiteral("chat:") + (popup ? popup->objectName() : QString());
        };
        // The flag is read when the hook runs, not when it is installed. "share:flag=1" therefore
        // proves that the share was flagged as cancelled before the abort was called.
        WorkingLabel::abortShareFileUpload
            = [this] { calls << QStringLiteral("share:flag=%1").arg(model.isSharingCancelled); };
    }

    // The popup pushed last is the one on top of the stack. The host owns the widget, so the
    // caller has nothing to delete.
    QWidget *pushPopup(const QString &name)
    {
        auto *popup = new QWidget(&host);
        popup->setObjectName(name);
        model.pushPopup(popup);
        return popup;
    }

    AppModel &model = AppModel::getInstance();
    // Read while the fixture is constructed, before makeStrip can change the density. It has to
    // stay below model, because members are initialised in the order they are declared.
    const QString savedRes = model.deviceRes;
    QWidget host;
    // Declared after the host so that it is destroyed before it. The strip is a child of the host,
    // which would otherwise delete it a second time.
    std::unique_ptr<WorkingLabel> strip;
    QStringList calls;
};

// Expected measures in pixels for one density class. An empty optional means that the measure is
// not checked for that class, as with the border of LOW.
struct SizeCase
{
    const char *density;
    QSize strip;
    int rowHeight;
    std::optional<int> border; // none: the table leaves it to the layout
    int barWidth;
    int bi;
    int bi2;
    std::optional<int> busyGap;
    int busyText;
    std::optional<int> progressText;
};

TEST_F(WorkingLabelTest, SizesFollowTheDensityClass)
{
    const SizeCase cases[] {
        { "LOW", { 300, 75 }, 69, std::nullopt, 220, 36, 36, std::nullopt, 17, 16 },
        { "MEDIUM", { 320, 85 }, 77, 4, 250, 44, 44, 15, 22, std::nullopt },
        { "HIGH", { 340, 95 }, 87, 4, 260, 48, 48, 20, 21, 21 },
        { "VERY_HIGH", { 360, 100 }, 90, 5, 280, 54, 54, 25, 25, 23 },
        { "VERY_VERY_HIGH", { 420, 135 }, 119, 8, 300, 62, 54, 30, 28, 26 },
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.density);
        WorkingLabel &s = makeStrip(c.density);
        EXPECT_EQ(s.size(), c.strip);
        EXPECT_EQ(s.hg()->height(), c.rowHeight);
        EXPECT_EQ(s.btnCancel1()->maximumHeight(), c.rowHeight);
        if (c.border) {
            EXPECT_EQ(s.borderStroke().width(), *c.border);
        }
        EXPECT_EQ(s.progressBar()->width(), c.barWidth);
        EXPECT_EQ(s.bi()->size(), QSize(c.bi, c.bi));
        EXPECT_EQ(s.bi2()->size(), QSize(c.bi2, c.bi2));
        if (c.busyGap) {
            EXPECT_EQ(s.hg()->layout()->spacing(), *c.busyGap);
        }
        EXPECT_EQ(s.loadingLbl()->font().pixelSize(), c.busyText);
        if (c.progressText) {
            EXPECT_EQ(s.labProgress()->font().pixelSize(), *c.progressText);
            EXPECT_EQ(s.labStatus()->font().pixelSize(), *c.progressText);
        }
        EXPECT_EQ(s.loadingLbl()->font().family(), "calibri");

        // The progress row, its cancel button and every part fit the frame.
        s.startUpload(QStringLiteral("Uploading file.."));
        // The upload row has just become visible, so the strip is laid out first to give the row
        // its size, and the row after it to place its parts within that size.
        s.layout()->activate();
        s.hgProgress()->layout()->activate();
        EXPECT_EQ(s.hgProgress()->height(), c.rowHeight);
        EXPECT_EQ(s.btnCancel2()->height(), c.rowHeight);
        // The frame takes one pixel on each side. For LOW, 300 by 75 leaves 298 by 73 starting at
        // (1, 1), so a part that touches the outermost pixel fails.
        const QRect inside = s.rect().adjusted(1, 1, -1, -1);
        const QList<QWidget *> parts { s.progressBar(), s.labStatus(), s.labProgress(), s.bi2(),
            s.btnCancel2() };
        for (QWidget *part : parts) {
            // The parts sit inside a row, so their own geometry is relative to that row and has to
            // be mapped to the strip before the comparison.
            const QRect r(part->mapTo(&s, QPoint()), part->size());
            EXPECT_TRUE(inside.contains(r)) << qPrintable(part->objectName());
        }
    }
}

TEST_F(WorkingLabelTest, StartsOnTheBusyRowWithEnabledButtonsAndAWholePercentBar)
{
    WorkingLabel &s = makeStrip();
    EXPECT_TRUE(s.hg()->isVisible());
    EXPECT_FALSE(s.hgProgress()->isVisible());
    // The first cancel button starts hidden although it is enabled, which is why the tests that
    // press it call show() on it first.
    EXPECT_FALSE(s.btnCancel1()->isVisible());
    EXPECT_TRUE(s.btnCancel1()->isEnabled());
    EXPECT_TRUE(s.btnCancel2()->isEnabled());
    EXPECT_EQ(s.loadingLbl()->text(), "Loading ...");
    EXPECT_EQ(s.progressBar()->minimum(), 0);
    EXPECT_EQ(s.progressBar()->maximum(), 100);
    // Centred in its host.
    EXPECT_EQ(s.geometry().center(), host.rect().center());
}

TEST_F(WorkingLabelTest, BothCancelButtonsShowTheHeadersCancelOnADiscThatGreysWhenDisabled)
{
    // The catalogue holds the pictures of the density class it was made for.
    QString density;
    // Tries the classes until the catalogue yields a "Cancel" picture. With an unsuitable class
    // the pictures would be null and the pixel checks below would have nothing to look at.
    for (const char *d : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        model.deviceRes = QString::fromLatin1(d);
        if (!HeaderIconModel::getInstance().getIcon("Cancel").isNull()) {
            density = model.deviceRes;
            break;
        }
    }
    ASSERT_FALSE(density.isEmpty());
    WorkingLabel &s = makeStrip(density);
    const auto shown = [](QLabel *picture) { return picture->pixmap().toImage(); };
    const QImage first = shown(s.imgCancel1());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, shown(s.imgCancel2()));
    // The cross is drawn white across the middle, on the disc.
    const QPoint middle = first.rect().center();
    // A point in the middle column, a fifth of the height down: row 10 in a picture 50 pixels
    // high. It lies above the centre of the cross, so the colour of the disc shows there.
    const QPoint onDisc(middle.x(), first.height() / 5);
    EXPECT_EQ(first.pixelColor(middle), QColor(Qt::white));
    EXPECT_EQ(first.pixelColor(onDisc), QColor(0x1C, 0x6F, 0xB8));

    s.startUpload(QStringLiteral("Uploading file.."));
    QTest::mouseClick(s.btnCancel2(), Qt::LeftButton);
    // The click was on the second button, yet the picture of the first is checked: one cancel
    // greys both.
    EXPECT_EQ(shown(s.imgCancel1()).pixelColor(onDisc), QColor(0xA9, 0xB4, 0xBF));
}

// On "LOW" both cancel buttons are a finger's target inside the frame, and a
// tap at a button's edge, off its picture, acts once.
TEST_F(WorkingLabelTest, AtLowBothCancelButtonsAreFingersTargetsAndTheirEdgesTakeTheTap)
{
    WorkingLabel &busy = makeStrip(QStringLiteral("LOW"));
    EXPECT_TRUE(FingerTarget::isAFingersTarget(busy.btnCancel1()));
    EXPECT_EQ(FingerTarget::clicksOffTheContent(busy.btnCancel1()), 1);

    // A first cancel disables both for good: the second is tapped on a new strip.
    WorkingLabel &s = makeStrip(QStringLiteral("LOW"));
    s.startUpload(QStringLiteral("Uploading file.."));
    s.layout()->activate();
    s.hgProgress()->layout()->activate();
    CancelButton *second = s.btnCancel2();
    EXPECT_TRUE(FingerTarget::isAFingersTarget(second));
    EXPECT_TRUE(s.rect().contains(QRect(second->mapTo(&s, QPoint()), second->size())));
    EXPECT_EQ(FingerTarget::clicksOffTheContent(second), 1);
}

TEST_F(WorkingLabelTest, NativeTransferAnswersMoveOnlyForAWholePercentFromOneToAHundred)
{
    struct Case
    {
        const char *answer;
        std::optional<int> shown; // none: stays at the 40 before it
    };
    // The refused answers cover values outside 1 to 100, text that is not purely digits, a number
    // too large for a 32-bit int, and other or absent keywords.
    const Case cases[] {
        { "TRANSFER_PROGRESS^1", 1 },
        { "TRANSFER_PROGRESS^73", 73 },
        { "TRANSFER_PROGRESS^100", 100 },
        { "TRANSFER_PROGRESS^0", std::nullopt },
        { "TRANSFER_PROGRESS^101", std::nullopt },
        { "TRANSFER_PROGRESS^-5", std::nullopt },
        { "TRANSFER_PROGRESS^50.5", std::nullopt },
        { "TRANSFER_PROGRESS^ 50", std::nullopt },
        { "TRANSFER_PROGRESS^50^", std::nullopt },
        { "TRANSFER_PROGRESS^", std::nullopt },
        { "TRANSFER_PROGRESS^abc", std::nullopt },
        { "TRANSFER_PROGRESS^99999999999", std::nullopt },
        { "UPLOAD_DONE^50", std::nullopt },
        { "ABORT_SUCCESSFUL", std::nullopt },
        { "", std::nullopt },
    };
    WorkingLabel &s = makeStrip();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        s.startUpload(QStringLiteral("Uploading file.."));
        EXPECT_EQ(s.progressBar()->value(), 0);
        EXPECT_EQ(s.labProgress()->text(), "0% uploaded...");
        // Moves the bar to 40 first, so a refused answer can be told from one that resets to 0 or
        // is clamped to 100.
        ASSERT_TRUE(s.showTransferProgress(QStringLiteral("TRANSFER_PROGRESS^40")));

        // "TRANSFER_PROGRESS^73" must return true and show 73, while "TRANSFER_PROGRESS^101" must
        // return false and leave 40 in both the bar and the text.
        const int expected = c.shown.value_or(40);
        EXPECT_EQ(s.showTransferProgress(QString::fromLatin1(c.answer)), c.shown.has_value());
        EXPECT_EQ(s.progressBar()->value(), expected);
        EXPECT_EQ(s.labProgress()->text(), QStringLiteral("%1% uploaded...").arg(expected));
        EXPECT_EQ(s.labStatus()->text(), "Uploading file..");
    }
}

TEST_F(WorkingLabelTest, UploadSwapsTheRowsAndBack)
{
    WorkingLabel &s = makeStrip();
    s.startUpload(QStringLiteral("Uploading file.."));
    EXPECT_FALSE(s.hg()->isVisible());
    EXPECT_TRUE(s.hgProgress()->isVisible());
    s.showBusy(QStringLiteral("Sending file..."));
    EXPECT_TRUE(s.hg()->isVisible());
    EXPECT_FALSE(s.hgProgress()->isVisible());
    EXPECT_EQ(s.loadingLbl()->text(), "Sending file...");
}

TEST_F(WorkingLabelTest, ATextTooLongForItsRowReadsWholeSmallerOrOnMoreLines)
{
    const QString searching
        = QStringLiteral("Searching matches using email address... this may take time");
    const QString uploading = QStringLiteral("Uploading file 1 of 2,  (48 KB)");
    struct Case
    {
        const char *density;
        bool upload;
        QString text;
        // Written into the label by its host, as the share and chat senders do.
        bool byHost;
    };
    const QList<Case> cases {
        { "LOW", false, searching, false },
        { "VERY_VERY_HIGH", false, searching, false },
        { "HIGH", false, searching, true },
        // Three lines at the class's size are more than the row holds.
        { "VERY_HIGH", false, searching, false },
        { "MEDIUM", false, searching, true },
        { "LOW", true, uploading, false },
        { "HIGH", true, uploading, true },
        { "VERY_VERY_HIGH", true, uploading, false },
        { "LOW", true, QStringLiteral("Uploading file 10 of 12,  (1023 KB)"), true },
    };
    for (const Case &c : cases) {
        WorkingLabel &s = makeStrip(c.density);
        QLabel *label = c.upload ? s.labStatus() : s.loadingLbl();
        const int natural = label->font().pixelSize();
        if (c.upload)
            s.startUpload(c.byHost ? QStringLiteral("Uploading file..") : c.text);
        else
            s.showBusy(c.byHost ? QStringLiteral("Loading ...") : c.text);
        QCoreApplication::processEvents();
        if (c.byHost)
            label->setText(c.text);
        QCoreApplication::processEvents();
        const QString what = QString::fromLatin1(c.density) + (c.upload ? " upload" : " busy");
        EXPECT_TRUE(readsWhole(label)) << qPrintable(what);
        EXPECT_GE(label->font().pixelSize(), qRound(natural * WorkingLabel::MIN_TEXT_SHARE))
            << qPrintable(what);
        for (const LayoutCheck::Problem &problem : LayoutCheck::check(&s))
            ADD_FAILURE() << qPrintable(what + ": " + problem.toString());
    }
}

TEST_F(WorkingLabelTest, TheFirstCancelOnlyFlagsTheShareAndDisablesBothForGood)
{
    recordAborts();
    WorkingLabel &s = makeStrip();
    s.btnCancel1()->show();
    QTest::mouseClick(s.btnCancel1(), Qt::LeftButton);
    EXPECT_TRUE(model.isSharingCancelled);
    EXPECT_FALSE(s.btnCancel1()->isEnabled());
    EXPECT_FALSE(s.btnCancel2()->isEnabled());
    // No hook may run here: this button leaves its mark in the model and nothing else.
    EXPECT_TRUE(calls.isEmpty());

    // A second tap on either does nothing.
    model.isSharingCancelled = false;
    // The flag was cleared just before, so a click that still got through would set it again and
    // be noticed.
    QTest::mouseClick(s.btnCancel1(), Qt::LeftButton);
    // Starting an upload must not enable the buttons again after a cancel.
    s.startUpload(QStringLiteral("Uploading file.."));
    QTest::mouseClick(s.btnCancel2(), Qt::LeftButton);
    EXPECT_FALSE(model.isSharingCancelled);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WorkingLabelTest, TheSecondCancelAbortsTheChatUploadOrTheShareByThePopupOnTop)
{
    struct Case
    {
        QStringList stack; // bottom first
        const char *call;
        bool flagged;
    };
    // The last name in a stack is the popup on top, and it alone decides. With GCMSharePopup above
    // AttachChatItemPopup the share is aborted and flagged; the other way round the chat hook gets
    // the popup and the flag stays false. An empty stack counts as a share.
    const Case cases[] {
        { { "AttachChatItemPopup" }, "chat:AttachChatItemPopup", false },
        { { "GCMSharePopup" }, "share:flag=1", true },
        // Uploading an exported PDF, the share pop-up still shares.
        { { "PdfProgress", "GCMSharePopup" }, "share:flag=1", true },
        { { "AttachChatItemPopup", "GCMSharePopup" }, "share:flag=1", true },
        { { "GCMSharePopup", "AttachChatItemPopup" }, "chat:AttachChatItemPopup", false },
        { {}, "share:flag=1", true },
    };
    recordAborts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stack.join(QLatin1Char('>')).toStdString());
        model.clearPopups();
        model.isSharingCancelled = false;
        calls.clear();
        for (const QString &name : c.stack)
            pushPopup(name);
        // Each case needs a new strip, because a cancel disables the buttons of the old one for
        // good.
        WorkingLabel &s = makeStrip();
        s.startUpload(QStringLiteral("Uploading file.."));

        QTest::mouseClick(s.btnCancel2(), Qt::LeftButton);
        // Comparing the whole list also shows that the other hook was not called.
        EXPECT_EQ(calls, QStringList { QString::fromLatin1(c.call) });
        EXPECT_EQ(model.isSharingCancelled, c.flagged);
        EXPECT_FALSE(s.btnCancel1()->isEnabled());
        EXPECT_FALSE(s.btnCancel2()->isEnabled());

        QTest::mouseClick(s.btnCancel2(), Qt::LeftButton);
        EXPECT_EQ(calls.size(), 1);
    }
}

TEST_F(WorkingLabelTest, AFingerDownOnACancelButtonHighlightsItUntilItLeavesOrLifts)
{
    // The completed tap at the end disables both buttons, so the second round starts on a new
    // strip.
    for (const bool second : { false, true }) {
        SCOPED_TRACE(second ? "second" : "first");
        WorkingLabel &s = makeStrip();
        s.btnCancel1()->show();
        if (second)
            s.startUpload(QStringLiteral("Uploading file.."));
        CancelButton *button = second ? s.btnCancel2() : s.btnCancel1();
        const QPoint middle = button->rect().center();
        // One full button height below the middle, which is half a height past the lower edge.
        const QPoint below = middle + QPoint(0, button->height());

        QTest::mousePress(button, Qt::LeftButton, {}, middle);
        EXPECT_TRUE(button->highlight()->isVisible());
        QTest::mouseMove(button, below);
        EXPECT_FALSE(button->highlight()->isVisible());
        // Let go outside: no tap.
        QTest::mouseRelease(button, Qt::LeftButton, {}, below);
        // A tap disables the button, so being still enabled proves that the release outside did
        // not count as one.
        EXPECT_TRUE(button->isEnabled());

        QTest::mousePress(button, Qt::LeftButton, {}, middle);
        EXPECT_TRUE(button->highlight()->isVisible());
        QTest::mouseRelease(button, Qt::LeftButton, {}, middle);
        EXPECT_FALSE(button->highlight()->isVisible());
        EXPECT_FALSE(button->isEnabled());
    }
}

} // namespace

// fittedPixelSize is static and takes the font and the width as arguments, so this runs without
// the fixture. The widths are shares of the measured natural width, which keeps the test
// independent of the font the machine really uses for "calibri".
TEST(WorkingLabelText, ALongTextIsDrawnSmallerWithinItsBound)
{
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(26);
    const QString status = QStringLiteral("Uploading file 1 of 2,  (4 MB)");
    const int natural = QFontMetrics(font).horizontalAdvance(status);

    // Room enough: the size stays.
    EXPECT_EQ(WorkingLabel::fittedPixelSize(status, font, natural), 26);
    // A little short: smaller until it fits.
    const int size = WorkingLabel::fittedPixelSize(status, font, natural * 9 / 10);
    EXPECT_LT(size, 26);
    QFont fitted = font;
    fitted.setPixelSize(size);
    // The text is measured again at the returned size, since glyph widths need not shrink in exact
    // proportion to the pixel size.
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(status), natural * 9 / 10);
    // Far too short: never below the bound (the rest is cut with "…").
    EXPECT_EQ(WorkingLabel::fittedPixelSize(status, font, natural / 4),
        qRound(26 * WorkingLabel::MIN_TEXT_SHARE));
}
