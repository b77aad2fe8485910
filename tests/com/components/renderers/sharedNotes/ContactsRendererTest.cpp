#include "com/components/renderers/sharedNotes/ContactsRenderer.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/views/HomeDrawer.h"
#include "native/ScriptedNativeBridge.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempAppDir.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using Row = ContactsRenderer;
using Kind = ContactsRenderer::Kind;
using Origin = ContactsRenderer::PictureOrigin;

QVariantMap pick(const QString &name, const QString &email, bool selected = false)
{
    return { { "MyFriendsName", name }, { "MyFriendsEmailID", email }, { "Selected", selected },
        { "ShareID", 0 } };
}

QVariantMap phoneBookSearch(const QString &status, const QString &name = u" Ann Lee "_s,
    const QString &email = u"Ann@X.org"_s)
{
    return { { "TYPE", "SEARCH_PHONEBOOK" }, { "Name", name }, { "Email", email },
        { "RequestStatus", status }, { "RequestMessage", "Hi there" }, { "isuser", "true" } };
}

QVariantMap serverRow(const QVariant &location, const QString &email = u"Bob@Y.org"_s)
{
    QVariantMap row { { "TYPE", "SEARCH_GLOBAL" }, { "Name", "Bob" }, { "Email", email } };
    if (location.isValid())
        row.insert("Location", location);
    return row;
}

// The share dialog as a row sees it: on the pop-up stack by name, with its
// list and what it was handed.
class FakeShareHost : public Popup, public ContactPickHost
{
public:
    FakeShareHost()
        : Popup(QString(Row::SHARE_POPUP))
    {
    }
    QSize sizeHint() const override { return { 480, 600 }; }
    ObservableList<QVariant> &pickRecords() override { return records; }
    void setPicked(const QList<ShareRecipient> &people) override { picked.append(people); }
    void shareSelectedChats() override { ++forwards; }

    ObservableList<QVariant> records;
    QList<QList<ShareRecipient>> picked;
    int forwards = 0;
};

class ContactsRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppModel &m = AppModel::getInstance();
        savedDensity = m.deviceRes;
        m.deviceRes = u"LOW"_s;
        m.clearPopups();
        setOnline(true);
        thumbs = MediaFolder::thumbnailFolder();
        ASSERT_TRUE(QDir().mkpath(thumbs));
        ASSERT_TRUE(server.isListening());
        PictureServer::setBase(server.url({}).toString());
        ThumbnailFetch::setLimits(0, 3000);
    }

    void TearDown() override
    {
        rows.clear();
        stage.reset();
        AppModel &m = AppModel::getInstance();
        m.clearPopups();
        m.deviceRes = savedDensity;
        setOnline(false);
        ThumbnailFetch::setLimits(0, 0);
        QSettings().remove(QString(PictureServer::SETTINGS_KEY));
    }

    static void setOnline(bool online)
    {
        AppModel &m = AppModel::getInstance();
        m.bWIFIConnected = online;
        m.bNetConnected = false;
    }

    void openScreen(const QString &name)
    {
        if (!stage) {
            stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
            PopupStackBinding::bind(*stage);
            stage->show();
        }
        stage->screens()->pushScreen([name] { return new Screen(name); });
    }

    FakeShareHost *openShareHost(const QList<QVariantMap> &records = {})
    {
        auto *host = new FakeShareHost;
        for (const QVariantMap &r : records)
            host->records.append(r);
        host->open(stage->screens()->activeScreen(), true);
        return host;
    }

    Popup *openNamedPopup(const QString &name)
    {
        Popup *popup = UiRegistry::createPopup(name);
        // Room for the rows it holds in these tests.
        popup->setMinimumSize(480, 600);
        popup->open(stage->screens()->activeScreen(), true);
        return popup;
    }

    // A row in the top pop-up, else on the active screen.
    Row *rowFor(const QVariantMap &record)
    {
        QWidget *window = AppModel::getInstance().topPopup();
        if (!window)
            window = stage->screens()->activeScreen();
        auto *row = new Row(window);
        row->setData(record);
        row->setGeometry(0, 0, 480, row->heightForWidth(480));
        row->show();
        rows.append(row);
        return row;
    }

    static void tap(Row *row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3)); }

    QString topName() const { return AppModel::getInstance().topPopupName(); }
    QVariantMap topData() const
    {
        auto *p = qobject_cast<PlaceholderPopup *>(AppModel::getInstance().topPopup());
        return p ? p->data().toMap() : QVariantMap();
    }

    void writePicture(const QString &name, QColor colour)
    {
        QImage image(QSize(20, 20), QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QDir(thumbs).filePath(name), "JPG"));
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

    TempAppDir home;
    ScriptedNativeBridge bridge;
    LoopbackHttpServer server;
    std::unique_ptr<Stage> stage;
    QList<QPointer<Row>> rows;
    QString thumbs;
    QString savedDensity;
};

