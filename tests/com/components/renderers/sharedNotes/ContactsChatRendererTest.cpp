/*
 * Checks the chat-list row on two levels. Its static functions turn a record, a time, a density
 * class or a picture name into texts, sizes and a URL, and tables of cases test them without a
 * window. A fixture then builds a Stage with one screen, a loopback picture server and a temporary
 * app folder, binds live rows to records and taps them. The records come from partner() and
 * group(), which use mostly the same keys but carry a person or a group. AppModel, QSettings and
 * the density provider outlive a test, so whatever a test sets there is put back or cleared at its
 * end.
 */
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"

#include "clock/Clock.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/model/AppModel.h"
#include "com/model/PictureServer.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempAppDir.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using Row = ContactsChatRenderer;
using Origin = ContactsChatRenderer::PictureOrigin;

// A named zone makes the expected texts independent of the machine's own. Kolkata keeps one offset
// all year, so no case can fall into a clock change.
const QTimeZone kZone("Asia/Kolkata");
// Wednesday 10 June 2026, 15:00 in Kolkata.
const QDateTime kNow(QDate(2026, 6, 10), QTime(15, 0), kZone);

// Builds a wall-clock time in kZone, so at(day, 9, 5) is the moment that must read as 9:05 am
// under the pinned clock.
QDateTime at(QDate day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute), kZone);
}

// A one-to-one record. The default name and address have blanks around them, so an expected "Ann
// Lee" also proves that the row trims. The address mixes cases, which lets the tap test see
// whether case is kept.
QVariantMap partner(const QString &kind, const QString &title, const QString &shareType,
    const QVariant &unread, const QString &name = u" Ann Lee "_s,
    const QString &email = u" Ann.Lee@X.org "_s)
{
    QVariantMap r { { "MyFriendsName", name }, { "MyFriendsEmailID", email },
        { "NotificationType", kind }, { "NoteTitle", title }, { "ShareType", shareType },
        { "SharedOnTime", at(kNow.date(), 9, 5) }, { "ShareID", 7 }, { "isGroup", false } };
    // An invalid variant leaves the key out instead of storing a null, which is how the "unread
    // count missing" case gets a record without NewMsgCount.
    if (unread.isValid())
        r.insert("NewMsgCount", unread);
    return r;
}

// A group record. The sender stands in MyFriendsName, the address is the fixed word GROUP and the
// title to show is in GroupTitle, with blanks to trim. NewMsgCount is 4 in each of these records,
// so a badge of 0 in the cases proves that the count is ignored for groups and not merely absent.
QVariantMap group(const QString &kind, const QString &message, const QString &shareType,
    const QString &by = u"Bob"_s, const QString &pic = QString())
{
    return { { "MyFriendsName", by }, { "MyFriendsEmailID", "GROUP" },
        { "GroupTitle", " Hiking club " }, { "NotificationType", kind }, { "NoteTitle", message },
        { "ShareType", shareType }, { "NewMsgCount", 4 }, { "SharedOnTime", at(kNow.date(), 9, 5) },
        { "ShareID", 41 }, { "ProfilePic", pic }, { "isGroup", true } };
}

