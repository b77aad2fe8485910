/*
 * Checks the header row and the participant row of a group's member list by building them on a
 * real stage and reading back what they show and do. The fixture points the picture server at a
 * loopback server, pushes a screen for the rows to sit on, and records the option events sent
 * through the shared event hub. Tests hand a record to a row, tap it at a share of its width, then
 * look at the row, the popup stack, the recorded events or the requests the server saw. Much of
 * the state lives in the AppModel singleton, so the viewer's admin flag and the online flag have
 * to be set before the row that depends on them is shown.
 */
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"
#include "com/components/renderers/GroupChat/GroupUserRenderer.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/PictureServer.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "support/FingerTarget.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempAppDir.h"
#include "support/WholeText.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using Header = GroupHeaderRenderer;
using Row = GroupUserRenderer;
using Origin = GroupUserRenderer::PictureOrigin;

// The signed-in address. SetUp stores it in the model, and a row whose address matches it reads
// "You" in place of the name.
constexpr auto kMe = "me@x.org";

// A participant as the group details give it (IsAdmin as SQLite stores it).
QVariantMap member(
    const QVariant &userId, const QString &name, const QString &email, const QVariant &isAdmin = 0)
{
    return { { "GroupUserID", "gu-" + email }, { "ServerGroupID", 41 }, { "UserID", userId },
        { "Name", name }, { "EmailID", email }, { "IsAdmin", isAdmin }, { "IsActive", 1 },
        { "AddedOnDateTime", "2026-12-01 10:00:00" } };
}

// Counts the mouse events that get past a row to the list it sits on.
class PassedOn : public QObject
{
public:
    int presses = 0;
    int releases = 0;

protected:
    // Installed on the screen, the parent of the rows. Qt hands a mouse event on to the parent
    // when the row ignores it, so a count of zero means the row accepted the tap.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        // False lets the event carry on, so counting does not change what the screen would do with
        // it.
        return false;
    }
};

class GroupRenderersTest : public ::testing::Test
{
protected:
    // The model is set before any row exists because rows read it when they are given data and
    // shown. The stage is shown before the tests add rows, since isVisible() is true only when the
    // ancestors are visible too.
    void SetUp() override
    {
        AppModel &m = AppModel::getInstance();
        // Only these two model values are restored in TearDown; the admin and online flags are set
        // to false there instead.
        saved = { m.deviceRes, m.gcmRegisteredEmailID };
        m.deviceRes = u"LOW"_s;
        m.gcmRegisteredEmailID = QString::fromLatin1(kMe);
        m.UserIsGroupAdmin = false;
        m.clearPopups();
        setOnline(true);
        thumbs = MediaFolder::thumbnailFolder();
        ASSERT_TRUE(QDir().mkpath(thumbs));
        ASSERT_TRUE(server.isListening());
        PictureServer::setBase(server.url({}).toString());
        ThumbnailFetch::setLimits(0, 3000);
        TakeMorePopup::registerWithUi();
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        PopupStackBinding::bind(*stage);
        stage->show();
        stage->screens()->pushScreen([] { return new Screen(u"GroupInfoView"_s); });
        // The listener object serves as the key under which TearDown removes this callback. The
        // lambda captures the fixture, so it must be gone from the shared hub before the fixture
        // is destroyed.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // Events that carry other data give null here and are left out, so heard holds
                // option events alone.
                if (const auto *o = e.dataAs<OptionDataClass>())
                    heard.append(*o);
            });
    }

    void TearDown() override
    {
        TovraEvent::getInstance().removeEventListeners(&listener);
        // This only empties the list of guarded pointers. The rows are children of the screen and
        // go with it.
        rows.clear();
        stage.reset();
        // Objects given to deleteLater() wait for an event loop, and none runs between tests, so
        // their deletion is forced here while the model and the fixture's members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModel &m = AppModel::getInstance();
        m.clearPopups();
        m.deviceRes = saved.first;
        m.gcmRegisteredEmailID = saved.second;
        m.UserIsGroupAdmin = false;
        setOnline(false);
        ThumbnailFetch::setLimits(0, 0);
        QSettings().remove(QString(PictureServer::SETTINGS_KEY));
    }

    // The second connection flag stays false, so the Wi-Fi flag alone decides whether a row counts
    // as online.
    static void setOnline(bool online)
    {
        AppModel &m = AppModel::getInstance();
        m.bWIFIConnected = online;
        m.bNetConnected = false;
    }

    QWidget *screen() const { return stage->screens()->activeScreen(); }

    // Data goes in before the geometry because the height is asked of a row that already has its
    // record, and show() comes last because a participant row takes the viewer's admin flag at
    // that moment. The screen owns the row, so callers must not delete it.
    template <typename R> R *place(const QVariant &record)
    {
        auto *row = new R(screen());
        row->setData(record);
        row->setGeometry(0, 0, 480, row->heightForWidth(480));
        row->show();
        rows.append(row);
        return row;
    }
    Row *rowFor(const QVariantMap &record) { return place<Row>(record); }

    // The user taps at a share of the row's width.
    static void tapAt(QWidget *row, double share)
    {
        // The click is delivered to the row itself, not to a label that may lie under the point.
        // On a row 480 wide, a share of 0.97 gives x = 465.
        QTest::mouseClick(
            row, Qt::LeftButton, {}, QPoint(int(row->width() * share), row->height() / 2));
    }

    // Null means either that no popup is open or that the top one is of another type.
    TakeMorePopup *confirmation() const
    {
        return qobject_cast<TakeMorePopup *>(AppModel::getInstance().topPopup());
    }

    // Puts a picture where rows look for local ones, 20 by 20 so that a test can tell it by its
    // size. A failed ASSERT leaves only this helper, and the calling test runs on.
    void writePicture(const QString &name, QColor colour)
    {
        QImage image(QSize(20, 20), QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QDir(thumbs).filePath(name), "JPG"));
    }

    // Encodes in memory, for the server to send. The caller picks a size that differs from the
    // local picture's, so the size shows where a picture came from.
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

    // Declared first, so it is constructed before the other members and destroyed after them.
    TempAppDir home;
    ScriptedNativeBridge bridge;
    LoopbackHttpServer server;
    std::unique_ptr<Stage> stage;
    // Guarded pointers turn null when the screen deletes a row, so none of them dangles once the
    // stage is gone.
    QList<QPointer<QWidget>> rows;
    QObject listener;
    QList<OptionDataClass> heard;
    QString thumbs;
    std::pair<QString, QString> saved;
};

