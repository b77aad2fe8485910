// The own profile saved on one app install and seen on a buddy's, through
// the loopback server: the picture upload and the profile message, what the
// server keeps, the push and the buddy row it leaves on the other install,
// and the picture the buddy's app fetches once and then shows from its cache.

#include "bitmap/BitmapData.h"
#include "caret/CaretCodec.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/PictureServer.h"
#include "com/model/ResolutionManager.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/views/profile/ProfilePicture.h"
#include "com/views/profile/ProfilePushHandling.h"
#include "com/views/profile/ProfileSave.h"
#include "com/views/profile/ProfileView.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/EndToEndFiles.h"
#include "support/PhoneStage.h"
#include "support/ServerAccounts.h"
#include "support/ServerInstallHarness.h"
#include "support/SyntheticPicture.h"
#include "support/TempAppDir.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using EndToEndFiles::fileBytes;
using EndToEndFiles::photoJpeg;
using EndToEndFiles::placeFile;

// Upper bound for each wait. QTest::qWaitFor returns as soon as its condition holds, so the full
// 15 seconds pass just where a condition stays false.
constexpr int kWaitMs = 15000;

// Compared as a whole toast, so the trailing dots belong to the match.
const QString kSaved = QStringLiteral("Profile changes saved successfully...");

// A byte relay in front of the server's HTTP side that notes the request
// line of every request passing through, so a test can count what reached
// the server. The app's picture reads are plain GETs without a body.
class CountingRelay
{
public:
    explicit CountingRelay(quint16 target)
        : m_target(target)
    {
        // The server is also the context object, so this connection ends with it and accept() is
        // not called on a relay that is gone.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        // Port 0 lets the system pick a free port. base() reads the chosen one back, so it has a
        // usable address once listen() has succeeded; SetUp checks that through isListening().
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    // "GET /path" of each request, in order; the path as it was sent.
    QStringList requests() const { return m_requests; }
    qsizetype count(const QString &method, const QString &path) const
    {
        // Matches whole entries, so the path must be given percent-encoded, as the client sends
        // it: a request for "a b.jpg" is stored as "GET /a%20b.jpg" and is not found under the
        // plain name.
        return m_requests.count(method + u' ' + path);
    }

private:
    void accept()
    {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied
        // each time.
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            // The upstream socket is a child of the client socket, so deleting the client removes
            // the pair and neither close handler has to delete both.
            auto *upstream = new QTcpSocket(client);
            // Bytes of a request head that is not complete yet. The buffer is per connection, so
            // heads from parallel connections do not mix, and it lives on the heap because the
            // read handler needs it after accept() has returned.
            auto *seen = new QByteArray;
            QObject::connect(client, &QObject::destroyed, [seen] { delete seen; });
            QObject::connect(
                client, &QTcpSocket::readyRead, client, [this, client, upstream, seen] {
                    const QByteArray bytes = client->readAll();
                    // Noted before it is forwarded, so by the time an answer can come back the
                    // request is already in the list and a test may count it without waiting.
                    note(*seen, bytes);
                    upstream->write(bytes);
                });
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
            // Either side closing ends the other. Both handlers may ask for the client's deletion,
            // which is harmless: repeated deleteLater() calls delete an object once.
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] {
                client->disconnectFromHost();
                client->deleteLater();
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
                upstream->disconnectFromHost();
                client->deleteLater();
            });
            // Called last, with the handlers already connected. It opens the socket, and Qt
            // buffers what is written before the connection stands, so a request that arrives
            // early is sent on later.
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    // Each request ends its head with an empty line.
    void note(QByteArray &seen, const QByteArray &bytes)
    {
        // A head may be split over several reads or share one read with the next head, so bytes
        // are gathered first and then cut at each empty line.
        seen += bytes;
        for (qsizetype end = seen.indexOf("\r\n\r\n"); end >= 0; end = seen.indexOf("\r\n\r\n")) {
            // "GET /a.jpg HTTP/1.1" splits into three words, of which the first two are kept as
            // "GET /a.jpg". A line with fewer than two words is dropped without being counted.
            const QList<QByteArray> line = seen.left(seen.indexOf("\r\n")).split(' ');
            if (line.size() >= 2)
                m_requests << QString::fromLatin1(line.at(0) + ' ' + line.at(1));
            // Cuts the head together with its four end bytes, so the loop goes on with the next
            // head. A request body would stay at the front and be taken for the start of the next
            // request line.
            seen.remove(0, end + 4);
        }
    }

