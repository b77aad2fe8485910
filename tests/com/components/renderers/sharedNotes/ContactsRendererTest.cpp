/*
 * Checks the contact row that serves pick lists, user search, requests, suggestions, buddies and
 * the phone book. Static functions first sort a record into a kind and derive its texts, button,
 * sizes and picture address, which tables of cases test without a window. The fixture tests then
 * put rows on a screen or in a pop-up, since the same record behaves differently by host: a tap
 * can tick, forward, open a chat or open a pop-up. Fake hosts stand in for the share dialog, the
 * new-group screen and the participants pop-up and record what a row writes to them. A screen must
 * be open, and its pop-up if there is one, before a row is made.
 */
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/PictureServer.h"
#include "com/model/ReadableSize.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "support/DrawnColour.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempAppDir.h"
#include "support/WholeText.h"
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

// A pick record has no TYPE; the presence of MyFriendsName is what makes it one. Its address is
// under MyFriendsEmailID, not under Email or EmailID as in other kinds.
QVariantMap pick(const QString &name, const QString &email, bool selected = false)
{
    return { { "MyFriendsName", name }, { "MyFriendsEmailID", email }, { "Selected", selected },
        { "ShareID", 0 } };
}

// A phone-book search hit. RequestStatus decides its button and whether the second line is the
// address or the request message. The name has blanks around it to show where it is trimmed and
// where it is passed on.
QVariantMap phoneBookSearch(const QString &status, const QString &name = u" Ann Lee "_s,
    const QString &email = u"Ann@X.org"_s)
{
    return { { "TYPE", "SEARCH_PHONEBOOK" }, { "Name", name }, { "Email", email },
        { "RequestStatus", status }, { "RequestMessage", "Hi there" }, { "isuser", "true" } };
}

// A request carries both ends: the To fields name the person shown for a sent request, the From
// fields the one shown for a received request. An invalid toName leaves the key out, so the row
// has only the address to show.
QVariantMap request(const QString &type, int status, const QVariant &toName = u"Di Ray"_s,
    const QString &invite = u"REQUEST"_s)
{
    QVariantMap row { { "TYPE", "MY_REQUESTS" }, { "RequestType", type },
        { "InviteRequestType", invite }, { "Status", status }, { "ToEmailID", "Di@X.org" },
        { "FromEmailID", "Fay@Y.org" }, { "FromUserName", " Fay " }, { "Message", "Be my buddy" },
        { "ServerRequestID", 41 } };
    if (toName.isValid())
        row.insert("ToUserName", toName);
    return row;
}

// A phone-book record. The isuser flag is weighed together with the status: INVITED gives an Add
// button for a user but a disabled Invited one for somebody who is not.
QVariantMap phoneBook(bool isUser, const QString &status, const QString &email = u"Gus@Z.org"_s)
{
    return { { "TYPE", "ALL_CONTACTS" }, { "Name", " Gus " }, { "Email", email },
        { "isuser", isUser }, { "RequestStatus", status }, { "RequestMessage", "Add me" },
        { "ServerRequestID", 77 } };
}

// An invalid location leaves the key out, which lets the cases tell a missing location from an
// empty one; both must read "Location unknown".
QVariantMap suggestion(const QVariant &location, const QString &email = u"Hal@Z.org"_s)
{
    QVariantMap row { { "TYPE", "SUGGESTION" }, { "Name", " Hal " }, { "Email", email } };
    if (location.isValid())
        row.insert("Location", location);
    return row;
}

// A buddy keeps the address under EmailID. Name and address have blanks around them, so the tests
// can see which uses trim and which show the value as stored.
QVariantMap buddy(const QString &name = u" Ivy Oak "_s, const QString &email = u" Ivy@Z.org "_s)
{
    return { { "TYPE", "MY_CONTACTS" }, { "Name", name }, { "EmailID", email },
        { "Selected", false } };
}

// A pick record with the user id that the new-group screen needs as its third string; in a plain
// pick record that id is missing and comes out empty.
QVariantMap groupPick(const QString &name, const QString &email, const QString &userId)
{
    QVariantMap row = pick(name, email);
    row.insert("FriendsUserID", userId);
    return row;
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
    // The name matters: rows behave as in the share dialog when the pop-up on the stack is called
    // SHARE_POPUP.
    FakeShareHost()
        : Popup(QString(Row::SHARE_POPUP))
    {
    }
    QSize sizeHint() const override { return { 480, 600 }; }
    // Hands out the list itself and not a copy, so a Selected flag set by a row shows up in the
    // records the test reads.
    ObservableList<QVariant> &pickRecords() override { return records; }
    // Keeps one entry per call, so a test can check how often a row wrote and what it wrote each
    // time, also when the list was empty.
    void setPicked(const QList<ShareRecipient> &people) override { picked.append(people); }
    void shareSelectedChats() override { ++forwards; }

    ObservableList<QVariant> records;
    QList<QList<ShareRecipient>> picked;
    int forwards = 0;
};

// The new-group screen as a row sees it: the active screen by name, with its
// list and the three selection strings it keeps.
class FakeGroupScreen : public Screen, public ContactPickHost
{
public:
    FakeGroupScreen()
        : Screen(QString(Row::NEW_GROUP_SCREEN))
    {
    }
    ObservableList<QVariant> &pickRecords() override { return records; }
    void setPicked(const QList<ShareRecipient> &people) override
    {
        QStringList emails, names, ids;
        for (const ShareRecipient &p : people) {
            emails.append(p.email);
            names.append(p.name);
            ids.append(p.userId);
        }
        strShareEmailID = emails.join(u';');
        strShareFriendNames = names.join(u';');
        strFriendsUserID = ids.join(u';');
        ++writes;
    }

