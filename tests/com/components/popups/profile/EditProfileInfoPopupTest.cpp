/*
 * Drives the profile editor pop-up through a real stage with simulated clicks and keys, and checks
 * the results from outside. A test opens the editor with a mode and a stored text, fills or types
 * into the inputs, then confirms, cancels or taps beside it. Accepted values are read from the
 * answers collected off the event bus, refusals from the toasts recorded by the bridge, and the
 * open state from the stage and the shared model. The model is a singleton, so the fixture saves
 * and restores what it changes there. Time is fixed as well, which gives the date checks exact
 * borders.
 */
#include "com/components/popups/profile/EditProfileInfoPopup.h"

#include "clock/Clock.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "native/ScriptedNativeBridge.h"
#include "support/HomeStandIn.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace R = ProfileFieldRules;

// The profile screen's stand-in: a stage over a bottom screen, the editor's
// answers heard on the bus and its toasts caught by the native double. The
// clock stands at 1 March 2024, mid-morning in Oslo.
class EditProfileInfoPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The model outlives a single test, so entries left by an earlier one would upset the
        // checks on popupArray's size.
        model.clearPopups();
        useProfile("phone-low");
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // dataAs gives null for an event with another payload, and such events are
                // skipped. Every answer that does carry option data is kept, so a test can tell
                // one answer from two.
                if (const auto *data = e.dataAs<OptionDataClass>())
                    answers.append(*data);
            });
    }

    void TearDown() override
    {
        // The stage goes first and the list is cleared afterwards, so whatever the stage's pop-ups
        // left in the model is gone before the next test.
        stage.reset();
        model.clearPopups();
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
    }

    // Replaces the whole stage with one for the named device. SetUp calls it for every test, and
    // the size test calls it again for each profile, so it must also work when a stage already
    // exists. Pointers to pop-ups of the old stage must not be used after it.
    void useProfile(const QString &name)
    {
        const DeviceProfile profile = DeviceProfile::byName(name);
        // Without this reset, make_unique would build the new stage while the old one still lived,
        // because the assignment frees the old object last.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        // openEditor opens on the stage's active screen, so one has to be pushed before any pop-up
        // is opened.
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // Nothing reads this local again; it is constructed for its effect alone.
        ResolutionManager resolution(profile);
        // The shorter side is taken as the width whichever way the profile lists its sides, so 800
        // by 480 and 480 by 800 both give a width of 480 and a height of 800.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // Mode and text are set before open(), because the tests read the finished inputs as soon as
    // it returns. The pointer is for use while the pop-up is open: no test touches it after an
    // accepted confirm, a cancel or a close.
    EditProfileInfoPopup *openEditor(const QString &mode, const QString &strData = QString())
    {
        auto *popup = new EditProfileInfoPopup;
        popup->mode = mode;
        popup->strData = strData;
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    bool isOpen() const { return stage->popups()->hasPopups(); }
    QStringList toasts() const { return bridge.toasts(); }
    static QString framed(const QString &s) { return R::framed(s); }
    // QTest delivers the press and release before it returns, so answers and toasts can be checked
    // on the next line without waiting.
    void confirm(EditProfileInfoPopup *popup) { QTest::mouseClick(popup->btnOk(), Qt::LeftButton); }
    // Types into a date input as the user does, one key at a time.
    static void type(QLineEdit *input, const QString &keys) { QTest::keyClicks(input, keys); }
    // Order is month, day, year, the same as in the stored text "2/29/1996".
    static QStringList dateShown(EditProfileInfoPopup *p)
    {
        return { p->txtDOBMonth()->text(), p->txtDOBDay()->text(), p->txtDOBYear()->text() };
    }

    TempAppDir home;
    ScriptedNativeBridge bridge;
    // The date is chosen for its borders: 3/1/2024 is today and accepted, 3/2/2024 is tomorrow and
    // refused, and 2024 is the latest year that can be typed.
    ScopedClock clock { QDateTime(QDate(2024, 3, 1), QTime(10, 30), QTimeZone("Europe/Oslo")),
        "Europe/Oslo" };
    AppModel &model = AppModel::getInstance();
    // These three are read while the fixture is constructed, which is before SetUp calls
    // useProfile and overwrites the stage sizes. Taken any later, they would save the test's own
    // values.
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    // Registered together with a lambda that captures the fixture, so the subscription must not
    // outlive this object.
    QObject listener;
    // Holds copies, so an answer can still be read after the event and the pop-up that sent it are
    // gone.
    QList<OptionDataClass> answers;
    std::unique_ptr<Stage> stage;
};

// The accessors return null for inputs the mode does not have, so each flag in a row is compared
// with a null check.
TEST_F(EditProfileInfoPopupTest, EachModeShowsItsHeadingAndOnlyItsInputs)
{
    struct Case
    {
        QString mode;
        QString heading;
        bool line, status, phone, date;
    };
    const Case cases[] = {
        { "NAME", "Edit Name", true, false, false, false },
        { "LOCATION", "Edit Location", true, false, false, false },
        { "STATUS", "Change Status", false, true, false, false },
        { "PHONE_NO", "Change Phone No.", false, false, true, false },
        { "DOB", "Add Date of Birth", false, false, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        EditProfileInfoPopup *p = openEditor(c.mode);
        EXPECT_EQ(p->labHead()->text(), c.heading);
        EXPECT_TRUE(p->labHead()->isVisible());
        EXPECT_EQ(p->txtInput() != nullptr, c.line);
        EXPECT_EQ(p->txtStatus() != nullptr, c.status);
        EXPECT_EQ(p->txtISD() != nullptr, c.phone);
        EXPECT_EQ(p->txtNumber() != nullptr, c.phone);
        EXPECT_EQ(p->txtDOBMonth() != nullptr, c.date);
        EXPECT_EQ(p->txtDOBDay() != nullptr, c.date);
        EXPECT_EQ(p->txtDOBYear() != nullptr, c.date);
        // Counts the line edits in the whole pop-up, which would reveal an extra one that no
        // accessor returns. A phone number has two and a date three. The single-line and status
        // inputs are not QLineEdits, so those modes expect none.
        EXPECT_EQ(p->findChildren<QLineEdit *>().size(), c.phone ? 2 : c.date ? 3 : 0);
        EXPECT_TRUE(p->btnOk()->isVisible());
        EXPECT_TRUE(p->btnCancel()->isVisible());
        p->close();
    }
}

// Covers how a stored text is divided among the inputs of each mode, and which input gets the
// focus.
TEST_F(EditProfileInfoPopupTest, OpensWithTheCurrentTextSplitForItsInputs)
{
    {
        const QString longName = "Bartholomew Fitzwilliam-Smythe"; // 30 characters
        EditProfileInfoPopup *p = openEditor("NAME", longName);
        // The limit of 26 holds for typing, not for a text the editor is opened with: all 30
        // characters are still there, and they survive confirming below.
        EXPECT_EQ(p->txtInput()->text(), longName);
        EXPECT_EQ(p->txtInput()->maxChar(), 26);
        EXPECT_TRUE(p->txtInput()->autoCap());
        EXPECT_FALSE(p->txtInput()->multiline());
        // Opening focuses the input with its whole text selected.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->txtInput()->field()->hasFocus(); }));
        EXPECT_EQ(p->txtInput()->field()->textCursor().selectedText(), longName);
        // Confirmed untouched, it is answered whole.
        confirm(p);
        // An assertion rather than an expectation, because first() on an empty list is undefined.
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().Option, longName);
    }
    {
        EditProfileInfoPopup *p = openEditor("LOCATION", "Oslo");
        EXPECT_EQ(p->txtInput()->text(), "Oslo");
        EXPECT_EQ(p->txtInput()->maxChar(), 100);
        p->close();
    }
    {
        EditProfileInfoPopup *p = openEditor("STATUS", "Out\nand about");
        EXPECT_EQ(p->txtStatus()->toPlainText(), "Out\nand about");
        // Checked before any event is processed. Focus arrives later through the event loop, which
        // is why the next line has to wait for it.
        EXPECT_FALSE(p->txtStatus()->hasFocus()) << "a frame later";
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->txtStatus()->hasFocus(); }));
        p->close();
    }
    struct Phone
    {
        QString stored;
        QString code;
        QString number;
    };
    // The text is divided at " - ", so "+47 - 123456" gives "+47" and "123456". Without that
    // separator everything lands in the code input and the number stays empty, as "5551234" shows.
    // The code input gets the focus in all three cases.
    for (const Phone &c : { Phone { "+47 - 123456", "+47", "123456" },
             Phone { "5551234", "5551234", "" }, Phone { "", "", "" } }) {
        SCOPED_TRACE(c.stored.toStdString());
        EditProfileInfoPopup *p = openEditor("PHONE_NO", c.stored);
        EXPECT_EQ(p->txtISD()->text(), c.code);
        EXPECT_EQ(p->txtNumber()->text(), c.number);
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->txtISD()->hasFocus(); }));
        p->close();
    }
    struct Date
    {
        QString stored;
        QStringList shown;
    };
    // Slashes separate the parts, and a missing part leaves its input empty: "7/4" fills month and
    // day but no year. The prompt text stands for no date at all and must not leak into the
    // inputs.
    for (const Date &c : { Date { "2/29/1996", { "2", "29", "1996" } },
             Date { "Add DATE of Birth", { "", "", "" } }, Date { "7/4", { "7", "4", "" } } }) {
        SCOPED_TRACE(c.stored.toStdString());
        EditProfileInfoPopup *p = openEditor("DOB", c.stored);
        EXPECT_EQ(dateShown(p), c.shown);
        p->close();
    }
    // Filling the inputs from a stored value must raise no notice, not even for an incomplete date
    // or an empty phone number.
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(EditProfileInfoPopupTest, TypingStopsAtTheLimitOfTheSingleLineInput)
{
    EditProfileInfoPopup *p = openEditor("NAME");
    // Thirty keys are sent and the last four are dropped. The first letter is typed in lower case
    // and must come out as a capital.
    QTest::keyClicks(p->txtInput()->field(), "abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(p->txtInput()->text().size(), 26);
    // Sentence capitals stay on while the user types.
    EXPECT_TRUE(p->txtInput()->text().startsWith(u'A'));
}

TEST_F(EditProfileInfoPopupTest, AValidValueIsAnsweredOnTheBusAndClosesOnce)
{
    struct Case
    {
        QString mode;
        std::function<void(EditProfileInfoPopup *)> fill;
        QString option;
    };
    // Outer blanks are trimmed in every mode, but the rest differs. A name also loses its
    // semicolons, so "  Ann;a ;Lee; " becomes "Anna Lee", while a location keeps them. A status
    // keeps its inner line breaks. Phone parts are trimmed one by one and joined with " - ". A
    // date is joined with slashes exactly as entered, so "02" keeps its zero and "3" gains none.
    const Case cases[] = {
        { "NAME", [](auto *p) { p->txtInput()->setText("  Ann;a ;Lee; "); }, "Anna Lee" },
        { "LOCATION", [](auto *p) { p->txtInput()->setText(" Oslo; Norway  "); }, "Oslo; Norway" },
        { "STATUS", [](auto *p) { p->txtStatus()->setPlainText("\n Busy\n\nat work \n"); },
            "Busy\n\nat work" },
        { "PHONE_NO",
            [](auto *p) {
                p->txtISD()->setText(" +47");
                p->txtNumber()->setText("123456 ");
            },
            "+47 - 123456" },
        { "DOB",
            [](auto *p) {
                p->txtDOBMonth()->setText("3");
                p->txtDOBDay()->setText("1");
                p->txtDOBYear()->setText("2024");
            },
            "3/1/2024" },
        { "DOB",
            [](auto *p) {
                // The lower border: 1920 is the earliest year accepted, and it is a leap year, so
                // the 29th stands.
                p->txtDOBMonth()->setText("02");
                p->txtDOBDay()->setText("29");
                p->txtDOBYear()->setText("1920");
            },
            "02/29/1920" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        answers.clear();
        EditProfileInfoPopup *p = openEditor(c.mode);
        // The model lists the pop-up while it is open. Together with the empty list after
        // confirming, this shows that one open and one close were recorded.
        EXPECT_EQ(model.popupArray.size(), 1);
        c.fill(p);
        confirm(p);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().Action, "OPTION_CLICKED");
        EXPECT_EQ(answers.first().Mode, c.mode);
        EXPECT_EQ(answers.first().Option, c.option);
        EXPECT_FALSE(isOpen());
        EXPECT_TRUE(model.popupArray.isEmpty());
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// Each row fills the inputs, confirms, and names the one notice expected. The last member looks at
// the inputs afterwards, since a refusal may already have written trimmed text back into them.
TEST_F(EditProfileInfoPopupTest, ARefusedValueShowsItsFramedToastAndKeepsThePopupOpen)
{
    struct Case
    {
        const char *what;
        QString mode;
        std::function<void(EditProfileInfoPopup *)> fill;
        QString notice;
        std::function<void(EditProfileInfoPopup *)> shown;
    };
    const Case cases[] = {
        { "blank name", "NAME", [](auto *p) { p->txtInput()->setText("   "); }, R::NO_NAME,
            [](auto *p) { EXPECT_EQ(p->txtInput()->text(), ""); } },
        { "blank status", "STATUS", [](auto *p) { p->txtStatus()->setPlainText(" \n "); },
            R::NO_STATUS, [](auto *p) { EXPECT_EQ(p->txtStatus()->toPlainText(), ""); } },
        { "blank location", "LOCATION", [](auto *) {}, R::NO_LOCATION, [](auto *) {} },
        { "phone: both empty, the number first", "PHONE_NO", [](auto *) {}, R::NO_PHONE,
            [](auto *) {} },
        { "phone: no code", "PHONE_NO",
            [](auto *p) {
                p->txtISD()->setText("  ");
                p->txtNumber()->setText(" 123456 ");
            },
            R::NO_ISD,
            [](auto *p) {
                EXPECT_EQ(p->txtISD()->text(), "");
                EXPECT_EQ(p->txtNumber()->text(), "123456");
            } },
        { "phone: five digits", "PHONE_NO",
            [](auto *p) {
                p->txtISD()->setText("+47");
                p->txtNumber()->setText("12345");
            },
            R::SHORT_PHONE, [](auto *) {} },
        { "date: nothing typed", "DOB", [](auto *) {}, R::NO_DAY, [](auto *) {} },
        { "date: a two-digit year", "DOB",
            [](auto *p) {
                p->txtDOBMonth()->setText("5");
                p->txtDOBDay()->setText("5");
                p->txtDOBYear()->setText("19");
            },
            R::EARLY_YEAR,
            [](auto *p) {
                EXPECT_EQ(dateShown(p), (QStringList { "5", "5", "19" }));
            } },
        { "date: tomorrow", "DOB",
            [](auto *p) {
                p->txtDOBMonth()->setText("3");
                p->txtDOBDay()->setText("2");
                p->txtDOBYear()->setText("2024");
            },
            R::FUTURE_DATE, [](auto *) {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bridge.clearCalls();
        EditProfileInfoPopup *p = openEditor(c.mode);
        c.fill(p);
        confirm(p);
        // Comparing the whole list also proves that no second notice followed and that filling the
        // inputs raised none.
        EXPECT_EQ(toasts(), QStringList { framed(c.notice) });
        EXPECT_TRUE(answers.isEmpty());
        // Stops the test if the pop-up has closed, because the lines below still use the pointer.
        ASSERT_TRUE(isOpen());
        EXPECT_FALSE(p->btnOk()->isDown());
        c.shown(p);
        p->close();
    }
}

// Values are corrected while the user types, before anything is confirmed. The steps build on each
// other, so the day and year left by one step are the starting point of the next.
TEST_F(EditProfileInfoPopupTest, TypedDatesAreHeldToTheCalendarAndToday)
{
    EditProfileInfoPopup *p = openEditor("DOB");
    // A day typed while the month is empty fills in January as "01", without a notice.
    type(p->txtDOBDay(), "7");
    EXPECT_EQ(dateShown(p), (QStringList { "01", "7", "" }));
    EXPECT_TRUE(toasts().isEmpty());

    // February and a 31st with no year: the 29th.
    p->txtDOBMonth()->clear();
    p->txtDOBDay()->clear();
    type(p->txtDOBMonth(), "2");
    // The "3" passes and the "31" does not. With no year known, February is allowed 29 days, so
    // the day is cut to 29 rather than 28.
    type(p->txtDOBDay(), "31");
    EXPECT_EQ(dateShown(p), (QStringList { "2", "29", "" }));
    EXPECT_EQ(toasts(),
        QStringList { framed("Date cannot be greater than 29 in the month of FEBRUARY...") });

    // A four-digit year not divisible by 4 takes the 29th away.
    bridge.clearCalls();
    // The parts "1", "19" and "199" are not judged; the single toast shows that the check waits
    // for four digits. 1990 leaves a remainder of 2 when divided by 4, so the 29th becomes the
    // 28th.
    type(p->txtDOBYear(), "1990");
    EXPECT_EQ(dateShown(p), (QStringList { "2", "28", "1990" }));
    EXPECT_EQ(toasts(), QStringList { framed(R::FEBRUARY_28) });

    // Before 1920 while typed; after this year at once.
    bridge.clearCalls();
    p->txtDOBYear()->clear();
    // A year out of range is replaced by the nearest border: 1899 becomes 1920 and 2031 becomes
    // 2024, the year of the fixed clock. Each raises one notice, in the order typed.
    type(p->txtDOBYear(), "1899");
    EXPECT_EQ(p->txtDOBYear()->text(), "1920");
    p->txtDOBYear()->clear();
    type(p->txtDOBYear(), "2031");
    EXPECT_EQ(p->txtDOBYear()->text(), "2024");
    EXPECT_EQ(toasts(), (QStringList { framed(R::YEAR_BEFORE_1920), framed(R::YEAR_AFTER_NOW) }));

    // A month over 12.
    bridge.clearCalls();
    p->txtDOBMonth()->clear();
    // The "1" is a valid month by itself; the second key makes 19, which is cut to 12.
    type(p->txtDOBMonth(), "19");
    EXPECT_EQ(p->txtDOBMonth()->text(), "12");
    EXPECT_EQ(toasts(), QStringList { framed(R::MONTH_TOO_HIGH) });
    // Letters cannot be typed into the date.
    type(p->txtDOBDay(), "x");
    // Still the 28 set by the February correction: moving to a longer month does not bring back
    // the day typed earlier.
    EXPECT_EQ(p->txtDOBDay()->text(), "28");
}

TEST_F(EditProfileInfoPopupTest, TodayIsTheDayThePopupWasMade)
{
    EditProfileInfoPopup *p = openEditor("DOB");
    // Exact equality works because the clock stands still between the two readings.
    EXPECT_EQ(p->currDate(), Clock::now());
    // The clock moving on does not move the popup's today.
    {
        // Moves the clock to 2 March for this block. If the pop-up read the clock again on
        // confirming, 3/2/2024 would count as today and be accepted; it must be refused against
        // the 1 March it was made on.
        ScopedClock later(
            QDateTime(QDate(2024, 3, 2), QTime(9, 0), QTimeZone("Europe/Oslo")), "Europe/Oslo");
        p->txtDOBMonth()->setText("3");
        p->txtDOBDay()->setText("2");
        p->txtDOBYear()->setText("2024");
        confirm(p);
        EXPECT_EQ(toasts(), QStringList { framed(R::FUTURE_DATE) });
        // Only the day is changed, which shows that a refused pop-up can be corrected and
        // confirmed again.
        p->txtDOBDay()->setText("1");
        confirm(p);
    }
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().Option, "3/1/2024");
}

TEST_F(EditProfileInfoPopupTest, CancelAndOutsideTapCloseWithoutAnAnswer)
{
    EditProfileInfoPopup *p = openEditor("NAME", "Ann");
    QTest::mouseClick(p->btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(model.popupArray.isEmpty());

    openEditor("STATUS", "Here");
    // The editor is centred and takes 80 percent of the width, which leaves a tenth free on each
    // side, so a point three pixels from the corner lies outside it.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(model.popupArray.isEmpty());

    // Below another pop-up, a tap outside reaches only the one on top.
    EditProfileInfoPopup *below = openEditor("LOCATION", "Oslo");
    auto *above = new Popup(QStringLiteral("Above"));
    above->resize(100, 100);
    above->open(stage->screens()->activeScreen());
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(below->isOpen());
    // Both entries remain, so the plain pop-up on top does not close on this tap either, and the
    // tap is not passed down to the editor.
    EXPECT_EQ(model.popupArray.size(), 2);
    // The back key takes the top entry: the editor under it stays.
    stage->popups()->removePopup(above);
    EXPECT_TRUE(below->isOpen());
    EXPECT_EQ(model.topPopupName(), "EditProfileInfoPopup");
    stage->popups()->removePopup(below);
    EXPECT_TRUE(model.popupArray.isEmpty());
    // Holds for the whole test: neither the button, the tap nor the removal from the stack may
    // send an answer.
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(EditProfileInfoPopupTest, TheKeyboardKeepsItAboveAndItsClosingTakesTheFocus)
{
    const QRect keyboard(0, 450, 480, 350);
    stage->setSoftKeyboardGeometryForTesting(keyboard);
    // Qt gives keyboard focus to widgets of the active window, so the focus checks below depend on
    // this step.
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));

    EditProfileInfoPopup *p = openEditor("PHONE_NO", "+47 - 123456");
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isSoftKeyboardOpen(); }));
    EXPECT_LE(p->geometry().bottom(), keyboard.top());

    // The keyboard going down from the number input: no input keeps the
    // focus and the pop-up is centred again.
    p->txtNumber()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->txtNumber()->hasFocus(); }));
    // The closing notice is sent by hand with the number input as its source. Checking both inputs
    // afterwards rules out the focus having moved on to the code input instead.
    stage->softKeyboardNotice().dispatchEvent(
        SoftKeyboardEvent(SoftKeyboardEvent::CLOSED, p->txtNumber(), QRect()));
    EXPECT_FALSE(p->txtNumber()->hasFocus());
    EXPECT_FALSE(p->txtISD()->hasFocus());
    EXPECT_EQ(p->y(), (stage->height() - p->height()) / 2);
    EXPECT_EQ(p->x(), (stage->width() - p->width()) / 2);
}