// Bold and badge follow different rules: the badge is the unread count of a partner, while bold
// also needs the last entry to be a received one. Three unread with SHARED last gives badge 3
// without bold; the same three with RECEIVED last gives both.
TEST(ContactsChatRendererTexts, WhatEachRecordShows)
{
    struct Case
    {
        const char *what;
        QVariantMap record;
        const char *name, *message, *arrow;
        bool bold;
        int badge;
    };
    // Another member's entry in a group gets the sender in front: Bob's NOTE titled Route becomes
    // "Bob - Note : Route", while the user's own FILE is plain "File". The text "New group
    // created" is special under INFO and MESSAGE alike: from Bob it turns into "Bob has added
    // you". The user's own stays as it is, yet its arrow is Received although the record says
    // SENT.
    const Case cases[] {
        { "received voice clip", partner("VOICE", "clip.3gp", "RECEIVED", 0), "Ann Lee", "Audio",
            "Received", false, 0 },
        { "received note", partner("NOTE", "Groceries", "RECEIVED", 0), "Ann Lee",
            "Note : Groceries", "Received", false, 0 },
        { "plain message", partner("MESSAGE", "Hi there", "SHARED", 0), "Ann Lee", "Hi there",
            "Sent", false, 0 },
        { "picture", partner("PICTURE", "a.jpg", "SHARED", 0), "Ann Lee", "Picture", "Sent", false,
            0 },
        { "video", partner("VIDEO", "a.mp4", "RECEIVED", 0), "Ann Lee", "Video", "Received", false,
            0 },
        { "file", partner("FILE", "a.pdf", "RECEIVED", 0), "Ann Lee", "File", "Received", false,
            0 },
        { "accepted request", partner("CONTACT_ACCEPT_MESSAGE", "Now buddies", "RECEIVED", 0),
            "Ann Lee", "Now buddies", "Received", false, 0 },
        { "three unread, received last", partner("MESSAGE", "Hi", "RECEIVED", 3), "Ann Lee", "Hi",
            "Received", true, 3 },
        { "three unread, sent last", partner("MESSAGE", "Hi", "SHARED", 3), "Ann Lee", "Hi", "Sent",
            false, 3 },
        { "unread count missing", partner("MESSAGE", "Hi", "RECEIVED", QVariant()), "Ann Lee", "Hi",
            "Received", false, 0 },
        { "group information line", group("INFO", "Cy ( cy@x.org )  added", "RECEIVED"),
            "Hiking club", "Cy ( cy@x.org )  added", "Received", false, 0 },
        { "group, another member's message", group("MESSAGE", "Start at 7", "RECEIVED"),
            "Hiking club", "Bob - Start at 7", "Received", false, 0 },
        { "group, another member's note", group("NOTE", "Route", "RECEIVED"), "Hiking club",
            "Bob - Note : Route", "Received", false, 0 },
        { "group, own message", group("FILE", "map.pdf", "SENT", u"Me"_s), "Hiking club", "File",
            "Sent", false, 0 },
        { "group someone else created", group("INFO", "New group created", "RECEIVED"),
            "Hiking club", "Bob has added you", "Received", false, 0 },
        { "group the user created", group("INFO", "New group created", "SENT", u"Me"_s),
            "Hiking club", "New group created", "Received", false, 0 },
        { "new group line under a message kind", group("MESSAGE", "New group created", "RECEIVED"),
            "Hiking club", "Bob has added you", "Received", false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is the signed-in user's name, the same "Me" that the own-message
        // cases pass to group() as the sender.
        const Row::Texts t = Row::textsFor(c.record, u"Me"_s);
        EXPECT_EQ(t.name, QString::fromUtf8(c.name));
        EXPECT_EQ(t.message, QString::fromUtf8(c.message));
        EXPECT_EQ(t.arrow, QString::fromUtf8(c.arrow));
        EXPECT_EQ(t.bold, c.bold);
        EXPECT_EQ(t.badge, c.badge);
    }
}

// Three forms are expected: today gives "at" and the time, another day of this year gives month
// and day, and another year adds the year. The weekday stands in front at HIGH and VERY_VERY_HIGH
// but is dropped at LOW and MEDIUM.
TEST(ContactsChatRendererTexts, TimeTextsByDayAndDensity)
{
    // Pins the present to kNow. Without it 10 June 2026 would not count as today and the "at 9:05
    // am" cases would get a date.
    ScopedClock clock(kNow, "Asia/Kolkata");
    AppModel &model = AppModel::getInstance();
    const QString saved = model.deviceRes;
    // As the app wires it at start.
    DateUtils::setDensityClassProvider([] { return AppModel::getInstance().deviceRes; });
    struct Case
    {
        const char *density;
        QDateTime when;
        const char *shown;
    };
    // The twelve-hour edges are 0:30, which reads 12:30 am, and 12:00, which reads 12:00 pm. 3
    // June is exactly a week before kNow, so it is a Wednesday too. An invalid time gives an empty
    // text.
    const Case cases[] {
        { "HIGH", at(kNow.date(), 9, 5), "at 9:05 am" },
        { "HIGH", at(kNow.date(), 0, 30), "at 12:30 am" },
        { "HIGH", at(kNow.date(), 12, 0), "at 12:00 pm" },
        { "HIGH", at(kNow.date(), 23, 59), "at 11:59 pm" },
        { "HIGH", at(QDate(2026, 6, 3), 15, 7), "Wed Jun 3, 3:07 pm" },
        { "HIGH", at(QDate(2025, 12, 2), 0, 30), "Tue Dec 2 2025, 12:30 am" },
        { "VERY_VERY_HIGH", at(QDate(2026, 6, 3), 15, 7), "Wed Jun 3, 3:07 pm" },
        { "LOW", at(QDate(2026, 6, 3), 15, 7), "Jun 3, 3:07 pm" },
        { "MEDIUM", at(QDate(2025, 12, 2), 9, 5), "Dec 2 2025, 9:05 am" },
        { "LOW", at(kNow.date(), 0, 30), "at 12:30 am" },
        { "HIGH", QDateTime(), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.density) + " " + c.shown);
        // The provider set above reads deviceRes when it is called, so changing the model here is
        // enough to change the next text.
        model.deviceRes = QString::fromLatin1(c.density);
        EXPECT_EQ(Row::timeText(c.when), QString::fromUtf8(c.shown));
    }
    // Both the density and the provider are process-wide; left in place they would change the date
    // texts of tests that run later.
    model.deviceRes = saved;
    DateUtils::setDensityClassProvider(nullptr);
}

