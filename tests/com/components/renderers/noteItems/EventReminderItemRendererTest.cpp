/*
 * Runs a reminder card on a live stage and checks its colours, texts, geometry and tap handling. A
 * test calls show() for a fresh stage and named screen, gives the card a row built by eventRow(),
 * lets the event loop run so that the layout settles, and then reads the card's accessors or a
 * grabbed image. The AppModel singleton is shared by the tests, so its pop-up stack and density
 * are put back after each one. Each show() destroys the previous stage, and the screen and card
 * pointers taken from it with it.
 */
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"

#include "clock/Clock.h"
#include "com/components/controls/edit/EventReminder.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/DateUtils.h"
#include "support/MainDbFixture.h"
#include "ui/LayoutCheck.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Row times and the fixed clock share this zone, so 15:05 in a row is expected back as 3:05 pm,
// with no shift to another day.
const QTimeZone kZone("Europe/Berlin");

// A screen of a given name holding one card; it counts the taps it sees.
class CardScreen : public Screen
{
public:
    // The name matters: the card chooses its form by the name of the screen it is on.
    explicit CardScreen(const QString &name)
        : Screen(name)
    {
        column = new QVBoxLayout(this);
        card = new EventReminderItemRenderer(this);
        column->addWidget(card);
        // The stretch takes the spare height, so the card is not pulled to the full height of the
        // screen.
        column->addStretch(1);
    }
    QVBoxLayout *column;
    EventReminderItemRenderer *card;
    int taps = 0;

protected:
    // Qt passes a mouse event on to the parent when a child leaves it unaccepted. A count above
    // zero therefore means that the card let the tap through.
    void mouseReleaseEvent(QMouseEvent *) override { ++taps; }
};

// Builds a full row from the few values that tests vary. The type fills both type columns, and the
// start also serves as end and until date. The default context is an empty place id, which makes
// the card show the date; with a place id the card shows SelectedWeekDays instead, here "Location
// : Office".
QVariantMap eventRow(const QString &type, const QVariant &context = QString(),
    const QDateTime &start = QDateTime(QDate(2026, 3, 20), QTime(15, 5), kZone))
{
    return { { "UEventReminderID", "ER1" }, { "UNoteID", "N1" }, { "UContextID", context },
        { "EventReminderType", type }, { "EventReminderTitle", "Dentist" }, { "StartDate", start },
        { "EndDate", start }, { "UntilDate", start }, { "FrequencyID", 1 },
        { "SelectedWeekDays", "Office" }, { "isSynced", 0 }, { "AttachmentType", type } };
}

class EventReminderCardTest : public MainDbFixture
{
protected:
    // The base fixture comes first, then the model is emptied of pop-ups and its density
    // remembered, because tests overwrite it.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        saved = model.deviceRes;
    }
    void TearDown() override
    {
        // The stage goes first, so its screens and pop-ups are destroyed while the model and the
        // base fixture are still in place.
        stage.reset();
        model.clearPopups();
        model.deviceRes = saved;
        // Some tests install a provider that captures this fixture. It has to be dropped before
        // the fixture dies, or a later density query would call into a destroyed object.
        DateUtils::setDensityClassProvider(nullptr);
        MainDbFixture::TearDown();
    }

    // Replaces the stage and returns the screen now active on it. The pointer holds until the next
    // show() or the end of the test.
    CardScreen *show(const QString &screenName, const QString &profile = "phone-high",
        Qt::Orientation orientation = Qt::Vertical)
    {
        // Without this reset the new stage would be built while the old one still exists, since
        // the assignment below destroys the old one only afterwards.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        stage->setOrientation(orientation);
        // The binding is made before any screen is pushed, so pop-ups opened from the card reach
        // both the stage's list and the model's stack.
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([screenName] { return new CardScreen(screenName); });
        stage->show();
        // The cast relies on the screen just pushed being the active one; the factory above builds
        // nothing but a CardScreen.
        return static_cast<CardScreen *>(stage->screens()->activeScreen());
    }

    // This is the stage's own list. Tests compare it with the model's stack, as the two are
    // separate records of what is open.
    QList<Popup *> openPopups() const { return stage->popups()->popups(); }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    QString saved;
};

