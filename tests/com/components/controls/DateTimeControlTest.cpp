#include "com/components/controls/DateTimeControl.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/icon/CardIconModel.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

namespace {

const QByteArray Zone = "Pacific/Auckland";

// The month counts from 1 here, as in QDate, while setValue() counts from 0: September is 9 here
// and 8 there.
QDateTime midnight(int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(QTimeZone(Zone));
}

// Rows made in a zone far from UTC, so a date taken at the wrong midnight
// shows.
class DateTimeControlTest : public testing::Test
{
protected:
    // AppModel outlives the test, so a density class left behind would reach the tests that run
    // after it.
    void TearDown() override { model.deviceRes = savedRes; }

    // QImage comparison also looks at the pixel format, so both sides are brought to ARGB32 before
    // they are compared.
    QImage shownPicture(const DateTimeControl &row) const
    {
        return row.picture()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    ScopedClock clock { QDateTime(QDate(2014, 6, 1), QTime(12, 0), Qt::UTC), Zone };
    AppModel &model = AppModel::getInstance();
    // Initialised after model because members are set up in the order of their declaration; placed
    // above it, this would read an unbound reference.
    const QString savedRes = model.deviceRes;
};

TEST_F(DateTimeControlTest, ADateReadsDayShortMonthAndYear)
{
    struct Case
    {
        QDateTime date;
        const char *shown;
    };
    const Case cases[] {
        { midnight(2014, 9, 5), "5 - Sept - 2014" },
        { midnight(2014, 6, 1), "1 - June - 2014" },
        { midnight(2014, 7, 31), "31 - July - 2014" },
        { midnight(2015, 1, 9), "9 - Jan - 2015" },
        { midnight(2014, 12, 31), "31 - Dec - 2014" },
        // A moment late on 5 September in UTC is already the 6th here.
        { QDateTime(QDate(2014, 9, 5), QTime(23, 30), Qt::UTC), "6 - Sept - 2014" },
    };
    for (const Case &c : cases) {
        DateTimeControl row(QStringLiteral("DATE"), c.date);
        EXPECT_EQ(row.getTimeValue(), c.shown);
        EXPECT_EQ(row.textField()->text(), c.shown);
        // QDateTime compares instants, so this also holds for the row built from a UTC value.
        EXPECT_EQ(row.getDateValue(), c.date);
    }
}

TEST_F(DateTimeControlTest, SetValueKeepsTheCalendarDateAtLocalMidnightAndShowsIt)
{
    struct Case
    {
        int day;
        int month; // 0 = January
        int year;
        QDate kept;
        const char *shown;
    };
    // Days and months outside their range carry over. February 2014 has 28 days, so its 31st
    // becomes 3 March; month 12 becomes January of the next year; day 0 of March becomes 28
    // February.
    const Case cases[] {
        { 31, 1, 2014, { 2014, 3, 3 }, "3 - Mar - 2014" },
        { 29, 1, 2015, { 2015, 3, 1 }, "1 - Mar - 2015" },
        { 29, 1, 2016, { 2016, 2, 29 }, "29 - Feb - 2016" },
        { 5, 8, 2014, { 2014, 9, 5 }, "5 - Sept - 2014" },
        { 1, 12, 2014, { 2015, 1, 1 }, "1 - Jan - 2015" },
        { 0, 2, 2014, { 2014, 2, 28 }, "28 - Feb - 2014" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        DateTimeControl row(QStringLiteral("DATE"), midnight(2013, 5, 20));
        row.setValue(QStringLiteral("DATE"), c.day, c.month, c.year);
        EXPECT_EQ(row.getTimeValue(), c.shown);
        const QDateTime kept = row.getDateValue();
        EXPECT_EQ(kept, c.kept.startOfDay(QTimeZone(Zone)));
        EXPECT_EQ(kept.toTimeZone(QTimeZone(Zone)).time(), QTime(0, 0));
    }
    // Auckland's midnight is the previous day's noon or 11 o'clock in UTC.
    DateTimeControl row(QStringLiteral("DATE"), midnight(2013, 5, 20));
    row.setValue(QStringLiteral("DATE"), 31, 1, 2014);
    // New Zealand is 13 hours ahead in early March, so 00:00 on the 3rd is 11:00 UTC on the 2nd.
    EXPECT_EQ(row.getDateValue().toUTC(), QDateTime(QDate(2014, 3, 2), QTime(11, 0), Qt::UTC));
}

TEST_F(DateTimeControlTest, WhereTheClocksSkipMidnightTheDayStartsAtItsFirstHour)
{
    // Nested inside the fixture's clock and destroyed before it. Sao Paulo's clocks went from
    // 00:00 to 01:00 on 19 October 2014, so that day has no midnight.
    ScopedClock saoPaulo(QDateTime(QDate(2014, 10, 1), QTime(12, 0), Qt::UTC), "America/Sao_Paulo");
    DateTimeControl row(QStringLiteral("DATE"), QDateTime());
    row.setValue(QStringLiteral("DATE"), 19, 9, 2014);
    const QDateTime kept = row.getDateValue().toTimeZone(QTimeZone("America/Sao_Paulo"));
    EXPECT_EQ(kept.date(), QDate(2014, 10, 19));
    EXPECT_EQ(kept.time(), QTime(1, 0));
    EXPECT_EQ(row.getTimeValue(), "19 - Oct - 2014");
}

TEST_F(DateTimeControlTest, TimeTextsReplaceTheTextAndLeaveTheDate)
{
    const QDateTime built = midnight(2014, 9, 5);
    DateTimeControl time(QStringLiteral("TIME"), built, QStringLiteral("10:30 AM"));
    EXPECT_EQ(time.getTimeValue(), "10:30 AM");
    // The kind passed to setValue() decides what changes. For TIME the zeros for day, month and
    // year are ignored, and getDateValue() must still give the date the row was built with.
    time.setValue(QStringLiteral("TIME"), 0, 0, 0, QStringLiteral("11:45 PM"));
    EXPECT_EQ(time.getTimeValue(), "11:45 PM");
    EXPECT_EQ(time.getDateValue(), built);

    DateTimeControl date(QStringLiteral("DATE"), built);
    date.setValue(QStringLiteral("TIME"), 0, 0, 0, QStringLiteral("9:05 AM"));
    EXPECT_EQ(date.getTimeValue(), "9:05 AM");
    EXPECT_EQ(date.getDateValue(), built);

    // A date on a time row: text and date change.
    time.setValue(QStringLiteral("DATE"), 1, 0, 2015);
    EXPECT_EQ(time.getTimeValue(), "1 - Jan - 2015");
    EXPECT_EQ(time.getDateValue(), midnight(2015, 1, 1));

    DateTimeControl absent(QStringLiteral("TIME"), built);
    EXPECT_EQ(absent.getTimeValue(), "");
}

TEST_F(DateTimeControlTest, ThePictureIsTheKindsAndStaysWhateverIsSet)
{
    // The catalogue holds the pictures of the density class it was made for.
    for (const char *density : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        model.deviceRes = QString::fromLatin1(density);
        if (!CardIconModel::getInstance().getIcon("DATE").isNull())
            break;
    }
    const CardIconModel &icons = CardIconModel::getInstance();
    const QImage date = icons.getIcon("DATE").convertToFormat(QImage::Format_ARGB32);
    const QImage time = icons.getIcon("TIME").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(date.isNull());
    ASSERT_NE(date, time);

    DateTimeControl timeRow(
        QStringLiteral("TIME"), midnight(2014, 9, 5), QStringLiteral("1:00 PM"));
    EXPECT_EQ(shownPicture(timeRow), time);
    timeRow.setValue(QStringLiteral("DATE"), 5, 8, 2014);
    EXPECT_EQ(shownPicture(timeRow), time);

    DateTimeControl dateRow(QStringLiteral("DATE"), midnight(2014, 9, 5));
    EXPECT_EQ(shownPicture(dateRow), date);

    DateTimeControl other(QStringLiteral("PLACE"), midnight(2014, 9, 5), QStringLiteral("Home"));
    EXPECT_EQ(other.getTimeValue(), "Home");
    EXPECT_EQ(shownPicture(other), model.otherIcon().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(DateTimeControlTest, PaddingTextAndSeparatorFollowTheDensityClass)
{
    struct Case
    {
        const char *density;
        int leftAndGap;
        int textSize;
        int separator;
    };
    const Case cases[] {
        { "LOW", 8, 22, 2 },
        { "MEDIUM", 15, 24, 2 },
        { "HIGH", 15, 24, 2 },
        { "VERY_HIGH", 15, 24, 2 },
        { "VERY_VERY_HIGH", 15, 30, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        model.deviceRes = QString::fromLatin1(c.density);
        QWidget host;
        host.resize(400, 60);
        auto *row = new DateTimeControl(QStringLiteral("DATE"), midnight(2014, 9, 5), {}, &host);
        auto *fill = new QVBoxLayout(&host);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(row);
        host.show();
        // Layouts are otherwise often worked out later, through the event loop. The outer one goes
        // first, since the inner one needs the row's final size.
        fill->activate();
        row->layout()->activate();

        EXPECT_EQ(row->geometry(), host.rect());
        EXPECT_EQ(row->layout()->contentsMargins(), QMargins(c.leftAndGap, 5, 5, 5));
        EXPECT_EQ(row->layout()->spacing(), c.leftAndGap);
        EXPECT_EQ(row->textField()->font().pixelSize(), c.textSize);
        EXPECT_EQ(row->textField()->font().family(), "calibri");
        EXPECT_FALSE(row->textField()->font().bold());
        EXPECT_EQ(row->separator()->width(), c.separator);
        EXPECT_EQ(row->separator()->height(), 42);
        EXPECT_EQ(row->separator()->geometry().center().y(), row->rect().center().y());
        // Picture, separator and text from left to right; the text takes the
        // rest of the row.
        EXPECT_EQ(row->picture()->x(), c.leftAndGap);
        EXPECT_LT(row->picture()->geometry().right(), row->separator()->x());
        EXPECT_LT(row->separator()->geometry().right(), row->textField()->x());
        // QRect::right() is left + width - 1. At a width of 400 the text ends at 394, which leaves
        // the margin of 5 pixels.
        EXPECT_EQ(row->textField()->geometry().right(), row->width() - 1 - 5);
    }
}

// The separator follows the row's height and never holds it up: a row once
// given a tall host takes its content's height again as soon as the host
// gives it less, with the separator at its share.
TEST_F(DateTimeControlTest, TheSeparatorNeverHoldsItsRowUp)
{
    QWidget host;
    auto *row = new DateTimeControl(QStringLiteral("DATE"), midnight(2014, 9, 5), {}, &host);
    auto *fill = new QVBoxLayout(&host);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(row);
    host.resize(400, 60);
    host.show();
    fill->activate();
    const int natural = row->minimumSizeHint().height();
    ASSERT_LT(natural, 200);
    for (const int height : { 200, 40, 60 }) {
        SCOPED_TRACE(height);
        host.resize(400, height);
        QCoreApplication::processEvents();
        EXPECT_EQ(row->minimumSizeHint().height(), natural);
        EXPECT_EQ(row->height(), qMax(height, natural));
        EXPECT_EQ(
            row->separator()->height(), qMin(qRound(row->height() * 0.7), row->height() - 10));
        EXPECT_EQ(row->separator()->geometry().center().y(), row->rect().center().y());
    }
}

} // namespace