    QTcpServer m_server;
    quint16 m_target;
    QStringList m_requests;
};

using Account = ServerAccount;

// Common ground of the profile tests: two installs on one loopback server, the relay, and records
// of what the app announced and what was pushed to Bob. Members are destroyed in reverse order
// after TearDown, so the temporary folders and the server outlast the phones.
class ProfileRun : public ::testing::Test
{
protected:
    TempAppDir env; // puts HOME and XDG back once the installs are gone
    LoopbackServerHarness net;
    std::unique_ptr<AppOnInstall> phoneA;
    std::unique_ptr<AppOnInstall> phoneB;
    std::unique_ptr<CountingRelay> relay;
    // Stands as the receiver for the event subscription and for the push record, so that both are
    // tied to one object of the fixture.
    QObject listener;
    // Each OptionDataClass sent as a TOVRA_EVENT since SetUp, in order and from whichever app was
    // running; answersFor() picks out the ones for one action.
    QList<OptionDataClass> answers;

    void SetUp() override
    {
        ASSERT_TRUE(net.isRunning()) << net.errorText().toStdString();
        phoneA = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0a"));
        phoneB = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0b"));
        // Nothing passes through the relay until a test sets PictureServer's base to
        // relay->base(), so what Ann's app sends before that is not in its count.
        relay = std::make_unique<CountingRelay>(net.tovraServer().port());
        ASSERT_TRUE(relay->isListening());
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // Events that carry another kind of data give null here and are skipped.
                if (const auto *data = e.dataAs<OptionDataClass>())
                    answers.append(*data);
            });
    }

    void TearDown() override
    {
        // Goes first: the listener writes into this fixture, and events sent while the phones shut
        // down should no longer be recorded.
        TovraEvent::getInstance().removeEventListeners(&listener);
        QSettings().remove(QString(PictureServer::SETTINGS_KEY));
        AppModel &model = AppModel::getInstance();
        // AppModel is a singleton that outlives the test, so connection flags left set would carry
        // over into the next one.
        model.bWIFIConnected = model.bNetConnected = false;
        phoneA.reset();
        phoneB.reset();
        // Objects given to deleteLater() would otherwise wait for an event loop. They are deleted
        // here, while the server and the temporary folders still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- Accounts beside the app ---------------------------------------------

    static QString raw(AppInstall &install, const char *call, const QString &text)
    {
        return ServerAccounts::raw(install, call, text);
    }

    // --- The app on an install -------------------------------------------------

    // One request of the running app through its push wrapper, and the reply.
    static QString appRequest(const QString &text)
    {
        return AppSignIn::request(&GCM::RegisterGCM, text);
    }
    static void startApp(AppOnInstall &phone) { AppSignIn::start(phone); }
    static void signIn(AppOnInstall &phone, const Account &account)
    {
        AppSignIn::signIn(phone, account);
    }

    static testing::AssertionResult configHolds(
        const AppOnInstall &phone, const QString &key, const QString &value)
    {
        // Polls, so a config row that is written a little after the save still counts. On timeout
        // the message shows the value found instead.
        if (QTest::qWaitFor([&] { return phone.config(key) == value; }, kWaitMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << key.toStdString() << " is \"" << phone.config(key).toStdString() << "\"";
    }

    static QVariantMap buddyRow(AppOnInstall &phone, const QString &email)
    {
        const auto rows = phone.install().rows("TOVRAContacts", "EmailID = ?", { email });
        // No row and several rows both give an empty map, so a duplicated buddy row fails the
        // callers' comparisons just as a missing one does.
        return rows.size() == 1 ? rows.first() : QVariantMap();
    }

    // What ProfilePicture::show gave, waited for.
    static std::optional<ProfilePicture::Shown> showPicture(const QString &name)
    {
        QObject receiver;
        std::optional<ProfilePicture::Shown> got;
        // The callback may run within show() or later: qWaitFor tests the condition before it
        // waits, so both work. An empty result tells the caller that time ran out.
        ProfilePicture::show(name, &receiver, [&](const ProfilePicture::Shown &s) { got = s; });
        (void)QTest::qWaitFor([&] { return got.has_value(); }, kWaitMs);
        return got;
    }

    // The largest difference of one colour channel over two same-sized
    // pictures; -1 when the sizes differ.
    static int largestDifference(const QImage &a, const QImage &b)
    {
        // Two null images have equal sizes, so without the null check a pair of pictures that
        // failed to load would give 0, which reads as identical.
        if (a.size() != b.size() || a.isNull())
            return -1;
        // RGB32 holds one QRgb for each pixel, which is what lets the scan lines be read through
        // QRgb pointers below, whatever format the images came in.
        const QImage x = a.convertToFormat(QImage::Format_RGB32);
        const QImage y = b.convertToFormat(QImage::Format_RGB32);
        int worst = 0;
        for (int row = 0; row < x.height(); ++row) {
            const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
            const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
            for (int col = 0; col < x.width(); ++col) {
                // Takes the worst single channel, not a sum: pixels (10, 200, 30) and (12, 190,
                // 30) differ by 2, 10 and 0, which counts as 10. Alpha is left out.
                worst = std::max({ worst, std::abs(qRed(p[col]) - qRed(q[col])),
                    std::abs(qGreen(p[col]) - qGreen(q[col])),
                    std::abs(qBlue(p[col]) - qBlue(q[col])) });
            }
        }
        return worst;
    }

    // --- The run's steps ------------------------------------------------------

    // Ann and Bob, buddies, both signed in on their phones; Bob's phone knows
    // Ann by her first name. Ann's app runs afterwards.
    void annAndBobBuddies()
    {
        ServerAccounts accounts(net);
        ann = accounts.signUp("Ann Lee", "ann@example.org", "Ann-Pass-1");
        bob = accounts.signUp("Bob Stone", "bob@example.org", "Bob-Pass-2");
        // The two become buddies before either app signs in. Ann's row on Bob's phone is checked
        // below without a wait, so it has to be there when his sign-in returns.
        ASSERT_NO_FATAL_FAILURE(ServerAccounts::befriend(ann, bob));
        ASSERT_NO_FATAL_FAILURE(signIn(*phoneB, bob));
        ASSERT_EQ(buddyRow(*phoneB, ann.email).value("Name").toString(), "Ann Lee");
        // The channel's own record: once an app ran on the install, pushed
        // texts go to that app's wrapper, not to the harness's context.
        QObject::connect(&phoneB->install().channel(), &DesktopServerChannel::pushed, &listener,
            [this](const QString &text) { pushedToB << text; });
        // Ann signs in after the push record is connected, so what her app causes on Bob's phone
        // is caught from the start. Her sign-in also comes last because the tests go on with her
        // app running.
        ASSERT_NO_FATAL_FAILURE(signIn(*phoneA, ann));
    }

    static ProfileSaveValues newValues(const QString &pictureName)
    {
        ProfileSaveValues values;
        values.name = "Ann Lee-Moss";
        // The caret is also the separator in the texts exchanged with the server, as in the push
        // "FRIEND_PROFILE_CHANGED^address^name". A status holding one shows whether the fields
        // after it stay in place.
        values.status = "Back at 5 ^ maybe";
        values.dateOfBirth = "03/02/1990";
        values.phone = "555-0101";
        values.location = "Oslo";
        values.pictureName = pictureName;
        values.pictureChanged = true;
        values.nameChanged = true;
        return values;
    }

    // Runs one save to its end: true when it succeeded.
    static testing::AssertionResult saveProfile(
        const ProfileSaveValues &values, AppOnInstall &phone)
    {
        ProfileSave save;
        // Both spies are attached before start(), so a save that ends at once is still counted.
        QSignalSpy succeeded(&save, &ProfileSave::succeeded);
        QSignalSpy failed(&save, &ProfileSave::failed);
        if (!save.start(values))
            return testing::AssertionFailure() << "the save did not start";
        if (!QTest::qWaitFor([&] { return !succeeded.isEmpty() || !failed.isEmpty(); }, kWaitMs))
            return testing::AssertionFailure() << "the save did not end";
        QTest::qWait(50); // nothing else may come
        // Exactly one end signal is allowed. The wait above has seen at least one, so a sum other
        // than 1 means that another came during the extra 50 ms.
        if (succeeded.size() + failed.size() != 1)
            return testing::AssertionFailure() << "the save ended more than once";
        // The toasts serve as the reason, because they are where the app tells the user what went
        // wrong.
        if (failed.size() == 1)
            return testing::AssertionFailure() << phone.toasts().join('|').toStdString();
        return testing::AssertionSuccess();
    }

    // Ann's phone: the picked picture waits in the media folder; then the
    // save with the new name and picture.
    void annSavesANewProfile(const QString &pictureName, const QByteArray &jpeg)
    {
        // Later checks compare stored files with these bytes; an empty picture would make such a
        // comparison say nothing.
        ASSERT_FALSE(jpeg.isEmpty());
        const QString picked = MediaFolder::pathForNew(ProfilePicture::PICK_PREFIX + pictureName);
        ASSERT_NO_FATAL_FAILURE(placeFile(picked, jpeg));
        // Confirms that the app's own lookup finds the pick where it was placed, so a failing save
        // cannot be put down to a misplaced file.
        ASSERT_EQ(ProfilePicture::pickedFile(pictureName), picked);
        ASSERT_TRUE(saveProfile(newValues(pictureName), *phoneA));
    }

    Account ann;
    Account bob;
    // Texts pushed to Bob's install, in order of arrival, recorded from the moment
    // annAndBobBuddies() connects the channel.
    QStringList pushedToB;

    QList<OptionDataClass> answersFor(const QString &action) const
    {
        QList<OptionDataClass> out;
        for (const OptionDataClass &a : answers)
            if (a.Action == action)
                out.append(a);
        return out;
    }
};

// The picture's name as the picker gives it; the second one needs its
// percent-encoding on every address it travels in.
class ProfileEndToEndTest : public ProfileRun, public ::testing::WithParamInterface<const char *>
{
};

} // namespace

TEST_P(ProfileEndToEndTest, SavedProfileReachesTheBuddyWithItsPictureFetchedOnce)
{
    const QString pictureName = QString::fromUtf8(GetParam());
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());

    const QByteArray jpeg = photoJpeg(240, 180);
    // The same path annSavesANewProfile() uses, worked out beforehand so that the test can check
    // afterwards that the pick is gone from it.
    const QString pickedPath = MediaFolder::pathForNew(ProfilePicture::PICK_PREFIX + pictureName);
    ASSERT_NO_FATAL_FAILURE(annSavesANewProfile(pictureName, jpeg));
    EXPECT_TRUE(phoneA->toasts().contains(kSaved));

    // On Ann's phone: the picture moved into the cache, the config rows.
    EXPECT_FALSE(QFileInfo::exists(pickedPath));
    // Byte for byte the pick: Ann's own cache takes the file as it is, unlike Bob's cache further
    // down, which holds a newly encoded JPEG.
    EXPECT_EQ(fileBytes(ProfilePicture::cachePath(pictureName)), jpeg);
    EXPECT_EQ(AppModel::getInstance().gcmRegisteredUsername, "Ann Lee-Moss");
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    EXPECT_TRUE(configHolds(*phoneA, "GCMRegisteredUsername", "Ann Lee-Moss"));
    EXPECT_TRUE(configHolds(*phoneA, "UserStatus", "Back at 5 ^ maybe"));
    EXPECT_TRUE(configHolds(*phoneA, "UserDOB", "03/02/1990"));
    EXPECT_TRUE(configHolds(*phoneA, "UserPicName", pictureName));

    // On the server: the picture under its name, every field in its place.
    TovraServer &server = net.tovraServer();
    // Looked up by the plain name, so for "Ann pic #2 50%.jpg" this also shows that the encoding
    // used on the way was undone before the file was stored.
    EXPECT_EQ(fileBytes(server.core().files().userPicturePath(pictureName)), jpeg);
    const std::optional<ServerUser> stored = server.core().directory().userByEmail(ann.email);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Ann Lee-Moss");
    // Passed through CaretCodec::userField because the status holds a caret; the expected text is
    // the codec's form of it, not the typed one.
    EXPECT_EQ(stored->status, CaretCodec::userField("Back at 5 ^ maybe"));
    EXPECT_EQ(stored->dateOfBirth, "03/02/1990");
    EXPECT_EQ(stored->phone, "555-0101");
    EXPECT_EQ(stored->location, "Oslo");
    EXPECT_EQ(stored->picture, pictureName);

    // Bob's install took the push and the buddy row it carries, with the
    // picture the buddy list shows (thumbnails/<local part>.jpg).
    const QString push = "FRIEND_PROFILE_CHANGED^ann@example.org^Ann Lee-Moss";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushedToB.contains(push); }, kWaitMs))
        << pushedToB.join('|').toStdString();
    // The wait above is met as soon as the push is among the texts; equality with a one-entry list
    // then shows that it came once and that nothing else was pushed.
    EXPECT_EQ(pushedToB, QStringList { push });
    // Read without a further wait, so the row must already be stored when the push is handed on.
    const QVariantMap row = buddyRow(*phoneB, ann.email);
    EXPECT_EQ(row.value("Name").toString(), "Ann Lee-Moss");
    EXPECT_EQ(row.value("ProfilePicName").toString(), pictureName);
    EXPECT_EQ(row.value("ProfileMessage").toString(), CaretCodec::userField("Back at 5 ^ maybe"));
    EXPECT_EQ(row.value("DateOfBirth").toString(), "03/02/1990");
    EXPECT_EQ(row.value("PhoneNo").toString(), "555-0101");
    EXPECT_EQ(row.value("Location").toString(), "Oslo");
    EXPECT_EQ(fileBytes(QDir(phoneB->install().thumbnailFolder()).filePath("ann.jpg")), jpeg);

    // Bob's app reads the row as the profile screen does.
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    // The DAO call returns no data here. Its answer arrives as an event, which the fixture's
    // listener collects, hence the wait on answersFor().
    ShareDAO().getFriendProfileDetails(ann.email);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !answersFor("FRIEND_PROFILE_DETAILS").isEmpty(); }, kWaitMs));
    const QVariantList details = answersFor("FRIEND_PROFILE_DETAILS").first().resultArr;
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details.first().toMap().value("Name").toString(), "Ann Lee-Moss");
    EXPECT_EQ(details.first().toMap().value("ProfilePicName").toString(), pictureName);

    // The picture: fetched from the picture server and cached, then shown
    // from the cache; the server is asked once.
    PictureServer::setBase(relay->base());
    // Asked for after setBase(), so that the address points at the relay and the fetch can be
    // counted.
    const QUrl address = ProfilePicture::serverUrl(pictureName);
    ASSERT_TRUE(address.isValid());
    // The relay stores paths as sent, so the encoded form is needed for the count: the name "Ann
    // pic #2 50%.jpg" appears there as "Ann%20pic%20%232%2050%25.jpg".
    const QString picturePath = address.path(QUrl::FullyEncoded);
    const auto first = showPicture(pictureName);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->origin, ProfilePicture::Origin::Fetched);
    EXPECT_EQ(first->image, QImage::fromData(jpeg)) << "the picture as the server holds it";
    // The fetched copy lies in the same folder as the buddy list's "ann.jpg" but under the
    // picture's full name, so the file that came with the push does not stand in for it.
    const QString cached = QDir(phoneB->install().thumbnailFolder()).filePath(pictureName);
    // Canonical paths are compared, so a symbolic link or another spelling of the folder does not
    // make one file look like two.
    EXPECT_EQ(QFileInfo(first->file).canonicalFilePath(), QFileInfo(cached).canonicalFilePath());
    const QByteArray cachedBytes = fileBytes(cached);
    // FF D8 is the marker every JPEG file starts with.
    EXPECT_TRUE(cachedBytes.startsWith("\xFF\xD8")) << "cached as a JPEG";
    const QImage cachedImage = QImage::fromData(cachedBytes);
    const int difference = largestDifference(cachedImage, first->image);
    // largestDifference() gives -1 for different sizes, which would pass the upper limit below, so
    // the lower limit is checked as well.
    EXPECT_GE(difference, 0) << "the cached copy has the picture's size";
    // JPEG is lossy, so the copy is allowed to differ from the downloaded picture by up to 16 of
    // 255 in a channel.
    EXPECT_LE(difference, 16) << "the cached copy is the picture";

    const auto second = showPicture(pictureName);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->origin, ProfilePicture::Origin::Cached);
    // Compared exactly, and with the decoded cache file instead of the download: the second
    // showing has to come from the file on disk.
    EXPECT_EQ(second->image, cachedImage);
    EXPECT_EQ(relay->count("GET", picturePath), 1) << relay->requests().join('|').toStdString();
    // The total is checked besides the count for the path, so a second request under another path
    // or another encoding would show too.
    EXPECT_EQ(relay->requests().size(), 1) << relay->requests().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(PictureNames, ProfileEndToEndTest,
    testing::Values("ann_profile_1.jpg", "Ann pic #2 50%.jpg"),
    [](const testing::TestParamInfo<const char *> &info) {
        // GoogleTest allows just letters, digits and underscores in these names, so the picture
        // names themselves cannot serve. A third value would need its own name here, since it
        // would otherwise repeat "NameNeedingEncoding".
        return info.index == 0 ? std::string("PlainName") : std::string("NameNeedingEncoding");
    });

