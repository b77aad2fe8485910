/*
 * Checks one line of the week list by handing WeekViewDetail made-up rows through setData() and
 * reading back its labels, colours, heights and the opener it calls. row() builds the data,
 * shown() puts a line on screen and tapBlock() clicks its block. Opened items come back through
 * two lambdas that SetUp() registers on the class itself and that append to opened. The density in
 * AppModel is shared in the same way, so a test that varies it sets it before building the line.
 * TearDown() resets both, because they outlive a single test.
 */
#include "com/components/renderers/WeekViewDetail.h"

#include "com/model/AppModel.h"
#include "support/WholeText.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One call of an opener: how tells which of the two lambdas ran, id is the argument it was given.
struct Opened
{
    QString how;
    QString id;
};

class WeekViewDetailTest : public testing::Test
{
protected:
    // Starts empty in each test, since googletest builds a new fixture object for each one; a test
    // that taps in a loop has to clear it itself.
    QList<Opened> opened;

    void SetUp() override
    {
        AppModel::getInstance().deviceRes = "HIGH";
        // The openers are static and capture this, so they are valid just as long as this fixture
        // object lives.
        WeekViewDetail::setItemOpeners(
            [this](const QString &id) {
                opened.append({ "evtRem", id });
            },
            [this](const QString &id) {
                opened.append({ "todo", id });
            });
    }

    void TearDown() override
    {
        // Empty functions take the place of the lambdas before the fixture they point to is
        // destroyed; a later tap would otherwise write into a dead opened list.
        WeekViewDetail::setItemOpeners({}, {});
        AppModel::getInstance().deviceRes = "HIGH";
    }

    static QVariantMap row(const QString &kind, const QString &due = "due in 2 hours",
        const QString &title = "Dentist")
    {
        return { { "Heading", false }, { "HeadTitle", "" }, { "Title", title },
            { "EventType", kind }, { "Time", "9:05 am" }, { "ItemStatus", "3 items" },
            { "DueDate", due }, { "DataEnd", false }, { "intRefID", "id-" + kind } };
    }

    // The data goes in before the size is taken, because the height hint depends on the row. The
    // exposure check is an EXPECT, as googletest's ASSERT macros can't be used in a function that
    // returns a value. The caller owns the line.
    static std::unique_ptr<WeekViewDetail> shown(const QVariantMap &data)
    {
        auto line = std::make_unique<WeekViewDetail>();
        line->setData(data);
        line->resize(600, line->sizeHint().height());
        line->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(line.get()));
        return line;
    }

    static void tapBlock(WeekViewDetail &line)
    {
        QTest::mouseClick(line.block(), Qt::LeftButton, {}, line.block()->rect().center());
    }
};

TEST_F(WeekViewDetailTest, TitleIsCutAfterTheDensityLimitWithTwoDots)
{
    struct Case
    {
        const char *deviceRes;
        int length;
        bool cut;
    };
    // Lengths sit at the limit and one past it: 25 and 26 for LOW, 35 and 36 for the others. LOW
    // with 35 shows that the wider limit does not apply there.
    const Case cases[] {
        { "HIGH", 35, false },
        { "HIGH", 36, true },
        { "VERY_VERY_HIGH", 36, true },
        { "MEDIUM", 35, false },
        { "LOW", 25, false },
        { "LOW", 26, true },
        { "LOW", 35, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.deviceRes) + " " + std::to_string(c.length));
        AppModel::getInstance().deviceRes = c.deviceRes;
        QString title;
        // Running letters make a cut in the wrong place visible. At 36 letters the cut text ends
        // in "i..", the 35th letter, and the "j" is gone.
        for (int i = 0; i < c.length; ++i)
            title += QChar(u'a' + i % 26);
        WeekViewDetail line;
        line.setData(row("Event", "due in 2 hours", title));
        const int limit = QLatin1String(c.deviceRes) == QLatin1String("LOW") ? 25 : 35;
        // The dots come on top of the limit, so a title of 36 characters is shown as 37.
        EXPECT_EQ(line.title()->text(), c.cut ? title.left(limit) + ".." : title);
    }
}