// --- What a record is and shows ---

TEST(ContactsRendererKinds, SevenKindsByPrecedence)
{
    struct Case
    {
        const char *what;
        QVariantMap record;
        Kind kind;
    };
    const Case cases[] {
        { "request", { { "TYPE", "MY_REQUESTS" } }, Kind::Request },
        { "request wins over a pick name", { { "TYPE", "MY_REQUESTS" }, { "MyFriendsName", "A" } },
            Kind::Request },
        { "pick", pick("Ann", "a@x.org"), Kind::Pick },
        { "pick with an empty TYPE", { { "TYPE", "" }, { "MyFriendsName", "A" } }, Kind::Pick },
        { "pick name of no value still picks", { { "MyFriendsName", QVariant() } }, Kind::Pick },
        { "a TYPE beats a pick name", { { "TYPE", "MY_CONTACTS" }, { "MyFriendsName", "A" } },
            Kind::Buddy },
        { "suggestion", { { "TYPE", "SUGGESTION" } }, Kind::Suggestion },
        { "buddy", { { "TYPE", "MY_CONTACTS" } }, Kind::Buddy },
        { "phone-book search", phoneBookSearch("NO"), Kind::PhonebookSearch },
        { "server search", serverRow({}), Kind::ServerSearch },
        { "phone book", { { "TYPE", "ALL_CONTACTS" } }, Kind::Phonebook },
        { "unknown TYPE", { { "TYPE", "GROUP" }, { "MyFriendsName", "A" } }, Kind::Other },
        { "types are exact", { { "TYPE", "my_contacts" } }, Kind::Other },
        { "nothing", {}, Kind::Other },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Row::kindOf(c.record), c.kind) << c.what;
}