// An unrecognised density class falls back to the sizes of HIGH, so the last row of the table
// repeats that one number for number.
TEST(ContactsChatRendererTexts, SizesByDensity)
{
    struct Case
    {
        const char *density;
        // There is no column for bottom or left: both are expected to equal top, and only the
        // right margin has its own number.
        int picture, radius, top, right, gap, name, date, message, offset, badge, margin, corner;
    };
    const Case cases[] {
        { "LOW", 65, 10, 7, 4, 6, 22, 18, 20, 32, 18, 10, 5 },
        { "MEDIUM", 75, 10, 9, 7, 8, 26, 20, 23, 32, 20, 10, 5 },
        { "HIGH", 85, 10, 12, 9, 15, 26, 20, 23, 32, 20, 10, 5 },
        { "VERY_HIGH", 105, 15, 12, 9, 15, 28, 23, 25, 40, 22, 10, 5 },
        { "VERY_VERY_HIGH", 140, 20, 12, 9, 15, 40, 30, 34, 40, 30, 15, 8 },
        { "UNKNOWN", 85, 10, 12, 9, 15, 26, 20, 23, 32, 20, 10, 5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        const Row::Metrics m = Row::metricsFor(QString::fromLatin1(c.density));
        EXPECT_EQ(m.picture, c.picture);
        EXPECT_EQ(m.radius, c.radius);
        EXPECT_EQ(m.top, c.top);
        EXPECT_EQ(m.bottom, c.top);
        EXPECT_EQ(m.left, c.top);
        EXPECT_EQ(m.right, c.right);
        EXPECT_EQ(m.gap, c.gap);
        EXPECT_EQ(m.nameFont, c.name);
        EXPECT_EQ(m.dateFont, c.date);
        EXPECT_EQ(m.messageFont, c.message);
        EXPECT_EQ(m.messageOffset, c.offset);
        EXPECT_EQ(m.badgeFont, c.badge);
        EXPECT_EQ(m.badgeMargin, c.margin);
        EXPECT_EQ(m.badgeRadius, c.corner);
    }
}

TEST(ContactsChatRendererTexts, GroupPictureNames)
{
    // Building a URL contacts nobody, so the base needs no server behind it here.
    QSettings().setValue(QString(PictureServer::SETTINGS_KEY), u"http://127.0.0.1:9"_s);
    struct Case
    {
        const char *pic;
        const char *url;
    };
    const Case cases[] {
        { "g41", "http://127.0.0.1:9/gcm_server_php/TovraGroupsProfilePic/g41.jpg" },
        { "g41.jpg", "http://127.0.0.1:9/gcm_server_php/TovraGroupsProfilePic/g41.jpg" },
        { "my pic", "http://127.0.0.1:9/gcm_server_php/TovraGroupsProfilePic/my%20pic.jpg" },
        { "", "" },
        { "../g41", "" },
        { "a/b.jpg", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pic);
        // The encoded form is compared because the default text form of a QUrl would show the %20
        // of "my pic" as a blank again.
        EXPECT_EQ(QString::fromLatin1(Row::groupPictureUrl(QString::fromUtf8(c.pic)).toEncoded()),
            QString::fromUtf8(c.url));
    }
    QSettings().remove(QString(PictureServer::SETTINGS_KEY));
}

// Live rows on a 480 by 800 stage at density LOW. Helpers make rows, taps and pictures; the
// pictures differ in size so that a test can tell from the size alone where a shown one came from.
class ContactsChatRendererTest : public ::testing::Test
{
protected:
    // The saved values must be read before they are overwritten, and the server base must be set
    // before a row is bound, because binding may start a fetch. A failed ASSERT here skips the
    // test body but TearDown still runs, so that must cope with a stage that was not made.
    void SetUp() override
    {
        AppModel &m = AppModel::getInstance();
        savedDensity = m.deviceRes;
        savedName = m.gcmRegisteredUsername;
        m.deviceRes = u"LOW"_s;
        m.gcmRegisteredUsername = u"Me"_s;
        m.clearPopups();
        setOnline(true);
        thumbs = MediaFolder::thumbnailFolder();
        ASSERT_TRUE(QDir().mkpath(thumbs));
        media = MediaFolder::folder();
        ASSERT_TRUE(QDir().mkpath(media));
        ASSERT_TRUE(server.isListening());
        PictureServer::setBase(server.url({}).toString());
        ThumbnailFetch::setLimits(0, 3000);
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        PopupStackBinding::bind(*stage);
        stage->show();
        // This is the list screen of the tests: rows are children of it, and the tap test expects
        // to be back on its name after popping the chat.
        stage->screens()->pushScreen([] { return new Screen(u"SharedNoteView"_s); });
    }

    // The stage goes first, taking its screens and the rows on them along, while the server and
    // the app folder are still there. Only then is the shared model put back. The online flags are
    // simply set to offline, not to what they were before.
    void TearDown() override
    {
        rows.clear();
        stage.reset();
        AppModel &m = AppModel::getInstance();
        m.clearPopups();
        m.deviceRes = savedDensity;
        m.gcmRegisteredUsername = savedName;
        setOnline(false);
        ThumbnailFetch::setLimits(0, 0);
        QSettings().remove(QString(PictureServer::SETTINGS_KEY));
    }

    // Mobile data is held at false, so the Wi-Fi flag alone decides whether a test is online.
    static void setOnline(bool online)
    {
        AppModel &m = AppModel::getInstance();
        m.bWIFIConnected = online;
        m.bNetConnected = false;
    }

    // Binds the record before asking for the height, so the row is sized for what it shows. The
    // row belongs to the active screen; the list holds QPointers, which turn null when the screen
    // deletes it, so nothing here may delete a row itself.
    Row *rowFor(const QVariantMap &record)
    {
        auto *row = new Row(stage->screens()->activeScreen());
        row->setData(record);
        row->setGeometry(0, 0, 480, row->heightForWidth(480));
        row->show();
        rows.append(row);
        return row;
    }

    // At LOW the left and top margins are 7 pixels, so the point (3, 3) lies in the margin and the
    // click meets the row itself, not a label or the picture.
    static void tap(Row *row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3)); }

    // The format is named explicitly because one caller writes temp_g8, a name without a suffix
    // from which QImage could not derive it.
    static void writePicture(const QString &path, QColor colour)
    {
        QImage image(QSize(20, 20), QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "JPG"));
    }

    static QByteArray jpeg(QColor colour, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    // Members are destroyed in reverse order, so the stage would go before the server and the
    // folder even without the reset in TearDown. Keep the stage below them.
    TempAppDir home;
    ScriptedNativeBridge bridge;
    LoopbackHttpServer server;
    std::unique_ptr<Stage> stage;
    QList<QPointer<Row>> rows;
    QString thumbs, media, savedDensity, savedName;
};