namespace {

struct RefusedSave
{
    // Becomes part of the test's name, so it has to be made of letters, digits or underscores and
    // differ from case to case.
    const char *label;
    const char *pictureName;
    qsizetype nameLength; // 0: the usual new name
    bool pictureIsBobs; // Bob's profile already uses the name
};

// A save the server refuses, at the upload or at the message after it.
class ProfileSaveRefusedTest : public ProfileRun, public ::testing::WithParamInterface<RefusedSave>
{
};

} // namespace

TEST_P(ProfileSaveRefusedTest, StoresNothingAndTellsNobodyUntilAPressThatWorks)
{
    const RefusedSave c = GetParam();
    const QString pictureName = QString::fromUtf8(c.pictureName);
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
    TovraServer &server = net.tovraServer();
    // Smaller than Ann's 240 by 180 picture, so the two files differ and the later check can tell
    // whether hers replaced his.
    const QByteArray bobsJpeg = photoJpeg(64, 48);
    if (c.pictureIsBobs) {
        ASSERT_NO_FATAL_FAILURE(
            placeFile(QDir(bob.install->mediaFolder()).filePath("temp_" + pictureName), bobsJpeg));
        // Bob's upload goes first and through his own install, so the server already holds the
        // name as his when Ann's save tries to use it.
        ASSERT_EQ(raw(*bob.install, "FileTransfer",
                      GCMRequestText::fileTransfer(
                          pictureName, pictureName, bob.email, GCMRequestText::UPLOAD_PROFILE_PIC)),
            "PROFILE_PIC_UPLOADED");
    }

    const QByteArray jpeg = photoJpeg(240, 180);
    const QString pickedPath = MediaFolder::pathForNew(ProfilePicture::PICK_PREFIX + pictureName);
    ASSERT_NO_FATAL_FAILURE(placeFile(pickedPath, jpeg));
    ProfileSaveValues values = newValues(pictureName);
    if (c.nameLength > 0)
        values.name = QString(c.nameLength, u'A');
    // A save that did not start or did not end would give false as well. The error toast checked
    // next is what shows that the save ran and was refused, and told the user once.
    EXPECT_FALSE(saveProfile(values, *phoneA));
    EXPECT_EQ(phoneA->toasts().count("\nAn error occurred... Please try again...\n"), 1)
        << phoneA->toasts().join('|').toStdString();
    EXPECT_FALSE(phoneA->toasts().contains(kSaved));

    // Ann's phone keeps the pick for the next press and stores nothing.
    EXPECT_TRUE(QFileInfo::exists(pickedPath));
    // The pick moves into the cache on a save that works, so after a refusal it must still be at
    // its old place and absent from the new one.
    EXPECT_FALSE(QFileInfo::exists(ProfilePicture::cachePath(pictureName)));
    EXPECT_EQ(AppModel::getInstance().gcmRegisteredUsername, "Ann Lee");
    // The checks below expect values that did not change, and there is no event to wait for.
    // Letting the connection settle first gives a wrongly queued write the time to show.
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    for (const char *key :
        { "UserStatus", "UserDOB", "UserPhoneNo", "UserLocation", "UserPicName" })
        EXPECT_EQ(phoneA->config(key), "") << key;
    EXPECT_EQ(phoneA->config("GCMRegisteredUsername"), "Ann Lee");

    // The server's profile is as it was; Bob hears nothing.
    const std::optional<ServerUser> stored = server.core().directory().userByEmail(ann.email);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Ann Lee");
    EXPECT_EQ(stored->picture, "");
    EXPECT_EQ(stored->status, "");
    // Checked just for the name Bob owns. In the other case the refusal comes after the upload,
    // and the test makes no claim about the file that upload left.
    if (c.pictureIsBobs) {
        EXPECT_EQ(fileBytes(server.core().files().userPicturePath(pictureName)), bobsJpeg);
    }
    // A push that should not come cannot be waited for, so the test allows 300 ms for a wrong one
    // to arrive.
    QTest::qWait(300);
    EXPECT_TRUE(pushedToB.isEmpty()) << pushedToB.join('|').toStdString();
    EXPECT_EQ(buddyRow(*phoneB, ann.email).value("Name").toString(), "Ann Lee");

    // The next press sends the whole save again, with what the user fixed.
    QString retryPicture = pictureName;
    // With the name taken, the user's remedy is another picture, so a new pick is placed. In the
    // other case the first pick is still in the media folder and is used again; only the name gets
    // shorter.
    if (c.pictureIsBobs) {
        retryPicture = "ann_2.jpg";
        ASSERT_NO_FATAL_FAILURE(
            placeFile(MediaFolder::pathForNew(ProfilePicture::PICK_PREFIX + retryPicture), jpeg));
    }
    ASSERT_TRUE(saveProfile(newValues(retryPicture), *phoneA));
    EXPECT_EQ(fileBytes(ProfilePicture::cachePath(retryPicture)), jpeg);
    // In the case of the long name this is the second upload under the same picture name by the
    // same user, which the server has to accept.
    EXPECT_EQ(fileBytes(server.core().files().userPicturePath(retryPicture)), jpeg);
    EXPECT_EQ(server.core().directory().userByEmail(ann.email)->name, "Ann Lee-Moss");
    // Waits for the picture's name in Bob's row, which shows that the buddy hears of the save that
    // worked.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return buddyRow(*phoneB, ann.email).value("ProfilePicName") == retryPicture; },
        kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ProfileSaveRefusedTest,
    testing::Values(RefusedSave { "PictureNameOfAnotherUser", "shared.jpg", 0, true },
        RefusedSave { "NameTooLongAfterTheUpload", "ann_1.jpg", 101, false }),
    [](const testing::TestParamInfo<RefusedSave> &info) { return std::string(info.param.label); });