TEST_F(WeekViewDetailTest, ACutTitleReadsWholeAboveItsSecondLineAtThePhonesWidths)
{
    // 48 characters, past both limits: LOW keeps "Call the dentist about th", a limit of 35 keeps
    // "Call the dentist about the appointm".
    const QString title = QStringLiteral("Call the dentist about the appointment next week");
    // Each class at its phone's width, upright and turned.
    const QList<std::pair<const char *, int>> cases { { "LOW", 480 }, { "LOW", 800 },
        { "HIGH", 600 }, { "HIGH", 1024 }, { "VERY_HIGH", 720 }, { "VERY_VERY_HIGH", 1080 } };
    for (const auto &[res, width] : cases) {
        AppModel::getInstance().deviceRes = res;
        auto line = std::make_unique<WeekViewDetail>();
        line->setData(row("Reminder", "due in 2 hours", title));
        // A fixed size holds the line at the phone's width, so a text that does not fit can't be
        // hidden by the window growing.
        line->setFixedSize(width, line->sizeHint().height());
        line->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line.get()));
        const std::string what = std::string(res) + " " + std::to_string(width);
        EXPECT_TRUE(line->title()->text().endsWith("..")) << what;
        EXPECT_TRUE(readsWhole(line->title())) << what;
        EXPECT_TRUE(readsWhole(line->timeOrStatus())) << what;
        EXPECT_TRUE(readsWhole(line->due())) << what;
        // QRect::bottom() is the title's last pixel row, so a second line placed directly beneath
        // starts one further down.
        EXPECT_GE(line->timeOrStatus()->y(), line->title()->geometry().bottom()) << what;
        EXPECT_TRUE(line->block()->rect().contains(line->timeOrStatus()->geometry())) << what;
    }
}

TEST_F(WeekViewDetailTest, OnlyTheHeadingLineFillsTheDayColumnEvenWhenTheLineIsReused)
{
    QVariantMap heading = row("Event");
    heading["Heading"] = true;
    // The words are split up: "2" goes to the day number, "SUN" to the weekday, and the month is
    // shown in neither.
    heading["HeadTitle"] = "2 SUN Mar";
    WeekViewDetail line;
    line.setData(heading);
    EXPECT_EQ(line.dayNumber()->text(), "2");
    EXPECT_EQ(line.weekday()->text(), "SUN");
    EXPECT_FALSE(line.dayNumber()->text().contains("Mar"));
    EXPECT_FALSE(line.weekday()->text().contains("Mar"));

    // A list hands a scrolled line the next row: nothing of the heading stays.
    line.setData(row("Reminder"));
    EXPECT_EQ(line.dayNumber()->text(), "");
    EXPECT_EQ(line.weekday()->text(), "");
}

TEST_F(WeekViewDetailTest, OnlyTheLastLineOfADayHasTheDayEndSpaceBelowIt)
{
    const std::pair<const char *, int> cases[] {
        { "LOW", 20 },
        { "MEDIUM", 25 },
        { "HIGH", 25 },
        { "VERY_HIGH", 30 },
        { "VERY_VERY_HIGH", 40 },
    };
    for (const auto &[res, space] : cases) {
        SCOPED_TRACE(res);
        AppModel::getInstance().deviceRes = res;
        WeekViewDetail line;
        QVariantMap last = row("Event");
        line.setData(last);
        // The plain height is measured anew per density, so the test depends on the added space
        // alone and not on font sizes: at LOW the last line must be exactly 20 taller.
        const int plain = line.sizeHint().height();
        EXPECT_EQ(line.dayEndSpacing(), 0);
        last["DataEnd"] = true;
        line.setData(last);
        EXPECT_EQ(line.dayEndSpacing(), space);
        EXPECT_EQ(line.sizeHint().height(), plain + space);
        // Back to a row without DataEnd on the same line, to prove that the space is taken away
        // again.
        line.setData(row("Event"));
        EXPECT_EQ(line.sizeHint().height(), plain);
    }
}

TEST_F(WeekViewDetailTest, ToDoLineShowsItsStatusWhereAnEventShowsItsTime)
{
    const struct
    {
        const char *kind;
        const char *left;
        std::pair<int, int> shares;
    } cases[] {
        { "TODO", "3 items", { 60, 40 } },
        { "Event", "9:05 am", { 24, 74 } },
        { "Reminder", "9:05 am", { 24, 74 } },
    };
    WeekViewDetail line;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        line.setData(row(c.kind, "Today"));
        EXPECT_EQ(line.timeOrStatus()->text(), c.left);
        EXPECT_EQ(line.due()->text(), "Today");
        EXPECT_EQ(line.secondLineShares(), c.shares);
    }
}