TEST_F(EventReminderCardTest, KindSquareAndPicture)
{
    CardScreen *screen = show("ShowAllView");
    // Only "Reminder" has its own colour and picture. "Appointment" and a row without a type fall
    // back to those of an event.
    const QList<std::tuple<QString, quint32, QString>> cases {
        { "Reminder", 0xFA7381, "Card_Reminder" },
        { "Event", 0x6FAC62, "Card_Event" },
        { "Appointment", 0x6FAC62, "Card_Event" },
        { "", 0x6FAC62, "Card_Event" },
    };
    for (const auto &[type, color, key] : cases) {
        // One card takes the rows in turn, so a colour or picture left over from the row before
        // would show up as a failure.
        screen->card->setData(ItemRow(eventRow(type)).toVariant());
        EXPECT_EQ(screen->card->kindColor(), QColor::fromRgb(color)) << qPrintable(type);
        EXPECT_EQ(screen->card->iconKey(), key) << qPrintable(type);
        EXPECT_EQ(screen->card->kindPicture(), CardIconModel::getInstance().getIcon(key));
    }
    // What is painted: the square's colour left of the text.
    screen->card->setData(ItemRow(eventRow("Reminder")).toVariant());
    // The layout has to run before the grab, or the square may not yet be where the sample below
    // looks for it.
    QCoreApplication::processEvents();
    const QImage shot = screen->card->grab().toImage();
    const int side = screen->card->squareSide();
    // The sample lies 15 pixels from the left and 3 below the top edge of the vertically centred
    // square, away from the picture in its middle. With a height of 80 and a side of 40 that is y
    // = 40 - 20 + 3 = 23. The mask removes the alpha byte, since rgb() returns 0xFFFA7381 for this
    // colour.
    EXPECT_EQ(QColor(shot.pixel(2 + 10 + 3, shot.height() / 2 - side / 2 + 3)).rgb() & 0xFFFFFF,
        0xFA7381u);
}

TEST_F(EventReminderCardTest, DateLineOrPlace)
{
    // The wording depends on today's date, so the clock stands still at 10:00 on 12 March 2026
    // while this object lives.
    ScopedClock clock(QDateTime(QDate(2026, 3, 12), QTime(10, 0), kZone), "Europe/Berlin");
    // The density is read at each query, not once here, so setting model.deviceRes inside the loop
    // is enough to switch cases.
    DateUtils::setDensityClassProvider([this] { return model.deviceRes; });
    const QDateTime todayLate(QDate(2026, 3, 12), QTime(15, 5), kZone);
    struct Case
    {
        const char *what;
        QVariant context;
        QDateTime start;
        QString density;
        QString line;
    };
    // Today gives the time alone, another day this year adds the date, and another year adds the
    // year too. LOW drops the weekday: "Fri Mar 20" becomes "Mar 20". Hours follow the 12-hour
    // clock, so 0:10 reads 12:10 am and 12:00 reads 12:00 pm. A place id wins over any start, and
    // an invalid date gives an empty line.
    const QList<Case> cases {
        { "empty place id: the date", QString(""), todayLate, "HIGH", "at 3:05 pm" },
        { "null place id: the date", QVariant(), todayLate, "HIGH", "at 3:05 pm" },
        { "place id: the place, even with a start", "L1", todayLate, "HIGH", "Location : Office" },
        { "today after midnight", QString(""), QDateTime(QDate(2026, 3, 12), QTime(0, 10), kZone),
            "HIGH", "at 12:10 am" },
        { "noon", QString(""), QDateTime(QDate(2026, 3, 12), QTime(12, 0), kZone), "HIGH",
            "at 12:00 pm" },
        { "this year", QString(""), QDateTime(QDate(2026, 3, 20), QTime(15, 5), kZone), "HIGH",
            "Fri Mar 20 at 3:05 pm" },
        { "this year, low density", QString(""), QDateTime(QDate(2026, 3, 20), QTime(15, 5), kZone),
            "LOW", "Mar 20 at 3:05 pm" },
        { "another year", QString(""), QDateTime(QDate(2100, 3, 5), QTime(15, 5), kZone), "HIGH",
            "Fri Mar 5 2100 at 3:05 pm" },
        { "no date", QString(""), QDateTime(), "HIGH", "" },
    };
    for (const Case &c : cases) {
        model.deviceRes = c.density;
        EXPECT_EQ(
            EventReminderItemRenderer::dateLineOf(eventRow("Event", c.context, c.start)), c.line)
            << c.what;
    }
}