    ObservableList<QVariant> records;
    QString strShareEmailID, strShareFriendNames, strFriendsUserID;
    int writes = 0;
};

// The add-participants pop-up over group info: it reads Selected itself.
class FakeParticipantsHost : public Popup, public ContactPickHost
{
public:
    FakeParticipantsHost()
        : Popup(QString(Row::ADD_PARTICIPANTS_POPUP))
    {
    }
    QSize sizeHint() const override { return { 480, 600 }; }
    ObservableList<QVariant> &pickRecords() override { return records; }
    // Counts the calls and drops the people, as the test only needs to know that a row does not
    // call this here.
    void setPicked(const QList<ShareRecipient> &) override { ++writes; }

    ObservableList<QVariant> records;
    int writes = 0;
};

// Unlike the chat-row fixture this one makes no stage in SetUp, because the screen's name is part
// of what is tested. Each test opens its own screen, then a pop-up if needed, then the rows.
class ContactsRendererTest : public ::testing::Test
{
protected:
    // Left-over pop-ups must be cleared, since rowFor() puts rows into the top pop-up. The server
    // base has to be set before the first row is bound, because binding can start a fetch.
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

    // The stage is destroyed before the pop-up list is cleared and before the density is restored,
    // so the rows are gone when the shared values change. Tests that change deviceRes themselves
    // rely on this restore.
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
        // The name is captured by value, so the factory does not depend on the caller's string
        // when the stack runs it.
        openScreen([name] { return new Screen(name); });
    }

    // Makes the stage on the first call and pushes onto the same one afterwards. A test that wants
    // a fresh stage for each case must therefore reset it first, as the loops below do.
    void openScreen(const std::function<Screen *()> &make)
    {
        if (!stage) {
            stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
            PopupStackBinding::bind(*stage);
            stage->show();
        }
        stage->screens()->pushScreen(make);
    }

    // The screen is made by the stack's factory, so it is fetched back as the active screen and
    // filled after it has opened. The stack owns it; the returned pointer is only good while the
    // screen is up.
    FakeGroupScreen *openGroupScreen(const QList<QVariantMap> &records)
    {
        openScreen([] { return new FakeGroupScreen; });
        auto *screen = dynamic_cast<FakeGroupScreen *>(stage->screens()->activeScreen());
        for (const QVariantMap &r : records)
            screen->records.append(r);
        return screen;
    }

    // Fills the list before opening. Needs an open screen, which becomes the pop-up's owner.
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
        // The top pop-up wins over the screen, so a row made after a pop-up was opened lands in
        // it. Making the row first would put it on the screen instead and test another host.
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

    // Clicks near the corner, clear of the button and the check box, so the tap belongs to the
    // row.
    static void tap(Row *row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3)); }

    QString topName() const { return AppModel::getInstance().topPopupName(); }
    // Gives an empty map when no pop-up is open or when the top one is not a placeholder, so a
    // wrong pop-up fails the comparison instead of crashing the test.
    QVariantMap topData() const
    {
        auto *p = qobject_cast<PlaceholderPopup *>(AppModel::getInstance().topPopup());
        return p ? p->data().toMap() : QVariantMap();
    }

    // Local pictures are 20 by 20; the ones served have other sizes, so the size of a shown
    // picture tells its source without comparing JPEG colours, which change in compression.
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

    // Declared before the stage so that the folder, the bridge and the server outlive the widgets
    // that use them.
    TempAppDir home;
    ScriptedNativeBridge bridge;
    LoopbackHttpServer server;
    std::unique_ptr<Stage> stage;
    // The rows belong to the window they were made in. QPointers turn null when that window goes,
    // so the list never owns or deletes them.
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
    // A TYPE that is set decides alone, even an unknown one: GROUP with a pick name is Other, not
    // Pick. Only without a TYPE, or with an empty one, does the pick name count, and then its
    // presence is enough, even with a null value. The comparison is exact, so my_contacts is
    // Other.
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
    // For a received request the name label takes two lines, "Ann Lee" and the address, because
    // the second label is needed for the message. "Add location" is what a location that was never
    // set holds, so it counts as unknown, as do an empty and a blank one. A request row ignores
    // Name and, without a RequestType, falls through to the invitation texts.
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
        { "an unknown kind: its Name only",
            { { "TYPE", "GROUP" }, { "Name", " Cy " }, { "EmailID", "c@x.org" } }, "Cy", "", "",
            false },
        { "a request row reads no Name",
            { { "TYPE", "MY_REQUESTS" }, { "Name", "Zed" }, { "ToUserName", "Di" } }, "Di",
            "Invitation email sent", "Invited", false },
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

