/*
 * Checks the mail built from a note: the attachment file names, each followed by a caret, and then
 * one HTML body. Item rows go in as variants; media rows give a file name, while texts, events,
 * lists and links give an HTML fragment in the order of the rows. Note texts are escaped so that a
 * typed caret or tag can't break the fields or the markup. The clock is fixed, because an event of
 * today is worded without its date.
 */
#include "com/views/NoteMail.h"

#include "clock/Clock.h"
#include "com/model/Class/ItemRow.h"
#include "support/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Monday 9 June 2025, 10:00 in Berlin.
const QDateTime kNow = QDateTime::fromString("2025-06-09T08:00:00Z", Qt::ISODate);
const QTimeZone kBerlin("Europe/Berlin");

// Takes the date and time as written and puts them in Berlin. Without an offset the parser assumes
// the machine's own zone, so its result can't be used directly: 15:07 has to mean 15:07 in Berlin
// on each machine.
QDateTime berlin(const QString &text)
{
    return QDateTime(QDateTime::fromString(text, Qt::ISODate).date(),
        QDateTime::fromString(text, Qt::ISODate).time(), kBerlin);
}

QVariant row(const QVariantMap &columns)
{
    return ItemRow(columns).toVariant();
}

const QString kHead = "<html><body><h2>TOVRA Note: Trip</h2>";
const QString kTail = "</body></html>";

class NoteMailTest : public testing::Test
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
};

TEST_F(NoteMailTest, QuickTextAndCameraPictureGiveTheGoldenMail)
{
    const QVariantList items {
        row({ { "AttachmentType", "QuickNote" }, { "AttachmentTitle", "pack bags" } }),
        row({ { "AttachmentType", "PICTURE" }, { "FileName", "th_P1.jpg" } }),
    };
    // The thumbnail name th_P1.jpg is sent as P1.jpg, the picture itself, and the picture adds
    // nothing to the HTML.
    EXPECT_EQ(NoteMail::mailText("Trip", items),
        "P1.jpg^<html><body><h2>TOVRA Note: Trip</h2><h4>Quick Text: </h4>     <i>pack bags"
        "</i><br></body></html>");
}