// --- Header row ---

TEST_F(GroupRenderersTest, HeaderShowsTheTitleAndTheCountOutOfAHundred)
{
    struct Case
    {
        const char *what;
        QVariant record;
        const char *title;
        const char *count;
    };
    // The count is shown as given, with no cap at a hundred, and a Title in the record is ignored.
    // Without a record both texts are empty and the rule is hidden.
    const Case cases[] {
        { "three participants", QVariantMap { { "Type", "HEADER" }, { "Count", 3 } },
            "Participants", "3 of 100" },
        { "the viewer alone", QVariantMap { { "Type", "HEADER" }, { "Count", 1 } }, "Participants",
            "1 of 100" },
        { "beyond the hundred, shown all the same",
            QVariantMap { { "Type", "HEADER" }, { "Count", 130 } }, "Participants", "130 of 100" },
        { "the row writes its own title",
            QVariantMap { { "Type", "HEADER" }, { "Title", "Other" }, { "Count", 2 } },
            "Participants", "2 of 100" },
        { "no record", QVariant(), "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *header = place<Header>(c.record);
        EXPECT_EQ(header->titleText(), c.title);
        EXPECT_EQ(header->countText(), c.count);
        EXPECT_EQ(header->titleLabel()->text(), c.title);
        EXPECT_EQ(header->countLabel()->text(), c.count);
        EXPECT_EQ(header->rule()->isVisible(), c.record.isValid());
    }

    // The same widget goes from a record to none, which shows that old contents are cleared and
    // not merely absent on a fresh row.
    auto *reused = place<Header>(QVariantMap { { "Count", 3 } });
    reused->setData(QVariant());
    EXPECT_EQ(reused->countText(), "");
    EXPECT_FALSE(reused->titleLabel()->isVisible());
}

TEST_F(GroupRenderersTest, HeaderRuleIsSetInAndTheRowTakesNoTaps)
{
    auto *header = place<Header>(QVariantMap { { "Count", 3 } });
    header->setGeometry(0, 0, 480, header->heightForWidth(480));
    // Lets pending layout work finish, so the positions read below are final.
    QCoreApplication::processEvents();
    const QRect rule = header->rule()->geometry();
    // The rule's geometry is relative to its own parent, which need not be the row, so it is
    // mapped into the row before the margins are measured.
    const QPoint inRow = header->rule()->parentWidget()->mapTo(header, rule.topLeft());
    const Header::Metrics m = Header::metricsFor(u"LOW"_s);
    EXPECT_EQ(inRow.x(), m.sides + Header::RULE_INSET);
    // Uses x plus width for the right edge because QRect::right() lies one pixel short of it.
    EXPECT_EQ(header->width() - (inRow.x() + rule.width()), m.sides + Header::RULE_INSET);

    PassedOn passed;
    screen()->installEventFilter(&passed);
    tapAt(header, 0.3);
    EXPECT_EQ(passed.releases, 1) << "a tap on the row goes to the list below";

    // On "LOW" the count is a finger's target inside the row.
    EXPECT_TRUE(FingerTarget::isAFingersTarget(header->countLabel()));
    EXPECT_TRUE(header->rect().contains(
        QRect(header->countLabel()->mapTo(header, QPoint()), header->countLabel()->size())));
    // Press and release are sent apart so that the held state can be seen between them. The whole
    // gesture must open no popup and send no option event.
    QTest::mousePress(header->countLabel(), Qt::LeftButton);
    EXPECT_TRUE(header->countLabel()->isDown()) << "the count looks pressed while held";
    QTest::mouseRelease(header->countLabel(), Qt::LeftButton);
    EXPECT_FALSE(header->countLabel()->isDown());
    EXPECT_EQ(AppModel::getInstance().topPopup(), nullptr);
    EXPECT_TRUE(heard.isEmpty());
}

// --- Participant row: what it shows ---

TEST_F(GroupRenderersTest, EndOfRowByTheRecordAndTheViewer)
{
    struct Case
    {
        const char *what;
        QVariant isAdmin;
        bool viewerIsAdmin;
        bool badge;
        bool remove;
    };
    // The badge follows the record alone, while the remove control needs both an admin viewer and
    // a row that is not an admin's. The flag is given as 1, true, 0, false and missing, and
    // missing counts as not an admin.
    const Case cases[] {
        { "admin row, admin viewer", 1, true, true, false },
        { "admin row, member viewer", true, false, true, false },
        { "member row, admin viewer", 0, true, false, true },
        { "member row without the flag, admin viewer", QVariant(), true, false, true },
        { "member row, member viewer", false, false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppModel::getInstance().UserIsGroupAdmin = c.viewerIsAdmin;
        QVariantMap record = member(7, u"Ann"_s, u"ann@x.org"_s);
        if (c.isAdmin.isValid())
            record.insert("IsAdmin", c.isAdmin);
        else
            record.remove("IsAdmin");
        Row *row = rowFor(record);
        EXPECT_EQ(row->showsAdminBadge(), c.badge);
        // The row's own answer and the widget's real visibility are both checked, so the two
        // cannot drift apart.
        EXPECT_EQ(row->showsRemoveControl(), c.remove);
        EXPECT_EQ(row->badge()->isVisible(), c.badge);
        EXPECT_EQ(row->removeControl()->isVisible(), c.remove);
        if (c.badge) {
            EXPECT_EQ(row->badge()->text(), "Admin");
            EXPECT_FALSE(row->badge()->isEnabled());
            EXPECT_TRUE(row->badge()->font().bold());
        }
    }
}

TEST_F(GroupRenderersTest, NameLineReadsYouForTheSignedInAddress)
{
    struct Case
    {
        const char *what;
        QString name;
        QString email;
        const char *nameLine;
    };
    // Blanks round the address are ignored when it is compared with the viewer's, but letter case
    // is not. The address line keeps the blanks, since it shows the stored text.
    const Case cases[] {
        { "the viewer", u"Me Myself"_s, u"me@x.org"_s, "You" },
        { "blanks round the viewer's address", u"Me Myself"_s, u"  me@x.org "_s, "You" },
        { "another case is another address", u"Me Myself"_s, u"Me@x.org"_s, "Me Myself" },
        { "someone else, name trimmed", u"  Ann Lee "_s, u"ann@x.org"_s, "Ann Lee" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row *row = rowFor(member(7, c.name, c.email));
        EXPECT_EQ(row->nameText(), c.nameLine);
        EXPECT_EQ(row->nameLabel()->text(), c.nameLine);
        EXPECT_EQ(row->addressText(), c.email) << "the address as stored";
        EXPECT_EQ(row->addressLabel()->text(), c.email);
    }

    // Starts from an admin's record so that the badge is showing before the record is taken away.
    Row *row = rowFor(member(7, u"Ann"_s, u"ann@x.org"_s, 1));
    row->setData(QVariant());
    EXPECT_EQ(row->nameText(), "");
    EXPECT_EQ(row->addressLabel()->text(), "");
    EXPECT_FALSE(row->showsAdminBadge());
    EXPECT_FALSE(row->badge()->isVisible());
}

TEST_F(GroupRenderersTest, LongAddressesAreCutToTheTextWidth)
{
    const QString longAddress = QString(60, u'a') + u"@example.org"_s;
    Row *row = rowFor(member(7, u"Ann"_s, longAddress));
    // 480 less the reserve 105, the picture 65 and four gaps of 6 on "LOW".
    const int width = Row::textWidth(480, Row::metricsFor(u"LOW"_s));
    EXPECT_EQ(width, 286);
    const QString shown = row->addressLabel()->text();
    EXPECT_NE(shown, longAddress);
    EXPECT_TRUE(shown.endsWith(u'…'));
    // Measured with the label's own font, because the cut depends on how wide the text is drawn
    // and not on its number of characters.
    EXPECT_LE(QFontMetrics(row->addressLabel()->font()).horizontalAdvance(shown), width);
    // Only the label is shortened; the row still holds the full address.
    EXPECT_EQ(row->addressText(), longAddress);
}

TEST_F(GroupRenderersTest, ALongNameWrapsWithinTheRowsHeightAtEveryWidth)
{
    const QString name = u"Dina Rao with a rather long name that wraps"_s;
    for (const char *profile : { "tablet-medium", "phone-low", "phone-very-very-high" }) {
        for (bool adminViewer : { false, true }) {
            // Each pass needs a stage of its own profile, so the one from SetUp or the last pass
            // is torn down, with its rows, before the next is built.
            rows.clear();
            stage.reset();
            const DeviceProfile p = DeviceProfile::byName(QString::fromLatin1(profile));
            stage = std::make_unique<Stage>(p);
            PopupStackBinding::bind(*stage);
            ResolutionManager resolution(p);
            stage->show();
            stage->screens()->pushScreen([] { return new Screen(u"GroupInfoView"_s); });
            AppModel::getInstance().UserIsGroupAdmin = adminViewer;
            // Built by hand because place() fixes the width at 480, while here the row takes the
            // width of the profile's stage.
            auto *row = new Row(screen());
            row->setData(member(7, name, u"dina.rao@example.org"_s));
            const int width = stage->width();
            row->setGeometry(0, 0, width, row->heightForWidth(width));
            row->show();
            rows.append(row);
            QCoreApplication::processEvents();
            const std::string what = std::string(profile) + (adminViewer ? " admin" : " member");
            EXPECT_TRUE(readsWhole(row->nameLabel())) << what;
            EXPECT_TRUE(readsWhole(row->addressLabel())) << what;
            // This rectangle hides the outer string of the same name until the end of the loop
            // body.
            const QRect name(row->nameLabel()->mapTo(row, QPoint()), row->nameLabel()->size());
            EXPECT_TRUE(row->rect().contains(name)) << what;
        }
    }
}

// --- Participant row: taps ---

TEST_F(GroupRenderersTest, OnlyTheRightmostTenthOfAMemberRowAsksAnAdminViewer)
{
    struct Case
    {
        const char *what;
        bool viewerIsAdmin;
        QVariant isAdmin;
        double at;
        bool asks;
    };
    // On a row 480 wide the rightmost tenth starts at x = 432. A share of 0.97 lands at 465,
    // inside it, and 0.88 lands at 422, just outside.
    const Case cases[] {
        { "admin viewer, rightmost tenth", true, 0, 0.97, true },
        { "admin viewer, just left of it", true, 0, 0.88, false },
        { "admin viewer, on the name", true, 0, 0.3, false },
        { "admin viewer, the admin's own row", true, 1, 0.97, false },
        { "member viewer, rightmost tenth", false, 0, 0.97, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppModel::getInstance().UserIsGroupAdmin = c.viewerIsAdmin;
        Row *row = rowFor(member(7, u"Ann Lee"_s, u"ann@x.org"_s, c.isAdmin));
        PassedOn passed;
        screen()->installEventFilter(&passed);
        tapAt(row, c.at);
        // The filter is a local of this pass, so it is taken off as soon as the tap has been
        // counted.
        screen()->removeEventFilter(&passed);
        TakeMorePopup *popup = confirmation();
        EXPECT_EQ(popup != nullptr, c.asks);
        // For an admin viewer neither press nor release may reach the screen, even where the tap
        // asks nothing, as on the name or on an admin's row.
        if (c.viewerIsAdmin) {
            EXPECT_EQ(passed.presses + passed.releases, 0) << "the row consumes every tap";
        }
        if (popup) {
            EXPECT_TRUE(popup->isModal());
            EXPECT_EQ(popup->btnType, "REMOVE_FROM_GROUP");
            // The popup carries the user's id, name and address joined by carets, and the removal
            // event sent on confirming has the same three fields.
            EXPECT_EQ(popup->strListenIn, "7^Ann Lee^ann@x.org");
            EXPECT_EQ(
                popup->labMessage()->text(), "Do you want to remove this user from group..??");
            popup->close();
        }
        // Empties the stack so that a popup from this case cannot be taken for the answer to the
        // next one.
        AppModel::getInstance().clearPopups();
    }
}

TEST_F(GroupRenderersTest, ConfirmingSendsTheRemovalWithACaretProofName)
{
    AppModel::getInstance().UserIsGroupAdmin = true;
    Row *row = rowFor(member(12, u"Bo^b"_s, u"bob@y.org"_s));
    tapAt(row, 0.95);
    TakeMorePopup *popup = confirmation();
    ASSERT_NE(popup, nullptr);
    // The first button is the one that confirms, and pressing it sends the event checked below.
    QTest::mouseClick(popup->firstButton(), Qt::LeftButton);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first().Action, "INITIATE_REMOVE_FROM_GROUP");
    const QStringList fields = heard.first().Option.split(u'^');
    EXPECT_EQ(fields, (QStringList { "12", u"Bo\u02C6b"_s, "bob@y.org" }))
        << "a caret in the name cannot shift the address";
}

// The flag is read when the row is shown, not when it is tapped. A change in between takes effect
// only once the row is hidden and shown again, and this holds in both directions.
TEST_F(GroupRenderersTest, TheAdminFlagCountsAsItStoodWhenTheRowWasShown)
{
    Row *shownToMember = rowFor(member(7, u"Ann"_s, u"ann@x.org"_s));
    AppModel::getInstance().UserIsGroupAdmin = true;
    tapAt(shownToMember, 0.97);
    EXPECT_EQ(confirmation(), nullptr) << "no handler was attached";

    shownToMember->hide();
    shownToMember->show();
    tapAt(shownToMember, 0.97);
    ASSERT_NE(confirmation(), nullptr) << "shown again to an admin";
    confirmation()->close();
    AppModel::getInstance().clearPopups();

    // The opposite case: the viewer stops being an admin after the row is shown, and the tap still
    // asks.
    Row *shownToAdmin = rowFor(member(8, u"Cy"_s, u"cy@x.org"_s));
    AppModel::getInstance().UserIsGroupAdmin = false;
    tapAt(shownToAdmin, 0.97);
    EXPECT_NE(confirmation(), nullptr);
}

// --- Participant row: pictures ---

TEST_F(GroupRenderersTest, PictureLocalThenDefaultOfflineElseFromTheServer)
{
    writePicture("ann.jpg", Qt::red);
    server.serveFile("/gcm_server_php/TovraUserProfilePic/bo%20b.jpg", "image/jpeg",
        jpeg(Qt::blue, QSize(41, 31)));
    const QImage &fallback = CardIconModel::getInstance().getIcon("User_Pic");

    // The viewer is online here, so this also shows that a local picture is preferred and starts
    // no fetch.
    Row *local = rowFor(member(7, u"Ann"_s, u"ann@x.org"_s));
    EXPECT_EQ(local->pictureOrigin(), Origin::Local);
    EXPECT_EQ(local->shownPicture().size(), QSize(20, 20));
    EXPECT_EQ(local->pictureFetch(), nullptr);
    // The corner pixel must be fully transparent and the centre fully opaque, which tells clipped
    // corners from a picture that is blank or faded.
    const QImage clipped = local->picture()->pixmap().toImage();
    EXPECT_EQ(clipped.pixelColor(0, 0).alpha(), 0) << "rounded corners";
    EXPECT_EQ(clipped.pixelColor(clipped.width() / 2, clipped.height() / 2).alpha(), 255);

    setOnline(false);
    Row *offline = rowFor(member(8, u"Bob"_s, u"bo b@y.org"_s));
    EXPECT_EQ(offline->pictureOrigin(), Origin::Default);
    EXPECT_EQ(offline->shownPicture(), fallback);
    EXPECT_EQ(offline->pictureFetch(), nullptr) << "nothing fetched offline";

    setOnline(true);
    // A new row is made after the switch, since the row placed offline has already settled on the
    // default. This one shows the default first and changes when the reply arrives.
    Row *online = rowFor(member(8, u"Bob"_s, u"bo b@y.org"_s));
    EXPECT_EQ(online->pictureOrigin(), Origin::Default) << "until the picture comes";
    ASSERT_NE(online->pictureFetch(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->pictureOrigin() == Origin::Server; }, 5000))
        << server.requested().join(u',').toStdString();
    EXPECT_EQ(online->shownPicture().size(), QSize(41, 31));
    // Exactly one request in the whole test, so neither the local nor the offline row asked the
    // server for anything.
    EXPECT_EQ(server.requested(), QStringList { "/gcm_server_php/TovraUserProfilePic/bo%20b.jpg" });
    EXPECT_FALSE(QFileInfo::exists(QDir(thumbs).filePath("bo b.jpg"))) << "shown, never stored";
}

TEST_F(GroupRenderersTest, UnsafePictureNamesShowTheDefaultAndFetchNothing)
{
    // With ann.jpg present, a row that merely dropped the "../" from the first address would find
    // it and report a local picture, and the test would fail.
    writePicture("ann.jpg", Qt::red);
    // The parts before the @ are "../ann", "a/b", "..", nothing at all and "a\b". Each holds a
    // path separator, is the parent folder or is empty, so none may be used as a file name.
    for (const QString &email :
        { u"../ann@x.org"_s, u"a/b@x.org"_s, u"..@x.org"_s, u"@x.org"_s, u"a\\b@x.org"_s }) {
        SCOPED_TRACE(email.toStdString());
        Row *row = rowFor(member(7, u"Ann"_s, email));
        EXPECT_EQ(row->pictureOrigin(), Origin::Default);
        EXPECT_EQ(row->pictureFetch(), nullptr);
    }
    // Requests arrive through the event loop, so it runs for a moment before the server's list is
    // taken as empty.
    QTest::qWait(100);
    EXPECT_TRUE(server.requested().isEmpty());
}

TEST_F(GroupRenderersTest, ARecycledRowDropsTheFetchOfItsLastRecord)
{
    LoopbackHttpServer::Reply slow;
    // With the reply held back, the fetch is still pending when the row gets its next record.
    slow.hang = true;
    server.route("/gcm_server_php/TovraUserProfilePic/kim.jpg", slow);
    Row *row = rowFor(member(7, u"Kim"_s, u"kim@x.org"_s));
    ASSERT_NE(row->pictureFetch(), nullptr);
    // Written before the second record is set, so that Ann's picture is found locally and no new
    // fetch takes the place of the dropped one.
    writePicture("ann.jpg", Qt::red);
    row->setData(member(8, u"Ann"_s, u"ann@x.org"_s));
    // The old fetch must be gone as soon as setData() returns; otherwise Kim's picture could
    // arrive late and appear on Ann's row.
    EXPECT_EQ(row->pictureFetch(), nullptr);
    EXPECT_EQ(row->pictureOrigin(), Origin::Local);
    row->setData(QVariant());
    EXPECT_TRUE(row->picture()->pixmap().isNull()) << "no record, no picture";
}

} // namespace