TEST(ContactsRendererKinds, RequestSuggestionBuddyAndPhoneBookRows)
{
    // A buddy row's second line depends on the open pop-up: under the share dialog it is the
    // address. Clearing the stack makes sure the table sees the plain text.
    AppModel::getInstance().clearPopups();
    struct Case
    {
        const char *what;
        QVariantMap record;
        const char *name;
        const char *second;
        const char *button;
        bool enabled;
    };
    // For requests the status matters only when they were sent: 2 is declined and offers Resend,
    // while 0 and 1 both read as pending. An INVITATION with status 2 still shows "Invitation
    // email sent". A missing or blank name is replaced by the address. In the phone book a contact
    // who is no user gets Invite whatever the status, except INVITED, and a user with an
    // unexpected status gets Invite too.
    const Case cases[] {
        { "1 sent, declined", request("SENT", 2), "Di Ray", "Request declined", "Resend", true },
        { "1 declined, no name: the address", request("SENT", 2, QVariant()), "Di@X.org",
            "Request declined", "Resend", true },
        { "2 sent, pending", request("SENT", 0), "Di Ray", "Request pending approval", "Sent",
            false },
        { "2 sent, blank name", request("SENT", 0, u"  "_s), "Di@X.org", "Request pending approval",
            "Sent", false },
        { "2 another status", request("SENT", 1), "Di Ray", "Request pending approval", "Sent",
            false },
        { "3 received", request("RECEIVED", 0), "Fay", "Be my buddy", "Accept", true },
        { "4 invitation", request("INVITATION", 0, QVariant(), u"INVITATION"_s), "Di@X.org",
            "Invitation email sent", "Invited", false },
        { "4 invitation with a name", request("INVITATION", 2), "Di Ray", "Invitation email sent",
            "Invited", false },
        { "6 suggestion", suggestion("Pune"), "Hal", "Pune", "", false },
        { "6 suggestion, location never set", suggestion("Add location"), "Hal", "Location unknown",
            "", false },
        { "6 suggestion, empty location", suggestion(""), "Hal", "Location unknown", "", false },
        { "6 suggestion, no location", suggestion({}), "Hal", "Location unknown", "", false },
        { "7 buddy", buddy(), "Ivy Oak", "Tap to see all chat and share history ", "", false },
        { "14 user, sent", phoneBook(true, "SENT"), "Gus\nGus@Z.org", "Add me", "Sent", false },
        { "15 user, received", phoneBook(true, "RECEIVED"), "Gus\nGus@Z.org", "Add me", "Accept",
            true },
        { "16 user, buddy", phoneBook(true, "FRIEND"), "Gus", "Gus@Z.org", "", false },
        { "17 user, nobody", phoneBook(true, "NO"), "Gus", "Gus@Z.org", "Add", true },
        { "17 user, invited", phoneBook(true, "INVITED"), "Gus", "Gus@Z.org", "Add", true },
        { "18 no user, invited", phoneBook(false, "INVITED"), "Gus", "Gus@Z.org", "Invited",
            false },
        { "19 no user", phoneBook(false, "NO"), "Gus", "Gus@Z.org", "Invite", true },
        { "19 no user, even a sent status", phoneBook(false, "SENT"), "Gus", "Gus@Z.org", "Invite",
            true },
        { "19 a user of a status the query never gives", phoneBook(true, "ODD"), "Gus", "Gus@Z.org",
            "Invite", true },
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

// A density class that is not recognised gets the sizes of HIGH. The width left for the texts is
// checked together with the sizes because it is computed from them.
TEST(ContactsRendererKinds, SizesByDensityAndTheTextColumn)
{
    struct Case
    {
        const char *density;
        int picture, radius, gap, nameFont, buttonWidth, checkBox, column480;
    };
    // The last column is written as a sum to show its parts: the button side, the picture and four
    // gaps. LOW gives 480 - 105 - 65 - 24 = 286, VERY_VERY_HIGH 480 - 220 - 140 - 60 = 60. At that
    // largest class the check box size is 0.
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
    // At a width of 100 the same sum would be 100 - 105 - 65 - 24 = -94, so the result is held at
    // one pixel and the text cutting gets a usable width.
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
    // The local part is what stands before the @, with its case kept, or the whole text when there
    // is no @. It becomes a file name and part of a URL, so one with a slash, or one that is just
    // two dots, is turned into an empty string, and so is an address that starts with the @.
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
        // An empty local part must give an empty URL, not one ending in a bare ".jpg".
        if (local.isEmpty())
            EXPECT_TRUE(url.isEmpty());
        else
            EXPECT_EQ(url.toString(),
                u"http://127.0.0.1:9/gcm_server_php/TovraUserProfilePic/"_s + local + u".jpg"_s);
    }
    // A blank is allowed in a local part but must be percent-encoded; FullyEncoded is asked for
    // because the default text form would show it as a blank.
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
    // The box depends on the screen and the pop-up together. The share dialog shows boxes over the
    // note, home and list screens but not over UserChatView, where a tap forwards at once and
    // ticks nothing. The list screen without the dialog has no boxes, while BroadcastListView
    // shows them with no pop-up at all.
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
        // Each case needs its own screen and pop-up, so everything is rebuilt. The old stage goes
        // before the stack is cleared, and the new screen opens before the pop-up it will own.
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
        // The ticked state follows the record even where the box is hidden, so this is checked in
        // each case.
        EXPECT_TRUE(ticked->checkBox()->isChecked());
        EXPECT_FALSE(unticked->checkBox()->isChecked());
    }
}