TEST_F(EventReminderCardTest, FormFollowsTheActiveScreen)
{
    // Only "Homescreen" gives the flat home form; the other names give the bordered card.
    const QList<std::pair<QString, bool>> cases { { "Homescreen", true },
        { "CreateNoteView", false }, { "ShowAllView", false }, { "SearchView", false } };
    for (const auto &[name, home] : cases) {
        CardScreen *screen = show(name);
        screen->card->setData(ItemRow(eventRow("Event")).toVariant());
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->card->isHomeForm(), home) << qPrintable(name);
        const QImage shot = screen->card->grab().toImage();
        // Two pixels tell the forms apart. The outermost one is plain fill on a home card but
        // border on the others, while the one four pixels further in is already the white-like
        // fill of a bordered card.
        const QRgb corner = shot.pixel(shot.width() - 1, shot.height() - 1) & 0xFFFFFF;
        const QRgb inside = shot.pixel(shot.width() - 5, shot.height() - 5) & 0xFFFFFF;
        if (home) {
            EXPECT_EQ(corner, 0xEDEDEEu) << qPrintable(name);
        } else {
            EXPECT_EQ(inside, 0xFEFEFEu) << qPrintable(name);
            EXPECT_NE(corner, 0xFEFEFEu) << qPrintable(name) << ": no border";
        }
    }
}

TEST_F(EventReminderCardTest, TitleAndDateLineStayInsideTheCard)
{
    // A home card in a list narrower than the stage (the home screen's
    // column, the voice search pop-up), and a title that fits on one line
    // of a wide card.
    struct Case
    {
        QString screen;
        QString profile;
        // Taken from both sides of the column: 100 makes the list 200 pixels narrower than the
        // stage.
        int sideMargin;
        QString title;
    };
    const QList<Case> cases {
        { "Homescreen", "phone-high", 100, "Dentist" },
        { "Homescreen", "phone-low", 60, "Dentist" },
        { "CreateNoteView", "phone-very-high", 0, "Quarterly planning with the design team" },
        { "CreateNoteView", "phone-high", 0, "Quarterly planning with the team" },
    };
    for (const Case &c : cases) {
        CardScreen *screen = show(c.screen, c.profile);
        screen->column->setContentsMargins(c.sideMargin, 0, c.sideMargin, 0);
        QVariantMap row = eventRow("Event");
        row["EventReminderTitle"] = c.title;
        screen->card->setData(ItemRow(row).toVariant());
        QCoreApplication::processEvents();
        const QString label = c.screen + " " + c.profile;
        const QRect inside = screen->card->rect();
        // A label's geometry is in its parent's coordinates, so it can be compared with the card's
        // own rect() when the card is that parent.
        EXPECT_TRUE(inside.contains(screen->card->titleLabel()->geometry())) << qPrintable(label);
        EXPECT_TRUE(inside.contains(screen->card->dateLabel()->geometry())) << qPrintable(label);
        // Two lines need at least two line spacings. With a spacing of 20, a label 39 high still
        // counts as one line and 40 does not.
        EXPECT_LT(screen->card->titleLabel()->height(),
            2 * screen->card->titleLabel()->fontMetrics().lineSpacing())
            << qPrintable(label) << ": one line";
        // Warnings are tolerated here, unlike in the narrow card test, where any reported problem
        // fails.
        for (const LayoutCheck::Problem &problem : LayoutCheck::check(screen))
            EXPECT_TRUE(problem.isWarning()) << qPrintable(label + ": " + problem.toString());
    }
}

TEST_F(EventReminderCardTest, LongTitleWrapsWhole)
{
    CardScreen *screen = show("ShowAllView");
    QVariantMap row = eventRow("Event");
    // Twenty repeats of 26 characters, less the trailing space, give 519 characters, far more than
    // one line holds. The label must keep them all, with nothing elided, and grow in height
    // instead.
    const QString title = QString("lunch with the whole team ").repeated(20).trimmed();
    row["EventReminderTitle"] = title;
    screen->card->setData(ItemRow(row).toVariant());
    EXPECT_EQ(screen->card->titleLabel()->text(), title);
    EXPECT_TRUE(screen->card->titleLabel()->wordWrap());
    EXPECT_GT(
        screen->card->heightForWidth(400), 4 * screen->card->titleLabel()->fontMetrics().height());
}