TEST_F(ContactsChatRendererTest, TheRowShowsItsRecord)
{
    ScopedClock clock(kNow, "Asia/Kolkata");
    // Offline, so that binding starts no picture fetch in a test about texts.
    setOnline(false);
    QVariantMap unread = partner("MESSAGE", "Hi there", "RECEIVED", 3);
    unread.insert("SharedOnTime", at(kNow.date(), 0, 30));
    Row *row = rowFor(unread);
    EXPECT_EQ(row->nameLabel()->text(), u"Ann Lee"_s);
    EXPECT_TRUE(row->nameLabel()->font().bold());
    // QFont reports the family that was asked for, so this holds on a machine without that font
    // installed.
    EXPECT_EQ(row->nameLabel()->font().family(), u"calibri"_s);
    EXPECT_EQ(row->nameLabel()->font().pixelSize(), 22);
    EXPECT_EQ(row->timeLabel()->text(), u"at 12:30 am"_s);
    EXPECT_EQ(row->messageLabel()->text(), u"Hi there"_s);
    EXPECT_TRUE(row->badgeLabel()->isVisible());
    EXPECT_EQ(row->badgeLabel()->text(), u"3"_s);
    EXPECT_EQ(row->badgeLabel()->height(), QFontMetrics(row->badgeLabel()->font()).height() - 5);
    // Images of different formats do not compare equal, so the icon is first converted to the
    // format the label's pixmap came back in.
    EXPECT_EQ(row->arrowLabel()->pixmap().toImage(),
        DDIconModel::getInstance()
            .getIcon(u"Received"_s)
            .convertToFormat(row->arrowLabel()->pixmap().toImage().format()));

    // A bind sets everything from the new record: no bold, badge or arrow is left over.
    row->setData(group("MESSAGE", "Start at 7", "SENT"));
    EXPECT_EQ(row->nameLabel()->text(), u"Hiking club"_s);
    EXPECT_FALSE(row->nameLabel()->font().bold());
    EXPECT_FALSE(row->badgeLabel()->isVisible()) << "a group never shows its count";
    EXPECT_EQ(row->messageLabel()->text(), u"Start at 7"_s);
    EXPECT_EQ(row->texts().arrow, u"Sent"_s);

    // A null record changes nothing.
    row->setData(QVariant());
    // The row still carries the group record bound before, both in its label and in record().
    EXPECT_EQ(row->nameLabel()->text(), u"Hiking club"_s);
    EXPECT_EQ(row->record().value("MyFriendsEmailID"), QVariant(u"GROUP"_s));
}