// A ticked box reads as ticked: a dark mark in it, not only a filled square;
// an unticked one is empty.
TEST_F(ContactsRendererTest, ATickedBoxShowsItsTick)
{
    openScreen(QStringLiteral("CreateNoteView"));
    openShareHost();
    Row *ticked = rowFor(pick("Ann", "a@x.org", true));
    Row *unticked = rowFor(pick("Bob", "b@x.org", false));
    ASSERT_TRUE(ticked->checkBox()->isVisible());
    // Still a finger's target on the smallest phone.
    EXPECT_GE(ticked->checkBox()->height(), ReadableSize::LOW_TARGET_PX);
    EXPECT_GT(tickInkOf(ticked->checkBox()), 20);
    // The unticked box is the control: with nothing measured in it, what is found in the other
    // must come from the tick and not from the frame.
    EXPECT_EQ(tickInkOf(unticked->checkBox()), 0);
}

TEST_F(ContactsRendererTest, RowsShowTheirTextsCutToTheColumn)
{
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    // Sixty wide letters cannot fit the 286 pixel column of the LOW class, while the address below
    // them can.
    const QString longName = QString(60, u'W');
    Row *row = rowFor(phoneBookSearch("RECEIVED", longName, u"ann@x.org"_s));
    EXPECT_EQ(row->nameText(), longName + u"\nann@x.org"_s);
    // Each line of the name label is cut on its own. Cutting the joined text as one would lose the
    // address behind the long name; here only the first line may end in an ellipsis, and
    // nameText() still has the whole.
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
    // The first record had a button and a two-line name. Rows are bound again to other records, so
    // a new bind has to reset the label, the second line and the button's visibility.
    EXPECT_EQ(row->nameLabel()->text(), u"Bob"_s);
    EXPECT_EQ(row->secondLabel()->text(), u"Pune"_s);
    EXPECT_FALSE(row->button()->isVisible());
}

// The pick lists page by a fixed extent before any row is bound: a row of a
// name and one line under it is exactly that tall at every density class.
TEST_F(ContactsRendererTest, ATwoLineRowIsAsTallAsTheExtentTheListsPageBy)
{
    openScreen("SharedNoteView");
    for (const char *density : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        SCOPED_TRACE(density);
        // Set before the row is made so that it takes the sizes of this class; TearDown puts the
        // saved density back.
        AppModel::getInstance().deviceRes = QString::fromLatin1(density);
        Row *row = rowFor(serverRow("Pune"));
        // If the two numbers drifted apart, a list that pages by the fixed extent would no longer
        // line up with its rows.
        EXPECT_EQ(row->heightForWidth(480), Row::rowExtent(Row::metricsFor(density)));
    }
}

TEST_F(ContactsRendererTest, ARowWithAButtonEndsItsTextsWhereItsColumnEnds)
{
    // Share Central's phone book and the user search at the phone sizes the
    // column is cut at.
    QVariantMap phoneBook = phoneBookSearch(u"RECEIVED"_s, u"Bob Stone"_s, u"bob@x.org"_s);
    // Turns a search record into a phone-book one by replacing its TYPE. The variable hides the
    // helper function of the same name for the rest of this test.
    phoneBook.insert("TYPE", "ALL_CONTACTS");
    phoneBook.insert("RequestMessage", "Hi, I'd like to make you my Tovra buddy.");
    QVariantMap search = phoneBookSearch(u"RECEIVED"_s, u"Ann Lee"_s, u"ann@x.org"_s);
    search.insert("RequestMessage", "Hi Ann, I'd like to make you my Tovra buddy, please.");
    // Both records are received requests, so each row has a button, a name with the address under
    // it and a message too long for the column.
    const QList<std::tuple<const char *, const char *, QString, QVariantMap>> cases {
        { "phone-high", "HIGH", QString(ContactsRenderer::SHARE_CENTRAL), phoneBook },
        { "phone-high", "HIGH", u"SharedNoteView"_s, search },
        { "phone-low", "LOW", QString(ContactsRenderer::SHARE_CENTRAL), phoneBook },
        { "phone-very-high", "VERY_HIGH", u"SharedNoteView"_s, search },
    };
    for (const auto &[profile, density, screen, record] : cases) {
        rows.clear();
        stage.reset();
        AppModel::getInstance().deviceRes = QString::fromLatin1(density);
        // Built by hand because openScreen() only knows the 480 pixel test phone, and here the
        // width and density must be those of a named device.
        stage = std::make_unique<Stage>(DeviceProfile::byName(QString::fromLatin1(profile)));
        PopupStackBinding::bind(*stage);
        stage->show();
        stage->screens()->pushScreen([screen] { return new Screen(screen); });
        auto *row = new Row(stage->screens()->activeScreen());
        row->setData(record);
        row->setGeometry(0, 0, stage->width(), row->heightForWidth(stage->width()));
        row->show();
        rows.append(row);
        // Lets pending layout and show events run, so the labels have their final geometry when
        // they are measured.
        QCoreApplication::processEvents();
        ASSERT_TRUE(row->button()->isVisible()) << profile;
        // Two things must hold together: the message was shortened, shown by the ellipsis, and the
        // shortened text then fits its label. A column reckoned too wide would still give an
        // ellipsis but have it clipped under the button.
        EXPECT_TRUE(row->secondLabel()->text().endsWith(u'\u2026')) << profile;
        EXPECT_TRUE(readsWhole(row->secondLabel())) << profile << ' ' << qPrintable(screen);
        EXPECT_TRUE(readsWhole(row->nameLabel())) << profile << ' ' << qPrintable(screen);
    }
}

// --- Taps in the share dialog ---