TEST_F(NoteMailTest, EachKindRendersItsFragment)
{
    struct Case
    {
        const char *what;
        QVariantMap columns;
        QString fragment;
    };
    // Starts on the fixed clock's own day, so the text gives the time and no date.
    const QVariantMap event { { "AttachmentType", "Event" }, { "EventReminderTitle", "Dentist" },
        { "StartDate", berlin("2025-06-09T15:07:00") }, { "FrequencyID", 2 } };
    auto with = [](QVariantMap m, const QString &key, const QVariant &value) {
        m.insert(key, value);
        return m;
    };
    QVariantMap reminder = with(event, "AttachmentType", "Reminder");
    reminder.insert("StartDate", berlin("2024-03-05T09:05:00"));
    // With this value the fragment has no till part, although UntilDate is set below.
    reminder.insert("FrequencyID", 1);
    reminder.insert("UntilDate", berlin("2025-12-01T00:00:00"));

    // Status comes as a bool in one item and as a number in the other, and both decide the
    // checkbox.
    const QVariantList todoItems {
        QVariantMap { { "ItemTitle", "milk" }, { "ItemType", "Grocery" }, { "Status", true } },
        QVariantMap { { "ItemTitle", "nails" }, { "ItemType", "Other" }, { "Status", 0 } },
    };
    // Each address field holds its own letter, so the link in a fragment shows which field was
    // used.
    const QVariantMap clue { { "AttachmentType", "RECOMMENDATION" }, { "Title", "T" },
        { "Url", "u" }, { "BingUrl", "b" }, { "SourceUrl", "s" }, { "MediaUrl", "m" },
        { "Description", "d" } };
    auto clueOf = [&](const char *type, QVariantMap changes = {}) {
        QVariantMap m = with(clue, "RecommendationType", type);
        // Inserting a map replaces the values of keys already there, so a change wins over the
        // base clue.
        m.insert(changes);
        return m;
    };

    const QList<Case> cases {
        { "event today, daily until the year without end",
            with(event, "UntilDate", berlin("2100-12-31T00:00:00")),
            "<h4>Event: Dentist</h4>     <i>On at 3:07 pm</i><br>" },
        { "event until 2025", with(event, "UntilDate", berlin("2025-12-31T00:00:00")),
            "<h4>Event: Dentist</h4>     <i>On at 3:07 pm</i><br>"
            "     <i> till - Wed Dec 31 2025</i><br>" },
        { "one-time reminder of an earlier year", reminder,
            "<h4>Reminder: Dentist</h4>    <i>On Tue Mar 5 2024 at 9:05 am</i><br>" },
        { "to-do list",
            { { "AttachmentType", "TODO" }, { "TodoTitle", "Shop" },
                { "StartDate", berlin("2025-06-01T12:00:00") }, { "TodoItems", todoItems } },
            "<h4>ToDo List: Shop</h4>     <i>On - Sun Jun 1 2025</i><br>"
            "     <input type ='checkbox' checked><i>milk(Grocery)</i><br>"
            "     <input type ='checkbox'><i>nails(Other)</i><br>" },
        { "web link",
            { { "AttachmentType", "Weblink" }, { "FileName", "Docs" },
                { "OriginalFileName", "example.org" } },
            "<h4>WebLink: Docs</h4>(<a> example.org</a>)" },
        { "news", clueOf("News"), "<h4>Related News: T</h4>(<a> u</a>)" },
        { "news without Url", clueOf("News", { { "Url", "" } }),
            "<h4>Related News: T</h4>(<a> b</a>)" },
        { "related search", clueOf("RelatedSearch"), "<h4>Related Search: T</h4>(<a> b</a>)" },
        { "related search without BingUrl", clueOf("RelatedSearch", { { "BingUrl", QVariant() } }),
            "<h4>Related Search: T</h4>(<a> s</a>)" },
        { "images", clueOf("Images"), "<h4>Related Images: T</h4>(<a> m</a>)" },
        { "videos", clueOf("Videos"), "<h4>Related Videos: T</h4>(<a> m</a>)" },
        { "web", clueOf("Web"), "<h4>Web: T</h4><br><i>d<br></i><br>(<a> u</a>)" },
        { "clue of another type", clueOf("Places"), "" },
        { "video", { { "AttachmentType", "VIDEO" }, { "FileName", "v.mp4" } }, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty fragment means that the row leaves no trace in the body.
        EXPECT_EQ(NoteMail::html("Trip", { row(c.columns) }), kHead + c.fragment + kTail);
    }
}

TEST_F(NoteMailTest, MediaOnlyNoteSendsItsFilesAndTheHeadingAlone)
{
    const QVariantList items {
        row({ { "AttachmentType", "PICTURE" }, { "FileName", "th_A.jpg" } }),
        row({ { "AttachmentType", "VIDEO" }, { "FileName", "V.mp4" } }),
        row({ { "AttachmentType", "VOICE" }, { "FileName", "R.wav" } }),
        row({ { "AttachmentType", "FILE" }, { "FileName", "doc.pdf" } }),
        // A picked picture's row names it without a thumbnail prefix.
        row({ { "AttachmentType", "PICTURE" }, { "FileName", "both_th_.png" } }),
    };
    // The prefix is cut at the start of a name alone, so both_th_.png keeps its inner th_.
    EXPECT_EQ(NoteMail::mailText("Trip", items),
        "A.jpg^V.mp4^R.wav^doc.pdf^both_th_.png^" + kHead + kTail);
}

TEST_F(NoteMailTest, UnsafeAttachmentNamesAreLeftOut)
{
    QVariantList items;
    // Names that are empty, are just two dots, or hold a path separator or a caret are refused.
    // The bare th_ passes, since the prefix of a FILE row isn't cut.
    for (const char *name :
        { "../secret.db", "sub/x.jpg", "a\\b.wav", "x^y.mp4", "", "..", "th_", "ok.pdf" })
        items << row({ { "AttachmentType", "FILE" }, { "FileName", name } });
    // Without its prefix this name would climb out of the folder.
    items << row({ { "AttachmentType", "PICTURE" }, { "FileName", "th_../up.jpg" } });
    EXPECT_EQ(NoteMail::attachmentNames(items), (QStringList { "th_", "ok.pdf" }));
}

TEST_F(NoteMailTest, NoteTextsAreEscapedInsideTheFragments)
{
    const QVariantList items {
        row({ { "AttachmentType", "QuickNote" },
            { "AttachmentTitle", "<script>alert('x')</script> & \"more\" ^ end" } }),
        row({ { "AttachmentType", "Weblink" }, { "FileName", "a<b" },
            { "OriginalFileName", "http://x.org/?a=1&b=2" } }),
    };
    // The caret turns into &#94; because a plain one parts the fields of the mail text.
    EXPECT_EQ(NoteMail::html("Tom & Jerry <3", items),
        "<html><body><h2>TOVRA Note: Tom &amp; Jerry &lt;3</h2><h4>Quick Text: </h4>     <i>"
        "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot; &#94; end"
        "</i><br><h4>WebLink: a&lt;b</h4>(<a> http://x.org/?a=1&amp;b=2</a>)</body></html>");
    // Nothing is left for the native side's field split to change.
    EXPECT_FALSE(NoteMail::mailText("a^b", items).contains(u'\u02C6'));
}

TEST_F(NoteMailTest, DateTextsAreEnglishWhateverTheLocale)
{
    // A default-constructed QLocale holds the current default, which is put back at the end. The
    // checks between are EXPECT, so a failure still reaches that line.
    const QLocale saved;
    // German would write Mi for Wed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NoteMail::dateText(berlin("2025-03-05T23:30:00")), "Wed Mar 5 2025");
    // Read in the clock's zone: late evening UTC is the next day in Berlin.
    EXPECT_EQ(NoteMail::dateText(QDateTime::fromString("2025-10-25T23:30:00Z", Qt::ISODate)),
        "Sun Oct 26 2025");
    EXPECT_EQ(NoteMail::dateText(QDateTime()), "");
    QLocale::setDefault(saved);
}

} // namespace
