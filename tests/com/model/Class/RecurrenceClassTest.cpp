#include "com/model/Class/RecurrenceClass.h"

#include "clock/Clock.h"
#include "com/model/Class/TagClass.h"
#include "com/model/Class/ToDoListItem.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

struct RepeatCase
{
    int position;
    int frequencyId;
    const char *name;
};

class RepeatOptions : public testing::TestWithParam<RepeatCase>
{
};

TEST_P(RepeatOptions, StoredAsPositionPlusOneAndHandedToAlarmsAsThePosition)
{
    const RepeatCase &c = GetParam();
    const RecurrenceClass recurrence;
    // An ASSERT, because the next lines index the table with positions up to 14 and must not run
    // on a shorter one.
    ASSERT_EQ(recurrence.arrFrequencyOptionsNew.size(), 15);
    EXPECT_EQ(recurrence.arrFrequencyOptionsNew[c.position].OptionName, c.name);
    EXPECT_FALSE(recurrence.arrFrequencyOptionsNew[c.position].Status);

    EXPECT_EQ(RecurrenceClass::positionOf(c.name), c.position);
    EXPECT_EQ(RecurrenceClass::frequencyIdOf(c.name), c.frequencyId);
    // For example "Weekly" is position 2 and id 3, and alarmFrequencyOf(3) gives 2 again. As ids
    // follow from positions, an option inserted in the middle would shift the ids of those behind
    // it.
    EXPECT_EQ(RecurrenceClass::frequencyIdOfPosition(c.position), c.frequencyId);
    EXPECT_EQ(RecurrenceClass::alarmFrequencyOf(c.frequencyId), c.position);
    EXPECT_EQ(RecurrenceClass::nameOfFrequencyId(c.frequencyId), c.name);
}

INSTANTIATE_TEST_SUITE_P(All, RepeatOptions,
    testing::Values(RepeatCase { 0, 1, "One-time event" }, RepeatCase { 1, 2, "Daily" },
        RepeatCase { 2, 3, "Weekly" }, RepeatCase { 3, 4, "Monthly" },
        RepeatCase { 4, 5, "Yearly" }, RepeatCase { 5, 6, "Every < x > Days" },
        RepeatCase { 6, 7, "Every < x > Weeks" }, RepeatCase { 7, 8, "Every < x > Months" },
        RepeatCase { 8, 9, "Every < x > Years" }, RepeatCase { 9, 10, "Every < x > DayOfWeek" },
        RepeatCase { 10, 11, "Alternate Day" }, RepeatCase { 11, 12, "Alternate Week" },
        RepeatCase { 12, 13, "Alternate Month" }, RepeatCase { 13, 14, "Alternate Year" },
        RepeatCase { 14, 15, "Alternate DayOfWeek" }),
    [](const auto &row) { return "Position" + std::to_string(row.param.position); });

TEST(RecurrenceClass, NamesMatchOnlyAsWrittenAndUnknownNumbersHaveNoName)
{
    // Names must match to the letter: the option has blanks inside "< x >", and "Daily" has a
    // capital. The 0 for no match cannot be mistaken for an id, since ids start at 1.
    EXPECT_EQ(RecurrenceClass::frequencyIdOf("Every <x> Days"), 0);
    EXPECT_EQ(RecurrenceClass::frequencyIdOf("daily"), 0);
    EXPECT_EQ(RecurrenceClass::frequencyIdOf(""), 0);
    EXPECT_EQ(RecurrenceClass::nameOfFrequencyId(0), QString());
    // Ids run from 1 to 15, so 0 and 16 are the nearest values outside on either side.
    EXPECT_EQ(RecurrenceClass::nameOfFrequencyId(16), QString());
}