TEST_F(ContactsRendererTest, TickingWritesTheTickedPeopleInListOrderAsStored)
{
    openScreen("CreateNoteView");
    // Bob stays in the list but gets no row. The host must therefore be given people worked out
    // from the records, not from the rows that happen to exist.
    FakeShareHost *host = openShareHost(
        { pick("Ann", "Ann@X.org"), pick("Bob", "bob@x.org"), pick("Cy", "cy@x.org") });
    Row *ann = rowFor(host->records.at(0).toMap());
    Row *cy = rowFor(host->records.at(2).toMap());

    // Cy is ticked before Ann, yet the second write must be Ann, then Cy: the order is that of the
    // list and not of the taps.
    tap(cy);
    tap(ann);
    QTest::mouseClick(cy->checkBox(), Qt::LeftButton); // the box itself: untick Cy
    // Three taps, three writes. A click on the box must not count twice, once for the box and once
    // for the row around it.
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

    // Unticking the last person still writes, with an empty list; otherwise the host would keep
    // Ann as its choice.
    tap(ann);
    EXPECT_EQ(host->picked.last(), QList<ShareRecipient> {}) << "nothing ticked";
    EXPECT_EQ(host->forwards, 0);
}

// Guards against dropping the wrong person: after Ann and Bob are ticked and Ann is unticked, Bob
// remains, with the capital B of his address as stored.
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
    // Over an open chat the share dialog forwards straight away, so one tap both hands over the
    // person and triggers the forward.
    openScreen("UserChatView");
    FakeShareHost *host = openShareHost({ pick("Ann Lee", "Ann@X.org") });
    Row *ann = rowFor(host->records.at(0).toMap());

    // Offline the tap must stop after the notice: nobody is handed over and nothing is forwarded,
    // so the later counts of one belong to the online tap alone.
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
    // The tap closes the search and may delete it, so it is held in a QPointer; a plain pointer
    // could not be asked afterwards whether it is still open.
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
    // Null and not merely empty, which differs from the chat list's own row, where the mode of a
    // one-to-one chat is empty but set.
    EXPECT_TRUE(data.Mode.isNull()) << "a one-to-one chat";
}

TEST_F(ContactsRendererTest, SearchButtonsOpenTheLookUpOverTheSearch)
{
    struct Case
    {
        const char *status;
        bool opens;
    };
    // The two statuses that open something are those whose button is enabled, Add and Accept. Sent
    // and Invited are disabled, and a tap on them must not slip through to the row and open
    // something there.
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
        // The whole map is compared, so an extra field would fail as well. The button passes the
        // lower-cased address alone, whereas a tap on a server result adds the name and an open
        // type.
        EXPECT_EQ(topData(), (QVariantMap { { "srchEmail", "ann@x.org" } }));
        // A row may be bound to another record or deleted with its list, so the pop-up has to hang
        // on the search window that stays.
        EXPECT_EQ(qobject_cast<Popup *>(AppModel::getInstance().topPopup())->owner(), find)
            << "over the search, not over the row";
    }
}

TEST_F(ContactsRendererTest, AServerResultOpensTheLookUpOfBuddies)
{
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    Row *row = rowFor(serverRow("Pune", u"Bob@Y.org"_s));
    // Server results have no button, so the tap on the row itself starts the look-up.
    // CHECK_IS_BUDDY and the name tell it apart from the look-up the search buttons open.
    tap(row);
    ASSERT_EQ(topName(), QString(Row::LOOK_UP_POPUP));
    EXPECT_EQ(topData(),
        (QVariantMap { { "srchEmail", "bob@y.org" }, { "frndName", "Bob" },
            { "openType", "CHECK_IS_BUDDY" } }));
}

// --- Pictures ---

TEST_F(ContactsRendererTest, PicturesLocalFirstThenServerUnlessOffline)
{
    // Bob has both a local file of 20 by 20 and a served one of 40 by 30, so the size shown proves
    // which source won. Eve exists on the server alone.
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
    // A new row is bound after going online; the one bound offline started no fetch.
    Row *online = rowFor(serverRow("Pune", "eve@y.org"));
    EXPECT_EQ(online->pictureOrigin(), Origin::Default) << "until the picture comes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->pictureOrigin() == Origin::Server; }, 5000));
    EXPECT_EQ(online->shownPicture().size(), QSize(41, 31));
    EXPECT_FALSE(online->picture()->pixmap().isNull());
    // The list covers the whole test, so it also proves that none of the earlier cases, nor the
    // offline row, asked the server.
    EXPECT_EQ(server.requested(), QStringList { "/gcm_server_php/TovraUserProfilePic/eve.jpg" });
    EXPECT_FALSE(QFileInfo::exists(QDir(thumbs).filePath("eve.jpg"))) << "shown, never stored";
}

TEST_F(ContactsRendererTest, AFailedServerPictureKeepsTheDefault)
{
    server.route("/gcm_server_php/TovraUserProfilePic/zed.jpg", { 404, "text/plain", "no", {} });
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    Row *row = rowFor(serverRow("Pune", "zed@y.org"));
    // Makes sure that a fetch was really started; otherwise the wait below would be over at once
    // and prove nothing.
    ASSERT_NE(row->pictureFetch(), nullptr);
    // The fetch pointer going null marks the end of the attempt, after which the default picture
    // has to be still there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->pictureFetch() == nullptr; }, 5000));
    EXPECT_EQ(row->pictureOrigin(), Origin::Default);
    EXPECT_EQ(row->shownPicture(), CardIconModel::getInstance().getIcon("User_Pic"));
}