// Opening by name needs the registration first. The map's keys must match the pop-up's mode and
// strData, and they are set before open(), in the same order as in openEditor.
TEST_F(EditProfileInfoPopupTest, OpenedByNameWithModeAndText)
{
    EditProfileInfoPopup::registerWithUi();
    Popup *popup = UiRegistry::createPopup(QStringLiteral("EditProfileInfoPopup"),
        QVariantMap { { "mode", "PHONE_NO" }, { "strData", "+1 - 5550100" } });
    auto *p = qobject_cast<EditProfileInfoPopup *>(popup);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mode, "PHONE_NO");
    p->open(stage->screens()->activeScreen());
    EXPECT_EQ(p->txtISD()->text(), "+1");
    EXPECT_EQ(p->txtNumber()->text(), "5550100");
    EXPECT_EQ(model.topPopupName(), "EditProfileInfoPopup");
}

TEST_F(EditProfileInfoPopupTest, SizesFollowTheDensityClassAndStayCentred)
{
    struct Case
    {
        const char *profile;
        int inputFont;
        int buttonFont;
        int headHeight; // 0: as laid out
        int headFont;
        int barHeight;
    };
    // The first row's zeros switch off the heading and bar checks, so for that profile just the
    // input and button fonts are compared.
    const Case cases[] = {
        { "phone-low", 24, 18, 0, 0, 0 },
        { "phone-high", 26, 20, 80, 30, 70 },
        { "phone-very-high", 28, 22, 85, 32, 75 },
        { "phone-very-very-high", 34, 28, 110, 40, 95 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        EditProfileInfoPopup *p = openEditor("DOB", "1/2/1990");
        // Lets pending layout work finish, so that the sizes read below are settled.
        QApplication::processEvents();
        const QSize s = stage->size();
        // Whole-number arithmetic: a stage 480 wide gives 480 * 80 / 100 = 384, and a left edge at
        // (480 - 384) / 2 = 48.
        EXPECT_EQ(p->width(), s.width() * 80 / 100);
        EXPECT_EQ(p->x(), (s.width() - p->width()) / 2);
        EXPECT_EQ(p->y(), (s.height() - p->height()) / 2);
        // QFontInfo reports the size really in use, while QFont::pixelSize() returns -1 when the
        // size was set in points.
        EXPECT_EQ(QFontInfo(p->txtDOBYear()->font()).pixelSize(), c.inputFont);
        EXPECT_EQ(QFontInfo(p->btnOk()->font()).pixelSize(), c.buttonFont);
        if (c.headHeight > 0) {
            EXPECT_EQ(p->labHead()->height(), c.headHeight);
            EXPECT_EQ(QFontInfo(p->labHead()->font()).pixelSize(), c.headFont);
            EXPECT_EQ(p->btnBar()->height(), c.barHeight);
        }
        // Everything fits inside the pop-up.
        EXPECT_LE(p->btnBar()->geometry().bottom(), p->height());
        p->close();
    }
    // Turning the screen centres it again.
    useProfile("phone-high");
    EditProfileInfoPopup *p = openEditor("STATUS", "Here");
    // Turns the existing stage instead of calling useProfile, which would replace it. The pop-up
    // stays open and must take its new width and position from the turned stage.
    stage->setProfile(DeviceProfile::byName("phone-high"), Qt::Horizontal);
    QApplication::processEvents();
    EXPECT_EQ(p->width(), stage->width() * 80 / 100);
    EXPECT_EQ(p->x(), (stage->width() - p->width()) / 2);
    EXPECT_EQ(p->y(), (stage->height() - p->height()) / 2);
}

} // namespace