TEST(RecurrenceClass, ReminderAndWeekdayTablesAsOffered)
{
    const RecurrenceClass r;
    QStringList remindAt;
    for (const auto &o : r.arrRemindAt) {
        remindAt << o.OptionName;
        EXPECT_FALSE(o.Status);
    }
    EXPECT_EQ(remindAt,
        (QStringList { "None", "On-Time", "5 Min before", "10 Min before", "15 Min before",
            "30 Min before", "1 Hr before", "2 Hrs before" }));
    // Two entries longer than arrRemindAt and worded without "before", so apart from "None" and
    // "On-Time" a name from one table is not found in the other.
    EXPECT_EQ(r.arrReminderType,
        (QStringList { "None", "On-Time", "5 Min", "10 Min", "15 Min", "30 Min", "1 Hr", "2 Hrs",
            "1 Day", "2 Days" }));
    QStringList days;
    for (const auto &d : r.arrDays) {
        days << d.OptionName;
        EXPECT_FALSE(d.Status);
        EXPECT_TRUE(d.Message.isEmpty());
    }
    // Sunday has index 0. QDate::dayOfWeek() numbers Monday 1 to Sunday 7, so its result fits as
    // an index except on Sundays.
    EXPECT_EQ(days,
        (QStringList {
            "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" }));
}

TEST(RecurrenceClass, EachInstanceMarksItsOwnCopies)
{
    RecurrenceClass repeatPopup;
    // Marks Monthly, Monday and an extra reminder in one object. If the tables were shared between
    // instances, these marks would show up in editor.
    repeatPopup.arrFrequencyOptionsNew[3].Status = true;
    repeatPopup.arrDays[1].Status = true;
    repeatPopup.arrReminderType.append("3 Days");

    const RecurrenceClass editor;
    EXPECT_FALSE(editor.arrFrequencyOptionsNew[3].Status);
    EXPECT_FALSE(editor.arrDays[1].Status);
    EXPECT_EQ(editor.arrReminderType.size(), 10);
}

struct UntilCase
{
    const char *name;
    const char *repeat;
    QDateTime date;
};

class UntilDate : public testing::TestWithParam<UntilCase>
{
};

TEST_P(UntilDate, IsFirstOfJanuary2100AtMidnightLocalWhateverItIsGiven)
{
    // East of UTC, so a UTC midnight would show as 05:30.
    ScopedClock clock(
        QDateTime(QDate(2024, 2, 29), QTime(23, 0), QTimeZone::utc()), "Asia/Kolkata");
    const QDateTime until = RecurrenceClass::getUntilDate(GetParam().repeat, GetParam().date);
    // Midnight on 1 January 2100 in Asia/Kolkata is 18:30 UTC on 31 December 2099, so date and
    // time are compared only after conversion to local time.
    const QDateTime local = Clock::toLocal(until);
    EXPECT_EQ(local.date(), QDate(2100, 1, 1));
    EXPECT_EQ(local.time(), QTime(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, UntilDate,
    testing::Values(UntilCase { "OneTimeEvent", "One-time event",
                        QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()) },
        UntilCase { "EmptyDate", "Daily", QDateTime() },
        UntilCase { "EmptyEverything", "", QDateTime() },
        UntilCase { "LaterThan2100", "Yearly",
            QDateTime(QDate(2200, 1, 1), QTime(0, 0), QTimeZone::utc()) }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ToDoListItem, NewEntryWithoutCategoryIsOther)
{
    const ToDoListItem item;
    EXPECT_EQ(item.TodoItemTypeID, 1);
    EXPECT_EQ(item.ItemID, 0);
    EXPECT_FALSE(item.Status);
}

TEST(TagClass, ListsCarryEntriesAndTagRowsAlike)
{
    TagClass word;
    word.TagDescription = "dentist";
    word.ContextualTrait = TagClass::EXTRACTED_TRAIT;
    QVariantList list = TagClass::toVariantList({ word });
    // A map with tag columns is read as a tag, its TagName becoming TagDescription. The map
    // without them and the bare string are passed over, so four elements give two tags, in list
    // order.
    list.append(
        QVariantMap { { "TagName", "work" }, { "UTagID", "d1-x" }, { "ContextualTrait", 1 } });
    list.append(QVariantMap { { "Title", "not a tag" } });
    list.append(QString("stray"));

    const QList<TagClass> tags = TagClass::fromVariantList(list);
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].TagDescription, "dentist");
    // EXTRACTED_TRAIT written as a number, so changing the constant fails here.
    EXPECT_EQ(tags[0].ContextualTrait, 3);
    EXPECT_EQ(tags[1].TagDescription, "work");
    EXPECT_EQ(tags[1].ContextualTrait, 1);
}

} // namespace