TEST_F(ContactsRendererTest, ARecycledRowNeverShowsTheLatePictureOfItsLastRecord)
{
    LoopbackHttpServer::Reply slow;
    // Kim's reply is held back, so the fetch is certain to be running when the row is bound again.
    slow.hang = true;
    server.route("/gcm_server_php/TovraUserProfilePic/kim.jpg", slow);
    server.serveFile(
        "/gcm_server_php/TovraUserProfilePic/lou.jpg", "image/jpeg", jpeg(Qt::blue, QSize(42, 32)));
    openScreen("SharedNoteView");
    openNamedPopup("FindUserPopup");
    // The row goes from lou to kim to Ann within one turn of the event loop. Lou's picture could
    // still arrive and kim's is pending, but the pick record for Ann has neither a local picture
    // nor a fetch.
    Row *row = rowFor(serverRow("Pune", "lou@y.org"));
    ASSERT_NE(row->pictureFetch(), nullptr);
    row->setData(serverRow("Goa", "kim@y.org"));
    ASSERT_NE(row->pictureFetch(), nullptr);
    row->setData(pick("Ann", "ann@x.org"));
    EXPECT_EQ(row->pictureFetch(), nullptr) << "the running fetch is dropped";
    // Gives lou's reply time to come in. If the dropped fetch could still deliver, the row would
    // now show a 42 by 32 picture under Ann's name.
    QTest::qWait(300);
    EXPECT_EQ(row->pictureOrigin(), Origin::Default);
    EXPECT_EQ(row->shownPicture(), CardIconModel::getInstance().getIcon("User_Pic"));
}

// --- Share Central's own rows ---

TEST_F(ContactsRendererTest, ShareCentralRowsShowNoCheckBoxAndTheirButtons)
{
    struct Case
    {
        const char *what;
        QVariantMap record;
        const char *button; // "" none
        bool enabled;
    };
    // The same records appear in the table of texts; here the real button has to follow them,
    // visible for a non-empty caption and enabled as the case says.
    const Case cases[] {
        { "declined request", request("SENT", 2), "Resend", true },
        { "pending request", request("SENT", 0), "Sent", false },
        { "received request", request("RECEIVED", 0), "Accept", true },
        { "invitation", request("INVITATION", 0), "Invited", false },
        { "suggestion", suggestion("Pune"), "", false },
        { "buddy", buddy(), "", false },
        { "phone book, user", phoneBook(true, "NO"), "Add", true },
        { "phone book, invited", phoneBook(false, "INVITED"), "Invited", false },
        { "phone book, no user", phoneBook(false, "NO"), "Invite", true },
    };
    // No pop-up is opened, so the rows stand directly on the screen, where none of these kinds has
    // a check box.
    openScreen("SharedNoteView");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row *row = rowFor(c.record);
        EXPECT_FALSE(row->checkBox()->isVisible());
        EXPECT_EQ(row->button()->isVisible(), *c.button != 0);
        if (*c.button) {
            EXPECT_EQ(row->button()->text(), QString::fromUtf8(c.button));
            EXPECT_EQ(row->button()->isEnabled(), c.enabled);
        }
    }
}

TEST_F(ContactsRendererTest, ABuddyRowShowsItsAddressUnderTheSharePopup)
{
    openScreen("CreateNoteView");
    openShareHost();
    Row *row = rowFor(buddy());
    // As a pick candidate the buddy shows the address, with its blanks as stored, in place of the
    // hint about chat history, and gets a box to tick.
    EXPECT_EQ(row->secondLabel()->text(), u" Ivy@Z.org "_s);
    EXPECT_TRUE(row->checkBox()->isVisible());
}