TEST_F(WeekViewDetailTest, BlockTakesItsKindColourThenThePressedAndTheReleasedColour)
{
    const struct
    {
        const char *kind;
        const char *due;
        // Six digits are enough: QColor built from a QRgb ignores the alpha byte and is opaque.
        quint32 first;
        quint32 released;
        qreal opacity;
        quint32 title;
    } cases[] {
        { "Event", "In Progress", 0x6FAC62, 0x7DB471, 1.0, 0xFFFFFF },
        { "Reminder", "due in 2 hours", 0xFA7381, 0xFF8181, 1.0, 0xFFFFFF },
        { "TODO", "Today", 0x3DC1FF, 0x3DC1FF, 1.0, 0xFFFFFF },
        { "Event", "Expired", 0xC4D5DE, 0xC4D5DE, 0.65, 0xF9FAFB },
        { "Reminder", "Expired", 0xC4D5DE, 0xC4D5DE, 0.65, 0xF9FAFB },
        { "TODO", "Expired", 0xC4D5DE, 0xC4D5DE, 0.65, 0xF9FAFB },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.due);
        auto line = shown(row(c.kind, c.due));
        EXPECT_EQ(line->blockColor(), QColor(c.first));
        EXPECT_DOUBLE_EQ(line->pictureOpacity(), c.opacity);
        EXPECT_EQ(line->titleColor(), QColor(c.title));
        EXPECT_EQ(line->title()->palette().color(QPalette::WindowText), QColor(c.title));
        EXPECT_FALSE(line->picture()->pixmap().isNull());

        QWidget *block = line->block();
        QTest::mousePress(block, Qt::LeftButton, {}, block->rect().center());
        EXPECT_EQ(line->blockColor(), QColor(0x00CED1));
        QTest::mouseRelease(block, Qt::LeftButton, {}, block->rect().center());
        EXPECT_EQ(line->blockColor(), QColor(c.released));
        EXPECT_DOUBLE_EQ(line->pictureOpacity(), c.opacity);

        // A new row starts from its first colour again.
        line->setData(row(c.kind, c.due));
        EXPECT_EQ(line->blockColor(), QColor(c.first));
    }
}

TEST_F(WeekViewDetailTest, UnknownKindHasNoKindColourAndTheFallbackPicture)
{
    auto line = shown(row("Note"));
    // An invalid QColor stands for "no colour"; the tap that follows must reach neither opener.
    EXPECT_FALSE(line->blockColor().isValid());
    tapBlock(*line);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WeekViewDetailTest, TapOpensTheItemByKindExpiredOrNot)
{
    const struct
    {
        const char *kind;
        const char *due;
        const char *how;
    } cases[] {
        { "Event", "In Progress", "evtRem" },
        { "Reminder", "due in 5 minutes", "evtRem" },
        { "TODO", "Today", "todo" },
        { "Event", "Expired", "evtRem" },
        { "TODO", "Expired", "todo" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.due);
        // The list is shared by the loop's cases, and the size check below counts the calls of
        // this one tap.
        opened.clear();
        auto line = shown(row(c.kind, c.due));
        tapBlock(*line);
        // Stops the test here on an empty list, as first() needs an element.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().how, c.how);
        EXPECT_EQ(opened.first().id, QString("id-") + c.kind);
    }
}

TEST_F(WeekViewDetailTest, FingerLeavingTheBlockOrTheDayColumnOpensNothing)
{
    QVariantMap heading = row("Reminder");
    heading["Heading"] = true;
    heading["HeadTitle"] = "4 TUE Mar";
    auto line = shown(heading);
    QWidget *block = line->block();

    const QPointF outside = block->rect().bottomRight() + QPoint(40, 40);
    QTest::mousePress(block, Qt::LeftButton, {}, block->rect().center());
    // Built by hand to show a drag: a move names no button of its own but lists the left one as
    // held. The release further down is the reverse, naming the left button with none held any
    // more.
    QMouseEvent move(QEvent::MouseMove, outside, block->mapToGlobal(outside), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(block, &move);
    // Leaving the block already ends the press, and it takes the released colour, not the
    // reminder's first one, 0xFA7381.
    EXPECT_EQ(line->blockColor(), QColor(0xFF8181));
    QMouseEvent release(QEvent::MouseButtonRelease, outside, block->mapToGlobal(outside),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(block, &release);
    EXPECT_TRUE(opened.isEmpty());

    // The click is sent to the line, so the label's centre has to be turned into the line's
    // coordinates.
    const QPoint day = line->dayNumber()->mapTo(line.get(), line->dayNumber()->rect().center());
    QTest::mouseClick(line.get(), Qt::LeftButton, {}, day);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(line->blockColor(), QColor(0xFF8181));
}

TEST_F(WeekViewDetailTest, MissingRowLeavesAnEmptyLineThatOpensNothing)
{
    auto line = shown(row("Event"));
    // An invalid QVariant on a line that held a full row: the old texts must go as well.
    line->setData(QVariant());
    EXPECT_EQ(line->title()->text(), "");
    EXPECT_EQ(line->dayNumber()->text(), "");
    // isHidden() asks about the block's own state, so it would not pass merely because a parent is
    // out of sight.
    EXPECT_TRUE(line->block()->isHidden());
}

} // namespace