namespace {

// Bob's app opens Ann's profile screen by name, as a chat opens it.
class ProfileScreenEndToEndTest : public ProfileRun
{
protected:
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the macro makes this
        // one stop too, before a stage is built on phones that are not there.
        ASSERT_NO_FATAL_FAILURE(ProfileRun::SetUp());
        // Has to come before openProfile(), which gets the screen from UiRegistry by its name.
        ProfileView::registerWithUi();
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
    }

    void TearDown() override
    {
        // The screens go first so that they start no more picture loads. The fetches still running
        // are then waited for while the relay, the server and the phones are up, and the base
        // class takes the phones down after that.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)QTest::qWaitFor([] { return ProfilePicture::fetchesInFlight() == 0; }, kWaitMs);
        ProfileRun::TearDown();
    }

    ProfileView *openProfile(const QString &email, const QString &name)
    {
        stage->screens()->pushScreen(UiRegistry::screen(QString(ProfileView::NAME)),
            QVariantMap { { "profileEmailID", email }, { "profileName", name } });
        // Null when the active screen is of another type, so the callers' ASSERT_TRUE also covers
        // a screen that did not open.
        return qobject_cast<ProfileView *>(stage->screens()->activeScreen());
    }

    // What imgProfilePic shows, as plain pixels.
    static QImage shownPixels(const ProfileView &view)
    {
        const QPixmap pixmap = view.imgProfilePic()->pixmap();
        // Brought to the format boxOf() gives, so that comparing the two images compares pixels
        // and not formats.
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The picture box's crop of an image, as the screen makes it.
    static QImage boxOf(const QImage &image, const QSize &box)
    {
        // Fills the box and cuts what sticks out at the right or the bottom, not evenly on both
        // sides. A 240 by 180 picture for a 100 by 100 box is scaled to 133 by 100, and its left
        // 100 columns are kept.
        return image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .copy(QRect(QPoint(0, 0), box))
            .convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

TEST_F(ProfileScreenEndToEndTest, BuddysScreenShowsTheNewNameAndPictureFetchedOnceOverTwoOpenings)
{
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
    const QString pictureName = "ann_profile_1.jpg";
    ASSERT_NO_FATAL_FAILURE(annSavesANewProfile(pictureName, photoJpeg(240, 180)));
    // Bob's row has to hold the new picture's name before his app starts, because the screen
    // opened below is expected to show that picture.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return buddyRow(*phoneB, ann.email).value("ProfilePicName") == pictureName; },
        kWaitMs));

    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    PictureServer::setBase(relay->base());
    const QString picturePath = ProfilePicture::serverUrl(pictureName).path(QUrl::FullyEncoded);
    const QString cached = QDir(phoneB->install().thumbnailFolder()).filePath(pictureName);
    // The first round has to fetch the picture and the second has to do with the cached file, so
    // the count of requests stays at 1 in both.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // Opened with the old name on purpose: the label can turn to "Ann Lee-Moss" just by the
        // screen reading the stored row.
        ProfileView *view = openProfile(ann.email, "Ann Lee");
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->isOwn());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view->label1()->text() == "Ann Lee-Moss"; }, kWaitMs))
            << view->label1()->text().toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The screen may show nothing or the default picture before the real one is
                // loaded, so both are ruled out.
                return view->shownPicture() != ProfilePicture::defaultPicture()
                    && !view->shownPicture().isNull();
            },
            kWaitMs));
        ASSERT_TRUE(QFileInfo::exists(cached));
        const QImage file(cached);
        const QSize box = view->grpPic()->size();
        if (opening == 1) {
            // Shown as downloaded; the cache holds its JPEG copy.
            EXPECT_LE(largestDifference(view->shownPicture(), file), 16);
            EXPECT_LE(largestDifference(shownPixels(*view), boxOf(file, box)), 16);
        } else {
            // No tolerance this time: picture and file are the same decoded JPEG, so any
            // difference would mean that the screen took it from elsewhere.
            EXPECT_EQ(view->shownPicture(), file);
            EXPECT_EQ(shownPixels(*view), boxOf(file, box));
            EXPECT_EQ(QFileInfo(view->pictureSource().toString()).canonicalFilePath(),
                QFileInfo(cached).canonicalFilePath());
        }
        EXPECT_EQ(relay->count("GET", picturePath), 1) << relay->requests().join('|').toStdString();
        stage->screens()->popScreen();
        // The next round takes the active screen as its profile view, so the old one has to be out
        // of the way first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stage->screens()->activeScreenName() == "Homescreen"; }, kWaitMs));
    }
    EXPECT_EQ(relay->requests().size(), 1) << relay->requests().join('|').toStdString();
}

