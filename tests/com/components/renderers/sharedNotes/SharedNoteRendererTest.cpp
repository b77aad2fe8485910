/*
 * Checks one row of the shared notes list: how it words the share time, how it looks for each
 * share type and flag, and what a tap on it sets off. The first two tests build records with
 * shared(), pin clock and density, and read the row's labels without showing it. The tap tests
 * place the row on a live Stage and read the outcome from the AppModel singleton, through its two
 * share ids and its popup stack, and from a counter fed by an event. Since that singleton outlives
 * each test, the fixture clears ids and popups before a tap and drops the stage afterwards.
 */
#include "com/components/renderers/sharedNotes/SharedNoteRenderer.h"

#include "clock/Clock.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/DateUtils.h"
#include "support/MainDbFixture.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using Row = SharedNotesItemRenderer_NEW;

// The expected texts hang on this moment: a share on June 10 reads "at ...", while March 4 of the
// same year is written with its date.
const QDateTime kNow(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc());

// The default time lies on an earlier day of kNow's year, so records built without a time expect
// "Wed Mar 4, 9:05 pm" at density HIGH. ShareID goes in as a number, yet the tap tests compare the
// model's sharedID with the string "42", so the row has to convert it.
QVariantMap shared(const QString &type, bool viewed, bool deleted,
    const QDateTime &when = QDateTime(QDate(2026, 3, 4), QTime(21, 5), QTimeZone::utc()))
{
    return { { "ShareType", type }, { "NoteTitle", "Trip plan" }, { "NoteID", "N-7" },
        { "ShareID", 42 }, { "ToEmailID", "ann@x.org" }, { "ByName", "Bob" },
        { "isNoteViewed", viewed }, { "isNoteDeleted", deleted }, { "SharedDateTime", when } };
}

// Swaps the process-wide density provider for the length of a scope. The destructor installs an
// empty provider instead of the one found before, so two of these must not be nested: the inner
// one would end the outer one's density as well.
class DensityScope
{
public:
    explicit DensityScope(const QString &density)
    {
        // The string is captured by copy, because the provider is called long after the
        // constructor's reference argument may be gone.
        DateUtils::setDensityClassProvider([density] { return density; });
    }
    ~DensityScope() { DateUtils::setDensityClassProvider({}); }
};

TEST(SharedNoteRowTime, FormsByDayAndDensity)
{
    const ScopedClock clock(kNow, "UTC");
    struct Case
    {
        const char *density;
        QDateTime when;
        const char *shown;
    };
    // The calendar day decides, not the time elapsed: 23:59 on June 10 lies after kNow's 15:00 and
    // still reads "at 11:59 pm". The hours 0 and 12 are the edges of the twelve-hour form, so
    // 00:30 becomes 12:30 am and 12:07 becomes 12:07 pm. LOW leaves out the weekday that HIGH
    // shows, and the date in 2025 carries its year.
    const Case cases[] {
        { "HIGH", QDateTime(QDate(2026, 6, 10), QTime(0, 30), QTimeZone::utc()), "at 12:30 am" },
        { "HIGH", QDateTime(QDate(2026, 6, 10), QTime(12, 7), QTimeZone::utc()), "at 12:07 pm" },
        { "HIGH", QDateTime(QDate(2026, 3, 4), QTime(21, 5), QTimeZone::utc()),
            "Wed Mar 4, 9:05 pm" },
        { "VERY_VERY_HIGH", QDateTime(QDate(2025, 3, 4), QTime(9, 5), QTimeZone::utc()),
            "Tue Mar 4 2025, 9:05 am" },
        { "LOW", QDateTime(QDate(2026, 3, 4), QTime(13, 0), QTimeZone::utc()), "Mar 4, 1:00 pm" },
        { "MEDIUM", QDateTime(QDate(2026, 6, 10), QTime(23, 59), QTimeZone::utc()), "at 11:59 pm" },
    };
    for (const Case &c : cases) {
        const DensityScope density(QString::fromLatin1(c.density));
        EXPECT_EQ(Row::shareTimeText(c.when), QString::fromUtf8(c.shown))
            << c.density << " " << c.when.toString(Qt::ISODate).toStdString();
    }
}