TEST_F(EventReminderCardTest, ANarrowCardShowsItsWholeDateOrPlaceBelowTheTitle)
{
    ScopedClock clock(QDateTime(QDate(2026, 3, 12), QTime(10, 0), kZone), "Europe/Berlin");
    DateUtils::setDensityClassProvider([this] { return model.deviceRes; });
    // A date in the year before the fixed clock makes the longest form, with the year in it, so
    // the line has to wrap on a narrow card.
    const QDateTime lastYear(QDate(2025, 6, 2), QTime(9, 30), kZone);
    // Asking the strip itself for its height keeps the test in step with the real cards, which are
    // twice as wide as they are high.
    const int lowStrip = NoteScrollRenderer::stripHeightFor(
        QStringLiteral("LOW"), NoteScrollRenderer::Kind::EventsReminders);
    struct Case
    {
        const char *what;
        QString profile;
        QVariant place;
        QString line;
        // 0: as high as the card asks for its width (a date-grouped strip).
        QSize size;
    };
    const QList<Case> cases {
        { "a month strip's card at LOW", "phone-low", QString(), "Jun 2 2025 at 9:30 am",
            { 2 * lowStrip, lowStrip } },
        { "a place at LOW", "phone-low", "L1", "Location : Office @ 12 Main Street, Springfield",
            { 2 * lowStrip, lowStrip } },
        { "a date-grouped card at VERY_VERY_HIGH", "phone-very-very-high", QString(),
            "Mon Jun 2 2025 at 9:30 am", { 400, 0 } },
    };
    for (const Case &c : cases) {
        CardScreen *screen = show("ShowAllView", c.profile);
        EventReminderItemRenderer *card = screen->card;
        QVariantMap row = eventRow("Event", c.place, lastYear);
        row["EventReminderTitle"] = "Team lunch 1";
        row["SelectedWeekDays"] = "Office @ 12 Main Street, Springfield";
        // The strip lays its cards out before their rows arrive.
        if (c.size.height() > 0)
            card->setFixedSize(c.size);
        // The empty card is laid out at its final size first, so setData() has to bring about a
        // second layout by itself.
        QCoreApplication::processEvents();
        card->setData(ItemRow(row).toVariant());
        // The height can be asked for only now, because it depends on the title and date that
        // setData() has just filled in.
        if (c.size.height() == 0)
            card->setFixedSize(c.size.width(), card->heightForWidth(c.size.width()));
        QCoreApplication::processEvents();

        const QLabel *date = card->dateLabel();
        const QLabel *title = card->titleLabel();
        // The measurements below mean something only for the expected text, so the test stops here
        // if it differs.
        ASSERT_EQ(date->text(), c.line) << c.what;
        // Wraps the text at the label's real width in a box of practically endless height, which
        // yields the space the whole line needs. A single word too wide fails the width check, and
        // a cut last line fails the height check.
        const QRect need = date->fontMetrics().boundingRect(
            QRect(0, 0, date->width(), 1 << 20), Qt::TextWordWrap, date->text());
        EXPECT_LE(need.width(), date->width()) << c.what;
        EXPECT_LE(need.height(), date->height()) << c.what;
        EXPECT_TRUE(card->rect().contains(date->geometry())) << c.what;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A title at y 10
        // with height 20 ends at 29, and the date must start at 30.
        EXPECT_EQ(date->y(), title->geometry().bottom() + 1) << c.what << ": right below";
        // The title gets exactly the height its wrapped text needs: less would cut it, more would
        // leave a gap above the date.
        EXPECT_EQ(title->height(), title->heightForWidth(title->width())) << c.what;
        for (const LayoutCheck::Problem &problem : LayoutCheck::check(card))
            ADD_FAILURE() << c.what << ": " << qPrintable(problem.toString());
    }
}