// Ann saves on another phone of hers while Bob looks at her profile: the
// pushed notice reaches the open screen, which reads her row again.
TEST_F(ProfileScreenEndToEndTest, OpenBuddyScreenTakesTheSaveMadeMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    PictureServer::setBase(relay->base());
    // Opened before Ann saves, so the screen starts from her old row: the old name, and the
    // default picture because she has none yet.
    ProfileView *view = openProfile(ann.email, "Ann Lee");
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->shownPicture().isNull(); }, kWaitMs));
    EXPECT_EQ(view->shownPicture(), ProfilePicture::defaultPicture());
    EXPECT_EQ(view->label1()->text(), "Ann Lee");

    const QString pictureName = "ann_elsewhere.jpg";
    const QByteArray jpeg = photoJpeg(200, 200);
    ASSERT_NO_FATAL_FAILURE(
        placeFile(QDir(ann.install->mediaFolder()).filePath("temp_" + pictureName), jpeg));
    // The upload comes before the profile message, in the order the app's own save keeps, so the
    // picture is on the server when Bob's app learns its name. ann.install is her other phone
    // here, and no app runs on it.
    ASSERT_EQ(raw(*ann.install, "FileTransfer", ProfileSave::uploadText(pictureName, ann.email)),
        "PROFILE_PIC_UPLOADED");
    const QString saved = raw(*ann.install, "SendMessage",
        ProfileSave::messageText(newValues(pictureName), ann.email, ann.registration, true));
    ASSERT_FALSE(saved.contains("ERROR")) << saved.toStdString();

    // The test does nothing to the view in between, so the new name can reach the label just
    // through the push.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->label1()->text() == "Ann Lee-Moss"; }, kWaitMs))
        << view->label1()->text().toStdString();
    EXPECT_EQ(view->lblStatus()->text(), CaretCodec::userField("Back at 5 ^ maybe"));
    EXPECT_EQ(view->lblLocation()->text(), "Oslo");
    EXPECT_TRUE(phoneB->toasts().contains(QString(ProfilePushHandling::PROFILE_CHANGED_TOAST)))
        << phoneB->toasts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return view->shownPicture() != ProfilePicture::defaultPicture()
                && !view->shownPicture().isNull();
        },
        kWaitMs));
    // Equal to the sent picture without tolerance, since a fetched picture is shown as downloaded
    // and not from its re-encoded copy.
    EXPECT_EQ(view->shownPicture(), QImage::fromData(jpeg));
    EXPECT_EQ(stage->screens()->activeScreen(), view) << "the notice opens nothing";
    const QString picturePath = ProfilePicture::serverUrl(pictureName).path(QUrl::FullyEncoded);
    EXPECT_EQ(relay->count("GET", picturePath), 1) << relay->requests().join('|').toStdString();
}