TEST(SharedNoteRowLook, ByTypeAndFlags)
{
    const ScopedClock clock(kNow, "UTC");
    const DensityScope density(u"HIGH"_s);
    struct Case
    {
        const char *what;
        QVariantMap record;
        const char *second;
        const char *icon;
        bool bold;
        bool faded;
    };
    // The viewed flag matters for received notes alone; a sent one stays plain either way. Deleted
    // fades the row without touching the bold title, so a received note that is unviewed and
    // deleted is both bold and faded. The last record is shared 3600 s before kNow, at 14:00 the
    // same day, hence "at 2:00 pm".
    const Case cases[] {
        { "sent", shared("SHARED", true, false), "to ann@x.org, Wed Mar 4, 9:05 pm", "Note_Upload",
            false, false },
        { "sent, never marked viewed: still no marker", shared("SHARED", false, false),
            "to ann@x.org, Wed Mar 4, 9:05 pm", "Note_Upload", false, false },
        { "received, to download", shared("RECEIVED", false, false), "from Bob, Wed Mar 4, 9:05 pm",
            "Note_Download", true, false },
        { "received, viewed", shared("RECEIVED", true, false), "from Bob, Wed Mar 4, 9:05 pm",
            "Note_Download", false, false },
        { "received, deleted", shared("RECEIVED", false, true), "from Bob, Wed Mar 4, 9:05 pm",
            "Note_Download", true, true },
        { "sent, deleted", shared("SHARED", true, true), "to ann@x.org, Wed Mar 4, 9:05 pm",
            "Note_Upload", false, true },
        { "any type but SHARED is received", shared("shared", true, false),
            "from Bob, Wed Mar 4, 9:05 pm", "Note_Download", false, false },
        { "shared today", shared("SHARED", true, false, kNow.addSecs(-3600)),
            "to ann@x.org, at 2:00 pm", "Note_Upload", false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        row.setData(c.record);
        const Row::Look look = row.look();
        EXPECT_EQ(row.titleLabel()->text(), u"Trip plan"_s);
        EXPECT_EQ(row.secondLabel()->text(), QString::fromUtf8(c.second));
        EXPECT_EQ(row.getMessage(), QString::fromUtf8(c.second));
        EXPECT_EQ(look.iconKey, QString::fromUtf8(c.icon));
        EXPECT_EQ(row.titleLabel()->font().bold(), c.bold);
        // The row is never shown here, so isVisible() would be false for each case. Asking
        // relative to the row tells whether the marker would appear with it. Marker and bold title
        // go together, which is why one flag serves both.
        EXPECT_EQ(row.marker()->isVisibleTo(&row), c.bold);
        EXPECT_EQ(look.faded, c.faded);
        EXPECT_FALSE(row.icon()->pixmap().isNull());
    }
}

class SharedNoteRowTap : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &m = AppModel::getInstance();
        // Popups and ids left by an earlier test are removed, so what a test finds afterwards was
        // put there by its own tap.
        m.clearPopups();
        m.sharedID.clear();
        m.sharedNoteID.clear();
        // The dialog as a stand-in that keeps what it is handed, whatever an
        // earlier test in this process registered.
        UiRegistry::registerPopup(u"AlertPopup"_s,
            [](const QVariant &data) { return new PlaceholderPopup(u"AlertPopup"_s, data); });
        m.addEventListener(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE), &listener,
            [this](const AppModelEvent &) { ++downloads; });
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        PopupStackBinding::bind(*stage);
        stage->show();
        // The tests parent their rows to activeScreen(), so a screen has to be on the stack before
        // the first tap.
        stage->screens()->pushScreen([] { return new Screen(u"SharedNoteView"_s); });
    }

    void TearDown() override
    {
        stage.reset();
        AppModel::getInstance().clearPopups();
        MainDbFixture::TearDown();
    }

    // Builds a new row for each tap, owned by the active screen through Qt's parent rule. It is
    // given its data before its height is asked for. The click is delivered synchronously, so a
    // caller can read ids, counter and popup as soon as this returns.
    void tap(const QVariantMap &record)
    {
        auto *row = new Row(stage->screens()->activeScreen());
        row->setData(record);
        row->setGeometry(0, 0, 480, row->sizeHint().height());
        row->show();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    }

    QString topName() const { return AppModel::getInstance().topPopupName(); }
    // Gives an empty map when no popup is open or the top one is of another class, so a missing
    // dialog shows up as a failed text comparison and not as a crash.
    QVariantMap topData() const
    {
        auto *p = qobject_cast<PlaceholderPopup *>(AppModel::getInstance().topPopup());
        return p ? p->data().toMap() : QVariantMap();
    }

    std::unique_ptr<Stage> stage;
    int downloads = 0;
};