TEST_F(EventReminderCardTest, TapOpensThePopupOnTheSameRowAndStops)
{
    for (const QString name : { "Homescreen", "ShowAllView", "CreateNoteView" }) {
        CardScreen *screen = show(name);
        const ItemRow row(eventRow("Reminder"));
        screen->card->setData(row.toVariant());
        QCoreApplication::processEvents();
        QTest::mouseClick(screen->card, Qt::LeftButton);
        QCoreApplication::processEvents();
        // The card has to accept the release itself, or the tap would also act on the screen
        // behind it.
        EXPECT_EQ(screen->taps, 0) << qPrintable(name);
        ASSERT_EQ(openPopups().size(), 1) << qPrintable(name);
        auto *popup = qobject_cast<EventReminderPopup *>(openPopups().first());
        ASSERT_TRUE(popup) << qPrintable(name);
        EXPECT_EQ(popup->owner(), screen->card);
        // Both the pop-up and the control inside it must hold the record given to the card, so the
        // check is on the record and not on equal column values.
        EXPECT_TRUE(ItemRow::of(popup->dataObj).sameRecord(row)) << qPrintable(name);
        EXPECT_TRUE(popup->control()->row().sameRecord(row)) << qPrintable(name);
        EXPECT_EQ(popup->labHead()->text(), "Reminder Details");
        EXPECT_EQ(popup->control()->kind(), "REMINDER");
        // isVisibleTo() asks whether the label would show when the pop-up does, so the result does
        // not depend on the pop-up being on screen. The note label is hidden only on the note
        // screen.
        EXPECT_EQ(popup->labNote()->isVisibleTo(popup), name != "CreateNoteView")
            << qPrintable(name);
        EXPECT_EQ(model.topPopup(), popup);
    }
}

TEST_F(EventReminderCardTest, PopupWidthAndClosing)
{
    // The expected widths fit 95 percent of the stage with a lower limit of 440. A stage of 480
    // gives 456 and one of 1080 gives 1026, while 400 would give 380 and is raised to 440, wider
    // than the stage itself.
    const QList<std::pair<int, int>> widths { { 400, 440 }, { 463, 440 }, { 480, 456 },
        { 1080, 1026 } };
    for (const auto &[stageWidth, width] : widths)
        EXPECT_EQ(EventReminderPopup::widthFor(stageWidth), width) << stageWidth;

    for (Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
        CardScreen *screen = show("ShowAllView", "phone-high", o);
        auto *popup = new EventReminderPopup;
        // The row is set before open(), as the heading and the control are filled from it.
        popup->dataObj = ItemRow(eventRow("Event")).toVariant();
        popup->open(screen, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->width(), EventReminderPopup::widthFor(stage->width()));
        EXPECT_EQ(popup->labHead()->text(), "Event Details");
        EXPECT_EQ(popup->geometry().center().x(), stage->rect().center().x()) << o;
        // The height follows the content: the buttons lie inside the pop-up.
        const QRect buttons(popup->control()->btnCancel->mapTo(popup, QPoint()),
            popup->control()->btnCancel->size());
        // The button sits inside the control, so its origin was mapped to the pop-up's coordinates
        // before this comparison.
        EXPECT_TRUE(popup->rect().contains(buttons)) << o;
        // The control's "closePopup" closes it and takes it off the stack.
        model.dispatchEvent(QString(AppModelEvent::CLOSE_POPUP));
        QCoreApplication::processEvents();
        // Closing has to clear both records, the stage's list and the model's stack; an entry left
        // in one would block or misdirect later pop-ups.
        EXPECT_TRUE(openPopups().isEmpty());
        EXPECT_FALSE(model.hasPopups());
    }

    // A tap outside closes only the top pop-up: a picker over it first.
    CardScreen *screen = show("ShowAllView");
    auto *popup = new EventReminderPopup;
    popup->dataObj = ItemRow(eventRow("Event")).toVariant();
    popup->open(screen, true);
    auto *picker = new EventReminderPopup;
    picker->dataObj = ItemRow(eventRow("Reminder")).toVariant();
    // Opened on the first pop-up instead of the screen, as a picker would be, so two are now
    // stacked.
    picker->open(popup, true);
    QCoreApplication::processEvents();
    stage->popups()->outsideTap();
    QCoreApplication::processEvents();
    // The list must hold exactly one entry before first() is read; the survivor is the lower
    // pop-up, and a second tap removes that one.
    ASSERT_EQ(openPopups().size(), 1);
    EXPECT_EQ(openPopups().first(), popup);
    stage->popups()->outsideTap();
    QCoreApplication::processEvents();
    EXPECT_TRUE(openPopups().isEmpty());
}

} // namespace