TEST_F(ContactsChatRendererTest, LongTextsAreCutToTheirShareOfTheScreen)
{
    setOnline(false);
    // The same 200 letters serve as name and message. On the 480 pixel stage the name may take 480
    // * 62 / 100 = 297 pixels and the message 345, so both must be cut.
    const QString longText(200, u'w');
    Row *row = rowFor(partner("MESSAGE", longText, "RECEIVED", 0, longText));
    EXPECT_TRUE(row->nameLabel()->text().endsWith(u'…'));
    EXPECT_LE(QFontMetrics(row->nameLabel()->font()).horizontalAdvance(row->nameLabel()->text()),
        480 * 62 / 100);
    EXPECT_TRUE(row->messageLabel()->text().endsWith(u'…'));
    EXPECT_LE(
        QFontMetrics(row->messageLabel()->font()).horizontalAdvance(row->messageLabel()->text()),
        480 * 72 / 100);
    EXPECT_EQ(row->texts().message, longText) << "the whole text is kept";
}

// What the chat screen receives: for a group the mode GROUP, the ShareID as text, the title and
// the picture name; for a partner the address, trimmed but with its case kept, and the trimmed
// name.
TEST_F(ContactsChatRendererTest, ATapOpensTheConversation)
{
    struct Case
    {
        const char *what;
        QVariantMap record;
        QString mode, type, action, option;
        bool optionSet;
    };
    const Case cases[] {
        { "group", group("INFO", "x", "RECEIVED", u"Bob"_s, u"g41"_s), u"GROUP"_s, u"41"_s,
            u"Hiking club"_s, u"g41"_s, true },
        { "one-to-one", partner("MESSAGE", "Hi", "RECEIVED", 0), u""_s, u"Ann.Lee@X.org"_s,
            u"Ann Lee"_s, QString(), false },
    };
    setOnline(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row *row = rowFor(c.record);
        tap(row);
        ASSERT_EQ(stage->screens()->activeScreenName(), u"UserChatView"_s);
        const auto data = stage->screens()->activeScreen()->data().value<OptionDataClass>();
        EXPECT_EQ(data.Mode, c.mode);
        EXPECT_FALSE(data.Mode.isNull());
        EXPECT_EQ(data.Type, c.type);
        EXPECT_EQ(data.Action, c.action);
        EXPECT_EQ(data.Option, c.option);
        // A null QString equals an empty one, so the comparison above cannot tell them apart. Null
        // is checked separately: Option must be unset for a partner, while Mode must be empty but
        // not null.
        EXPECT_EQ(data.Option.isNull(), !c.optionSet);
        stage->screens()->popScreen();
        ASSERT_EQ(stage->screens()->activeScreenName(), u"SharedNoteView"_s);
    }
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

TEST_F(ContactsChatRendererTest, ATapWithNowhereToGoShowsTheError)
{
    setOnline(false);
    Row row;
    row.setData(partner("MESSAGE", "Hi", "RECEIVED", 0));
    // With the stage gone there is no screen stack to open the chat on. The row has no parent, so
    // it survives this, and onClick() is called directly because the row was never shown.
    stage.reset();
    row.onClick();
    ASSERT_EQ(bridge.toasts().size(), 1);
    EXPECT_TRUE(bridge.toasts().first().startsWith(u"Chat Screen Navigation Error  - "_s));
}

TEST_F(ContactsChatRendererTest, PicturesLocalFirstThenServerUnlessOffline)
{
    // Partner thumbnails are found by the part of the address before the @, group pictures by
    // "temp_" and the recorded name exactly as it stands. So g7.jpg finds temp_g7.jpg, and g8
    // finds temp_g8 without a suffix being added.
    writePicture(QDir(thumbs).filePath("ann.lee.jpg"), Qt::red);
    writePicture(QDir(media).filePath("temp_g7.jpg"), Qt::green);
    writePicture(QDir(media).filePath("temp_g8"), Qt::green);
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/cy.jpg", "image/jpeg", jpeg(Qt::blue, QSize(40, 30)));
    server.serveFile("/gcm_server_php/TovraGroupsProfilePic/g9.jpg", "image/jpeg",
        jpeg(Qt::blue, QSize(41, 31)));
    const QImage userPic = CardIconModel::getInstance().getIcon("User_Pic");
    const QImage groupPic = AppModel::getInstance().groupIcon();

    struct Case
    {
        const char *what;
        QVariantMap record;
        bool online;
        Origin origin;
        bool fetches;
    };
    // None of these cases may fetch: a local file wins even online, and offline, an empty name or
    // a name with a path in it leaves the default. A group has a default picture of its own.
    const Case cases[] {
        { "partner: local thumbnail", partner("MESSAGE", "", "RECEIVED", 0, "Ann", "ann.lee@x.org"),
            true, Origin::Local, false },
        { "partner offline without one", partner("MESSAGE", "", "RECEIVED", 0, "Cy", "cy@x.org"),
            false, Origin::Default, false },
        { "partner with an unsafe address",
            partner("MESSAGE", "", "RECEIVED", 0, "Cy", "../cy@x.org"), true, Origin::Default,
            false },
        { "group: local picture", group("INFO", "", "RECEIVED", "Bob", "g7.jpg"), true,
            Origin::Local, false },
        { "group: local name gets no suffix", group("INFO", "", "RECEIVED", "Bob", "g8"), false,
            Origin::Local, false },
        { "group without a picture, online", group("INFO", "", "RECEIVED", "Bob", ""), true,
            Origin::GroupDefault, false },
        { "group without a picture, offline", group("INFO", "", "RECEIVED", "Bob", ""), false,
            Origin::GroupDefault, false },
        { "group picture offline", group("INFO", "", "RECEIVED", "Bob", "g9"), false,
            Origin::GroupDefault, false },
        { "group with an unsafe picture name", group("INFO", "", "RECEIVED", "Bob", "../g7.jpg"),
            true, Origin::GroupDefault, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setOnline(c.online);
        Row *row = rowFor(c.record);
        EXPECT_EQ(row->pictureOrigin(), c.origin);
        EXPECT_EQ(row->pictureFetch() != nullptr, c.fetches);
        if (c.origin == Origin::Default)
            EXPECT_EQ(row->shownPicture(), userPic);
        else if (c.origin == Origin::GroupDefault)
            EXPECT_EQ(row->shownPicture(), groupPic);
        else
            EXPECT_EQ(row->shownPicture().size(), QSize(20, 20));
    }
    // Checked before the fetching part starts, so the request list below holds what the two new
    // rows asked for and nothing earlier.
    EXPECT_TRUE(server.requested().isEmpty());

    setOnline(true);
    Row *partnerRow = rowFor(partner("MESSAGE", "", "RECEIVED", 0, "Cy", "cy@x.org"));
    Row *groupRow = rowFor(group("INFO", "", "RECEIVED", "Bob", "g9"));
    EXPECT_EQ(partnerRow->pictureOrigin(), Origin::Default) << "until the picture comes";
    EXPECT_EQ(groupRow->pictureOrigin(), Origin::GroupDefault) << "until the picture comes";
    // Waiting runs the event loop, without which no reply could arrive. Both fetches run at once
    // and may reach the server in either order, hence the sort further down.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return partnerRow->pictureOrigin() == Origin::Server
                && groupRow->pictureOrigin() == Origin::Server;
        },
        5000));
    EXPECT_EQ(partnerRow->shownPicture().size(), QSize(40, 30));
    EXPECT_EQ(groupRow->shownPicture().size(), QSize(41, 31));
    QStringList asked = server.requested();
    asked.sort();
    EXPECT_EQ(asked,
        (QStringList { "/gcm_server_php/TovraGroupsProfilePic/g9.jpg",
            "/gcm_server_php/TovraUserProfilePic/cy.jpg" }));
    EXPECT_FALSE(QFileInfo::exists(QDir(thumbs).filePath("cy.jpg"))) << "shown, never stored";
}