TEST_F(SharedNoteRowTap, LongLinesEndInAnEllipsisAtTheRowsWidth)
{
    QVariantMap record = shared("RECEIVED", true, false);
    const QString title = u"A very long title of a shared note that no phone row can hold"_s;
    record.insert(u"NoteTitle"_s, title);
    auto *row = new Row(stage->screens()->activeScreen());
    row->setData(record);
    row->setGeometry(0, 0, 240, row->sizeHint().height());
    row->show();
    // The label gets its final width from pending layout work, and the shortened text depends on
    // that width.
    QCoreApplication::processEvents();
    const QString shown = row->titleLabel()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Measured with the label's own font, since a bold title would need more room than a plain
    // one.
    EXPECT_LE(QFontMetrics(row->titleLabel()->font()).horizontalAdvance(shown),
        row->titleLabel()->width());

    // Wider again, the whole title comes back.
    row->setGeometry(0, 0, 2400, row->sizeHint().height());
    QCoreApplication::processEvents();
    // Getting the full title back shows that the row keeps it apart from the label, whose text was
    // already cut.
    EXPECT_EQ(row->titleLabel()->text(), title);
}

// A received note not yet viewed takes the direct route: the tap stores both ids and raises the
// event once, with no dialog in between.
TEST_F(SharedNoteRowTap, NeverFetchedRaisesTheDownloadWithBothIds)
{
    tap(shared("RECEIVED", false, false));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(AppModel::getInstance().sharedID, u"42"_s);
    EXPECT_EQ(AppModel::getInstance().sharedNoteID, u"N-7"_s);
    EXPECT_TRUE(topName().isEmpty());
    settle();
    EXPECT_TRUE(answers.isEmpty());
}

// For a deleted note the tap opens a question instead of starting the download. The ids are
// already in the model while the dialog is still unanswered, and the event count stays at 0. The
// wording differs by share type: "again" appears for a sent note and not for a received one.
TEST_F(SharedNoteRowTap, DeletedOffersTheDownloadAgain)
{
    struct Case
    {
        const char *type;
        const char *question;
    };
    const Case cases[] {
        { "SHARED", "Do you want to download it again..??" },
        { "RECEIVED", "Do you want to download it ..??" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The previous case's dialog goes first: it covers the screen.
        if (auto *open = qobject_cast<Popup *>(AppModel::getInstance().topPopup()))
            open->close();
        QCoreApplication::processEvents();
        tap(shared(QString::fromLatin1(c.type), true, true));
        // Has to stop the test on failure, because the owner check below dereferences the top
        // popup.
        ASSERT_EQ(topName(), u"AlertPopup"_s);
        const QVariantMap data = topData();
        EXPECT_EQ(data["labHead"].toString(), u"Download Shared Note"_s);
        EXPECT_EQ(data["labMessage"].toString(),
            u"This note has been deleted..\n"_s + QString::fromUtf8(c.question));
        EXPECT_EQ(data["itemType"].toString(), u"DOWNLOAD_DELETED_SHARED_NOTE"_s);
        // Over the screen, not over the row.
        EXPECT_EQ(qobject_cast<Popup *>(AppModel::getInstance().topPopup())->owner(),
            stage->screens()->activeScreen());
        EXPECT_EQ(AppModel::getInstance().sharedID, u"42"_s);
        EXPECT_EQ(AppModel::getInstance().sharedNoteID, u"N-7"_s);
    }
    EXPECT_EQ(downloads, 0);
}

// The record claims the note was viewed and not deleted, but this test stores no note N-7. The
// outcome is therefore awaited as an answer, not read right after the tap, and it arrives with
// neither a dialog nor the direct download event.
TEST_F(SharedNoteRowTap, ViewedNoteGoneFromTheStoreAsksShareCentral)
{
    tap(shared("RECEIVED", true, false));
    const auto answer = waitFor(u"START_SHARE_DOWNLOAD"_s, u"DOWNLOAD_DELETED_SHARED_NOTE"_s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(AppModel::getInstance().sharedNoteID, u"N-7"_s);
    EXPECT_EQ(AppModel::getInstance().sharedID, u"42"_s);
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(topName().isEmpty());
}

} // namespace