TEST(ContactsRendererKinds, TextsAndButtonByRecord)
{
    struct Case
    {
        const char *what;
        QVariantMap record;
        const char *name;
        const char *second;
        const char *button;
        bool enabled;
    };
    const Case cases[] {
        { "pick: name trimmed, address as stored", pick("  Ann ", "Ann@X.org"), "Ann", "Ann@X.org",
            "", false },
        { "search, request sent", phoneBookSearch("SENT"), "Ann Lee", "Ann@X.org", "Sent", false },
        { "search, request received", phoneBookSearch("RECEIVED"), "Ann Lee\nAnn@X.org", "Hi there",
            "Accept", true },
        { "search, buddy", phoneBookSearch("FRIEND"), "Ann Lee", "Ann@X.org", "", false },
        { "search, invited", phoneBookSearch("INVITED"), "Ann Lee", "Ann@X.org", "Invited", false },
        { "search, nobody", phoneBookSearch("NO"), "Ann Lee", "Ann@X.org", "Add", true },
        { "server row with a location", serverRow("Pune"), "Bob", "Pune", "", false },
        { "server row, location never set", serverRow("Add location"), "Bob", "Location unknown",
            "", false },
        { "server row, empty location", serverRow(""), "Bob", "Location unknown", "", false },
        { "server row, blank location", serverRow("  "), "Bob", "Location unknown", "", false },
        { "server row, no location", serverRow({}), "Bob", "Location unknown", "", false },
        { "a kind drawn later: its Name only",
            { { "TYPE", "MY_CONTACTS" }, { "Name", " Cy " }, { "EmailID", "c@x.org" } }, "Cy", "",
            "", false },
        { "a request row has no Name", { { "TYPE", "MY_REQUESTS" }, { "ToUserName", "Di" } }, "",
            "", "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Row::Texts t = Row::textsFor(c.record);
        EXPECT_EQ(t.name, QString::fromUtf8(c.name));
        EXPECT_EQ(t.second, QString::fromUtf8(c.second));
        EXPECT_EQ(t.button, QString::fromUtf8(c.button));
        EXPECT_EQ(t.buttonEnabled, c.enabled);
    }
}

TEST(ContactsRendererKinds, SizesByDensityAndTheTextColumn)
{
    struct Case
    {
        const char *density;
        int picture, radius, gap, nameFont, buttonWidth, checkBox, column480;
    };
    const Case cases[] {
        { "LOW", 65, 10, 6, 20, 90, 52, 480 - 105 - 65 - 4 * 6 },
        { "MEDIUM", 75, 10, 8, 26, 120, 64, 480 - 120 - 75 - 4 * 8 },
        { "HIGH", 85, 10, 15, 26, 120, 64, 480 - 120 - 85 - 4 * 15 },
        { "VERY_HIGH", 105, 15, 15, 28, 120, 64, 480 - 150 - 105 - 4 * 15 },
        { "VERY_VERY_HIGH", 140, 20, 15, 39, 180, 0, 480 - 220 - 140 - 4 * 15 },
        { "unknown: as HIGH", 85, 10, 15, 26, 120, 64, 480 - 120 - 85 - 4 * 15 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        const Row::Metrics m = Row::metricsFor(QString::fromUtf8(c.density));
        EXPECT_EQ(m.picture, c.picture);
        EXPECT_EQ(m.radius, c.radius);
        EXPECT_EQ(m.gap, c.gap);
        EXPECT_EQ(m.nameFont, c.nameFont);
        EXPECT_EQ(m.buttonWidth, c.buttonWidth);
        EXPECT_EQ(m.checkBox, c.checkBox);
        EXPECT_EQ(Row::textColumnWidth(480, m), c.column480);
    }
    EXPECT_EQ(Row::textColumnWidth(100, Row::metricsFor("LOW")), 1) << "never below one pixel";
}

TEST(ContactsRendererKinds, OnlyASafeLocalPartNamesAPicture)
{
    PictureServer::setBase(u"http://127.0.0.1:9"_s);
    struct Case
    {
        const char *address;
        const char *local;
    };
    const Case cases[] {
        { "ann@x.org", "ann" },
        { "Ann.Lee@x.org", "Ann.Lee" },
        { "no-at-sign", "no-at-sign" },
        { "../up@x.org", "" },
        { "a/b@x.org", "" },
        { "..@x.org", "" },
        { "@x.org", "" },
        { "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const QString local = Row::localPart(QString::fromUtf8(c.address));
        EXPECT_EQ(local, QString::fromUtf8(c.local));
        const QUrl url = Row::serverPictureUrl(QString::fromUtf8(c.address));
        if (local.isEmpty())
            EXPECT_TRUE(url.isEmpty());
        else
            EXPECT_EQ(url.toString(),
                u"http://127.0.0.1:9/gcm_server_php/TovraUserProfilePic/"_s + local + u".jpg"_s);
    }
    EXPECT_EQ(Row::serverPictureUrl(u"a b@x.org"_s).toString(QUrl::FullyEncoded),
        u"http://127.0.0.1:9/gcm_server_php/TovraUserProfilePic/a%20b.jpg"_s);
    QSettings().remove(QString(PictureServer::SETTINGS_KEY));
}

// --- Bound rows ---

TEST_F(ContactsRendererTest, CheckBoxByHost)
{
    struct Case
    {
        const char *screen;
        const char *popup; // "" none, else a share host or a placeholder of that name
        bool shown;
    };
    const Case cases[] {
        { "CreateNoteView", "GCMSharePopup", true },
        { "Homescreen", "GCMSharePopup", true },
        { "SharedNoteView", "GCMSharePopup", true },
        { "UserChatView", "GCMSharePopup", false },
        { "SharedNoteView", "", false },
        { "SharedNoteView", "FindUserPopup", false },
        { "UserChatView", "", false },
        { "BroadcastListView", "", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " / " + c.popup);
        rows.clear();
        stage.reset();
        AppModel::getInstance().clearPopups();
        openScreen(QString::fromUtf8(c.screen));
        const QString popup = QString::fromUtf8(c.popup);
        if (popup == Row::SHARE_POPUP)
            openShareHost();
        else if (!popup.isEmpty())
            openNamedPopup(popup);
        Row *ticked = rowFor(pick("Ann", "a@x.org", true));
        Row *unticked = rowFor(pick("Bob", "b@x.org", false));
        EXPECT_EQ(ticked->checkBox()->isVisible(), c.shown);
        EXPECT_TRUE(ticked->checkBox()->isChecked());
        EXPECT_FALSE(unticked->checkBox()->isChecked());
    }
}

TEST_F(ContactsRendererTest, RowsShowTheirTextsCutToTheColumn)
{
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    const QString longName = QString(60, u'W');
    Row *row = rowFor(phoneBookSearch("RECEIVED", longName, u"ann@x.org"_s));
    EXPECT_EQ(row->nameText(), longName + u"\nann@x.org"_s);
    const QStringList shown = row->nameLabel()->text().split(u'\n');
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).endsWith(u'\u2026')) << shown.at(0).toStdString();
    EXPECT_EQ(shown.at(1), u"ann@x.org"_s);
    const int column = Row::textColumnWidth(480, Row::metricsFor("LOW"));
    EXPECT_LE(QFontMetrics(row->nameLabel()->font()).horizontalAdvance(shown.at(0)), column);
    EXPECT_EQ(row->secondLabel()->text(), u"Hi there"_s);
    EXPECT_TRUE(row->button()->isVisible());
    EXPECT_EQ(row->button()->text(), u"Accept"_s);

    // Bound again to a row without a button: nothing of the first stays.
    row->setData(serverRow("Pune"));
    EXPECT_EQ(row->nameLabel()->text(), u"Bob"_s);
    EXPECT_EQ(row->secondLabel()->text(), u"Pune"_s);
    EXPECT_FALSE(row->button()->isVisible());
}

// --- Taps in the share dialog ---

TEST_F(ContactsRendererTest, TickingWritesTheTickedPeopleInListOrderAsStored)
{
    openScreen("CreateNoteView");
    FakeShareHost *host = openShareHost(
        { pick("Ann", "Ann@X.org"), pick("Bob", "bob@x.org"), pick("Cy", "cy@x.org") });
    Row *ann = rowFor(host->records.at(0).toMap());
    Row *cy = rowFor(host->records.at(2).toMap());

    tap(cy);
    tap(ann);
    QTest::mouseClick(cy->checkBox(), Qt::LeftButton); // the box itself: untick Cy
    ASSERT_EQ(host->picked.size(), 3);
    EXPECT_EQ(host->picked.at(0), (QList<ShareRecipient> { { "cy@x.org", "Cy", "" } }));
    EXPECT_EQ(host->picked.at(1),
        (QList<ShareRecipient> { { "Ann@X.org", "Ann", "" }, { "cy@x.org", "Cy", "" } }))
        << "list order, the address as stored";
    EXPECT_EQ(host->picked.at(2), (QList<ShareRecipient> { { "Ann@X.org", "Ann", "" } }));
    EXPECT_TRUE(host->records.at(0).toMap().value("Selected").toBool());
    EXPECT_FALSE(host->records.at(2).toMap().value("Selected").toBool());
    EXPECT_TRUE(ann->checkBox()->isChecked());
    EXPECT_FALSE(cy->checkBox()->isChecked());

    tap(ann);
    EXPECT_EQ(host->picked.last(), QList<ShareRecipient> {}) << "nothing ticked";
    EXPECT_EQ(host->forwards, 0);
}

TEST_F(ContactsRendererTest, TickTwoThenUntickTheFirstLeavesTheSecond)
{
    openScreen("CreateNoteView");
    FakeShareHost *host = openShareHost({ pick("Ann", "a@x.org"), pick("Bob", "B@x.org") });
    Row *ann = rowFor(host->records.at(0).toMap());
    Row *bob = rowFor(host->records.at(1).toMap());
    tap(ann);
    tap(bob);
    tap(ann);
    EXPECT_EQ(host->picked.last(), (QList<ShareRecipient> { { "B@x.org", "Bob", "" } }));
    EXPECT_FALSE(ann->checkBox()->isChecked());
    EXPECT_TRUE(bob->checkBox()->isChecked());
}

TEST_F(ContactsRendererTest, PickingOverTheChatForwardsToTheLowerCasedAddress)
{
    openScreen("UserChatView");
    FakeShareHost *host = openShareHost({ pick("Ann Lee", "Ann@X.org") });
    Row *ann = rowFor(host->records.at(0).toMap());

    setOnline(false);
    tap(ann);
    EXPECT_EQ(bridge.toasts(), QStringList { QString(Row::OFFLINE) });
    EXPECT_TRUE(host->picked.isEmpty());
    EXPECT_EQ(host->forwards, 0);

    setOnline(true);
    tap(ann);
    ASSERT_EQ(host->picked.size(), 1);
    EXPECT_EQ(host->picked.at(0), (QList<ShareRecipient> { { "ann@x.org", "Ann Lee", "" } }));
    EXPECT_EQ(host->forwards, 1);
    EXPECT_FALSE(host->records.at(0).toMap().value("Selected").toBool()) << "nothing ticked";
}

// --- Taps in the user search ---

TEST_F(ContactsRendererTest, ABuddyFoundInThePhoneBookOpensTheChat)
{
    openScreen("SharedNoteView");
    QPointer<Popup> find = openNamedPopup("FindUserPopup");
    Row *row = rowFor(phoneBookSearch("FRIEND", u" Ann Lee "_s, u" Ann@X.org "_s));
    tap(row);
    EXPECT_TRUE(find.isNull() || !find->isOpen());
    EXPECT_EQ(topName(), QString());
    Screen *chat = stage->screens()->activeScreen();
    ASSERT_EQ(stage->screens()->activeScreenName(), u"UserChatView"_s);
    const auto data = chat->data().value<OptionDataClass>();
    EXPECT_EQ(data.Type, u"ann@x.org"_s);
    EXPECT_EQ(data.Action, u"Ann Lee"_s);
    EXPECT_TRUE(data.Mode.isNull()) << "a one-to-one chat";
}

TEST_F(ContactsRendererTest, SearchButtonsOpenTheLookUpOverTheSearch)
{
    struct Case
    {
        const char *status;
        bool opens;
    };
    const Case cases[] { { "NO", true }, { "RECEIVED", true }, { "SENT", false },
        { "INVITED", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        rows.clear();
        stage.reset();
        AppModel::getInstance().clearPopups();
        openScreen("SharedNoteView");
        Popup *find = openNamedPopup("FindUserPopup");
        Row *row = rowFor(phoneBookSearch(QString::fromUtf8(c.status)));
        // Through the window, as a finger's tap comes: to the widget under it.
        QWidget *button = row->button();
        QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
            button->mapTo(button->window(), button->rect().center()));
        EXPECT_FALSE(row->record().value("Selected").toBool()) << "the tap is the button's alone";
        if (!c.opens) {
            EXPECT_EQ(topName(), u"FindUserPopup"_s);
            continue;
        }
        ASSERT_EQ(topName(), QString(Row::LOOK_UP_POPUP));
        EXPECT_EQ(topData(), (QVariantMap { { "srchEmail", "ann@x.org" } }));
        EXPECT_EQ(qobject_cast<Popup *>(AppModel::getInstance().topPopup())->owner(), find)
            << "over the search, not over the row";
    }
}

TEST_F(ContactsRendererTest, AServerResultOpensTheLookUpOfBuddies)
{
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    Row *row = rowFor(serverRow("Pune", u"Bob@Y.org"_s));
    tap(row);
    ASSERT_EQ(topName(), QString(Row::LOOK_UP_POPUP));
    EXPECT_EQ(topData(),
        (QVariantMap { { "srchEmail", "bob@y.org" }, { "frndName", "Bob" },
            { "openType", "CHECK_IS_BUDDY" } }));
}

// --- Pictures ---

TEST_F(ContactsRendererTest, PicturesLocalFirstThenServerUnlessOffline)
{
    writePicture("ann.jpg", Qt::red);
    writePicture("bob.jpg", Qt::green);
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/bob.jpg", "image/jpeg", jpeg(Qt::blue, QSize(40, 30)));
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/eve.jpg", "image/jpeg", jpeg(Qt::blue, QSize(41, 31)));
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    const QImage &fallback = CardIconModel::getInstance().getIcon("User_Pic");

    struct Case
    {
        const char *what;
        QVariantMap record;
        Origin origin;
    };
    const Case cases[] {
        { "pick row: local", pick("Ann", "ann@x.org"), Origin::Local },
        { "pick row without a local picture", pick("Cy", "cy@x.org"), Origin::Default },
        { "buddy in the phone-book search: local", phoneBookSearch("FRIEND", "Ann", "ann@x.org"),
            Origin::Local },
        { "other phone-book search rows: default", phoneBookSearch("NO", "Ann", "ann@x.org"),
            Origin::Default },
        { "server row: local beats the server", serverRow("Pune", "bob@y.org"), Origin::Local },
        { "unsafe local part: default", serverRow("Pune", "../ann@y.org"), Origin::Default },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row *row = rowFor(c.record);
        EXPECT_EQ(row->pictureOrigin(), c.origin);
        EXPECT_EQ(row->pictureFetch(), nullptr);
        if (c.origin == Origin::Default)
            EXPECT_EQ(row->shownPicture(), fallback);
        else
            EXPECT_EQ(row->shownPicture().size(), QSize(20, 20));
    }

    setOnline(false);
    Row *offline = rowFor(serverRow("Pune", "eve@y.org"));
    EXPECT_EQ(offline->pictureOrigin(), Origin::Default);
    EXPECT_EQ(offline->pictureFetch(), nullptr) << "nothing fetched offline";

    setOnline(true);
    Row *online = rowFor(serverRow("Pune", "eve@y.org"));
    EXPECT_EQ(online->pictureOrigin(), Origin::Default) << "until the picture comes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->pictureOrigin() == Origin::Server; }, 5000));
    EXPECT_EQ(online->shownPicture().size(), QSize(41, 31));
    EXPECT_FALSE(online->picture()->pixmap().isNull());
    EXPECT_EQ(server.requested(), QStringList { "/gcm_server_php/TovraUserProfilePic/eve.jpg" });
    EXPECT_FALSE(QFileInfo::exists(QDir(thumbs).filePath("eve.jpg"))) << "shown, never stored";
}

TEST_F(ContactsRendererTest, AFailedServerPictureKeepsTheDefault)
{
    server.route("/gcm_server_php/TovraUserProfilePic/zed.jpg", { 404, "text/plain", "no", {} });
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    Row *row = rowFor(serverRow("Pune", "zed@y.org"));
    ASSERT_NE(row->pictureFetch(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->pictureFetch() == nullptr; }, 5000));
    EXPECT_EQ(row->pictureOrigin(), Origin::Default);
    EXPECT_EQ(row->shownPicture(), CardIconModel::getInstance().getIcon("User_Pic"));
}

TEST_F(ContactsRendererTest, ARecycledRowNeverShowsTheLatePictureOfItsLastRecord)
{
    LoopbackHttpServer::Reply slow;
    slow.hang = true;
    server.route("/gcm_server_php/TovraUserProfilePic/kim.jpg", slow);
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/lou.jpg", "image/jpeg", jpeg(Qt::blue, QSize(42, 32)));
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    Row *row = rowFor(serverRow("Pune", "lou@y.org"));
    ASSERT_NE(row->pictureFetch(), nullptr);
    row->setData(serverRow("Goa", "kim@y.org"));
    ASSERT_NE(row->pictureFetch(), nullptr);
    row->setData(pick("Ann", "ann@x.org"));
    EXPECT_EQ(row->pictureFetch(), nullptr) << "the running fetch is dropped";
    QTest::qWait(300);
    EXPECT_EQ(row->pictureOrigin(), Origin::Default);
    EXPECT_EQ(row->shownPicture(), CardIconModel::getInstance().getIcon("User_Pic"));
}

} // namespace