TEST_F(ContactsRendererTest, ButtonsOpenTheBuddyRequestPopupWithTheRowsFields)
{
    struct Case
    {
        const char *what;
        QVariantMap record;
        QVariantMap fields; // empty: nothing opens
    };
    // Addresses are lower-cased but names go over as stored, so " Gus " keeps its blanks. Accept
    // adds the message and the server's request id, because it answers an existing request. Resend
    // is passed on as Add without an id: the declined request 41 is not reused but a new one
    // begun.
    const Case cases[] {
        { "accept a received request", request("RECEIVED", 0),
            { { "reqType", "Accept" }, { "emailId", "fay@y.org" }, { "userName", " Fay " },
                { "reqMsg", "Be my buddy" }, { "serverReqId", 41 } } },
        { "resend a declined request: a new request", request("SENT", 2),
            { { "reqType", "Add" }, { "emailId", "di@x.org" }, { "userName", "Di Ray" } } },
        { "accept from the phone book", phoneBook(true, "RECEIVED"),
            { { "reqType", "Accept" }, { "emailId", "gus@z.org" }, { "userName", " Gus " },
                { "reqMsg", "Add me" }, { "serverReqId", 77 } } },
        { "add from the phone book", phoneBook(true, "NO"),
            { { "reqType", "Add" }, { "emailId", "gus@z.org" }, { "userName", " Gus " } } },
        { "add an invited user", phoneBook(true, "INVITED"),
            { { "reqType", "Add" }, { "emailId", "gus@z.org" }, { "userName", " Gus " } } },
        { "invite from the phone book", phoneBook(false, "NO"),
            { { "reqType", "Invite" }, { "emailId", "gus@z.org" }, { "userName", " Gus " } } },
        { "pending request: disabled", request("SENT", 0), {} },
        { "invitation: disabled", request("INVITATION", 0), {} },
        { "phone book, invited: disabled", phoneBook(false, "INVITED"), {} },
        { "phone book, sent: disabled", phoneBook(true, "SENT"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rows.clear();
        stage.reset();
        AppModel::getInstance().clearPopups();
        openScreen("SharedNoteView");
        Row *row = rowFor(c.record);
        QWidget *button = row->button();
        // Sent through the window so that Qt picks the widget under the point, as for a finger.
        // Clicking the button object directly would not show whether a disabled button lets the
        // tap reach something else.
        QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
            button->mapTo(button->window(), button->rect().center()));
        if (c.fields.isEmpty()) {
            EXPECT_EQ(topName(), QString());
            continue;
        }
        ASSERT_EQ(topName(), QString(Row::REQUEST_POPUP));
        // Compares the complete map, so a request id left in an Add or Invite would fail too.
        EXPECT_EQ(topData(), c.fields);
        EXPECT_EQ(qobject_cast<Popup *>(AppModel::getInstance().topPopup())->owner(),
            stage->screens()->activeScreen())
            << "over the screen, not over the row";
    }
}

TEST_F(ContactsRendererTest, ABuddyRowInShareCentralOpensTheChat)
{
    openScreen("SharedNoteView");
    tap(rowFor(buddy()));
    ASSERT_EQ(stage->screens()->activeScreenName(), u"UserChatView"_s);
    const auto data = stage->screens()->activeScreen()->data().value<OptionDataClass>();
    EXPECT_EQ(data.Type, u"ivy@z.org"_s);
    EXPECT_EQ(data.Action, u"Ivy Oak"_s);
    EXPECT_TRUE(data.Mode.isNull());
}

TEST_F(ContactsRendererTest, ASuggestionOpensTheLookUpOfBuddies)
{
    openScreen("SharedNoteView");
    // A suggestion takes the same look-up as a server result. The name is handed over with its
    // blanks, while the address is lower-cased.
    tap(rowFor(suggestion("Pune", u"Hal@Z.org"_s)));
    ASSERT_EQ(topName(), QString(Row::LOOK_UP_POPUP));
    EXPECT_EQ(topData(),
        (QVariantMap { { "srchEmail", "hal@z.org" }, { "frndName", " Hal " },
            { "openType", "CHECK_IS_BUDDY" } }));
}

TEST_F(ContactsRendererTest, ATapOnARequestRowOutsideItsButtonChangesNothingSeen)
{
    // One request with Resend and one with Accept: both have an enabled button, so a tap beside it
    // would be noticed if the row treated it as the button's.
    for (const QVariantMap &record : { request("SENT", 2), request("RECEIVED", 0) }) {
        rows.clear();
        stage.reset();
        AppModel::getInstance().clearPopups();
        openScreen("SharedNoteView");
        Row *row = rowFor(record);
        // Both texts are copied before the tap, to be compared with what the labels show after it.
        const QString name = row->nameLabel()->text();
        const QString second = row->secondLabel()->text();
        tap(row);
        EXPECT_EQ(topName(), QString());
        EXPECT_EQ(stage->screens()->activeScreenName(), u"SharedNoteView"_s);
        EXPECT_FALSE(row->checkBox()->isVisible());
        EXPECT_EQ(row->nameLabel()->text(), name);
        EXPECT_EQ(row->secondLabel()->text(), second);
        EXPECT_TRUE(row->button()->isVisible());
        EXPECT_TRUE(bridge.toasts().isEmpty());
    }
}

// --- The new group and its participants ---

TEST_F(ContactsRendererTest, NewGroupTicksWriteTheThreeStringsInListOrder)
{
    // Needs no pop-up: the active screen itself is the host. The three ids differ, so a mix-up
    // between the strings would show.
    FakeGroupScreen *screen = openGroupScreen({ groupPick("Ann", "Ann@X.org", "11"),
        groupPick("Bob", "bob@x.org", "12"), groupPick("Cy", "cy@x.org", "13") });
    Row *ann = rowFor(screen->records.at(0).toMap());
    Row *bob = rowFor(screen->records.at(1).toMap());
    Row *cy = rowFor(screen->records.at(2).toMap());
    EXPECT_TRUE(ann->checkBox()->isVisible());

    tap(ann);
    // Ann is ticked by her row and Cy by the box, as both ways must end in the same write. Bob,
    // between them, must leave no gap in the strings.
    QTest::mouseClick(cy->checkBox(), Qt::LeftButton);
    EXPECT_EQ(screen->strShareEmailID, u"Ann@X.org;cy@x.org"_s) << "as stored, in list order";
    EXPECT_EQ(screen->strShareFriendNames, u"Ann;Cy"_s);
    EXPECT_EQ(screen->strFriendsUserID, u"11;13"_s);
    EXPECT_TRUE(ann->checkBox()->isChecked());
    EXPECT_FALSE(bob->checkBox()->isChecked());
    EXPECT_TRUE(cy->checkBox()->isChecked());
    EXPECT_TRUE(screen->records.at(2).toMap().value("Selected").toBool());

    // Unticking everybody must empty all three strings together; a leftover in one of them would
    // no longer match the other two.
    tap(cy);
    tap(ann);
    EXPECT_EQ(screen->strShareEmailID, QString());
    EXPECT_EQ(screen->strShareFriendNames, QString());
    EXPECT_EQ(screen->strFriendsUserID, QString());
    EXPECT_FALSE(ann->checkBox()->isChecked());
    EXPECT_FALSE(cy->checkBox()->isChecked());
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

TEST_F(ContactsRendererTest, AnOfflineNewGroupTapChangesNothingAndSaysSoOnce)
{
    FakeGroupScreen *screen = openGroupScreen({ groupPick("Ann", "ann@x.org", "11") });
    Row *ann = rowFor(screen->records.at(0).toMap());
    setOnline(false);
    // The click goes to the box on purpose. A check box flips itself when clicked, so the row has
    // to set it back when the tap is refused.
    QTest::mouseClick(ann->checkBox(), Qt::LeftButton);
    EXPECT_FALSE(ann->checkBox()->isChecked()) << "the box stays as it was";
    EXPECT_EQ(bridge.toasts(), QStringList { QString(Row::OFFLINE) });
    EXPECT_FALSE(screen->records.at(0).toMap().value("Selected").toBool());
    EXPECT_EQ(screen->writes, 0);
    EXPECT_EQ(screen->strShareEmailID, QString());

    // The same refusal by way of the row. The toast count of 2 is for both taps together, so
    // neither way may report twice.
    tap(ann);
    EXPECT_FALSE(ann->checkBox()->isChecked());
    EXPECT_EQ(bridge.toasts().size(), 2) << "one notice a tap";
}

TEST_F(ContactsRendererTest, AddingParticipantsFlipsTheRecordOnly)
{
    openScreen("GroupInfoView");
    // Opened by hand, as this host is a pop-up over the group info screen. The pop-up has to be
    // open before the row is made, so that rowFor() puts the row inside it.
    auto *host = new FakeParticipantsHost;
    host->records.append(groupPick("Ann", "ann@x.org", "11"));
    host->records.append(groupPick("Bob", "bob@x.org", "12"));
    host->open(stage->screens()->activeScreen(), true);
    Row *bob = rowFor(host->records.at(1).toMap());
    EXPECT_TRUE(bob->checkBox()->isVisible());

    // Ticks by the row and then unticks by the box; both change Selected in the host's own list,
    // and Ann's record beside it must stay as it was.
    tap(bob);
    EXPECT_TRUE(bob->checkBox()->isChecked());
    EXPECT_TRUE(host->records.at(1).toMap().value("Selected").toBool());
    EXPECT_FALSE(host->records.at(0).toMap().value("Selected").toBool());
    QTest::mouseClick(bob->checkBox(), Qt::LeftButton);
    EXPECT_FALSE(bob->checkBox()->isChecked());
    EXPECT_FALSE(host->records.at(1).toMap().value("Selected").toBool());
    // This host reads the flags from its records when it needs them, so a row that called
    // setPicked() here would be treating it like the share dialog.
    EXPECT_EQ(host->writes, 0) << "no strings written";
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

// --- Pictures of requests and suggestions ---

TEST_F(ContactsRendererTest, RequestAndSuggestionPictures)
{
    writePicture("Di.jpg", Qt::red);
    writePicture("di.jpg", Qt::green); // the buddy and phone-book rows still show the default
    openScreen("SharedNoteView");
    struct Case
    {
        const char *what;
        QVariantMap record;
        Origin origin;
        bool fetches;
    };
    // An address without a local picture, so the two records can only differ in whether they ask
    // the server: the plain request does, the one marked as an invitation does not.
    QVariantMap sentToNew = request("SENT", 0);
    sentToNew.insert("ToEmailID", "new@x.org");
    QVariantMap invitedNew = request("SENT", 0, u"Di"_s, u"INVITATION"_s);
    invitedNew.insert("ToEmailID", "new@x.org");
    // The origin is read right after the bind, so a row that fetches still counts as Default here;
    // the separate fetch flag tells it from rows that keep the default for good. Buddy and
    // phone-book rows ignore di.jpg although it matches their address.
    const Case cases[] {
        { "sent: local picture of the addressee", request("SENT", 0), Origin::Local, false },
        { "sent, no local picture: the server's", sentToNew, Origin::Default, true },
        { "sent invitation: never the server's", invitedNew, Origin::Default, false },
        { "received: the sender's from the server", request("RECEIVED", 0), Origin::Default, true },
        { "invitation row: default", request("INVITATION", 0), Origin::Default, false },
        { "suggestion: the server's", suggestion("Pune"), Origin::Default, true },
        { "buddy: default", buddy(u"Di"_s, u"di@x.org"_s), Origin::Default, false },
        { "phone book: default", phoneBook(true, "NO", u"di@x.org"_s), Origin::Default, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row *row = rowFor(c.record);
        EXPECT_EQ(row->pictureOrigin(), c.origin);
        EXPECT_EQ(row->pictureFetch() != nullptr, c.fetches);
    }
    // The three records that fetched in the table are bound again offline, where the same rows
    // must settle for the default without asking the server.
    setOnline(false);
    for (const QVariantMap &record : { sentToNew, request("RECEIVED", 0), suggestion("Pune") })
        EXPECT_EQ(rowFor(record)->pictureFetch(), nullptr) << "nothing fetched offline";
}

} // namespace