// A row bound again to its chat (a new message came in) keeps the server's
// picture; bound to another chat it shows that one's.
TEST_F(ContactsChatRendererTest, ANewMessageKeepsTheChatsServerPicture)
{
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/cy.jpg", "image/jpeg", jpeg(Qt::blue, QSize(40, 30)));
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/dee.jpg", "image/jpeg", jpeg(Qt::red, QSize(42, 32)));
    server.serveFile("/gcm_server_php/TovraGroupsProfilePic/g9.jpg", "image/jpeg",
        jpeg(Qt::blue, QSize(41, 31)));
    struct Case
    {
        const char *what;
        QVariantMap first, then;
        QSize shownThen; // empty: the default until the new picture comes
        int fetchesThen;
    };
    // The first two cases keep person or group and change the message, or the sender too: the
    // picture stays and no request is made. The third goes from cy to dee, so the default shows
    // until one new fetch has brought dee's 42 by 32 picture.
    const Case cases[] {
        { "a partner's new message", partner("MESSAGE", "hi", "RECEIVED", 0, "Cy", "cy@x.org"),
            partner("MESSAGE", "again", "RECEIVED", 1, "Cy", "cy@x.org"), QSize(40, 30), 0 },
        { "a group's new message", group("INFO", "hi", "RECEIVED", "Bob", "g9"),
            group("INFO", "again", "RECEIVED", "Ann", "g9"), QSize(41, 31), 0 },
        { "another partner", partner("MESSAGE", "hi", "RECEIVED", 0, "Cy", "cy@x.org"),
            partner("MESSAGE", "hi", "RECEIVED", 0, "Dee", "dee@x.org"), QSize(), 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row *row = rowFor(c.first);
        // The first picture must have arrived before the row is bound again, or there would be no
        // server picture to keep.
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->pictureOrigin() == Origin::Server; }, 5000));
        // Requests are counted from here, so the first fetch of this case and those of earlier
        // cases do not matter.
        const QStringList asked = server.requested();
        row->setData(c.then);
        EXPECT_EQ(row->texts().message, Row::textsFor(c.then, u"Me"_s).message);
        if (c.shownThen.isValid()) {
            EXPECT_EQ(row->pictureOrigin(), Origin::Server);
            EXPECT_EQ(row->shownPicture().size(), c.shownThen);
        } else {
            EXPECT_EQ(row->pictureOrigin(), Origin::Default);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return row->pictureOrigin() == Origin::Server; }, 5000));
            EXPECT_EQ(row->shownPicture().size(), QSize(42, 32));
        }
        // Gives an unwanted request time to reach the server; counted at once, a wrong fetch could
        // still look like none.
        QTest::qWait(50);
        EXPECT_EQ(server.requested().size() - asked.size(), c.fetchesThen);
    }
}

} // namespace
