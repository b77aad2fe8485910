#include "com/views/profile/ProfilePicture.h"

#include "bitmap/BitmapData.h"
#include "com/model/AppModel.h"
#include "com/model/PictureServer.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempAppDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Must equal the path serverUrl() puts between the base and the encoded name, or the routes set up
// on the loopback server would not match.
constexpr const char *kPath = "/gcm_server_php/TovraUserProfilePic/";

// A square of one colour. PNG is lossless, so tests can compare single pixels exactly and tell by
// colour which source a picture came from.
QByteArray png(const QColor &colour, int side = 16)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

LoopbackHttpServer::Reply reply(
    int status, const QByteArray &type, const QByteArray &body, bool hang = false)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.contentType = type;
    r.body = body;
    r.hang = hang;
    return r;
}

// What one show() call gave, and how often.
struct Seen
{
    // A count rather than a flag, so that a callback running twice is noticed.
    int calls = 0;
    ProfilePicture::Shown shown;
    // The returned function keeps a pointer to this Seen, so the Seen must stay in place and alive
    // until the callback has run or can no longer run.
    ProfilePicture::Done callback()
    {
        return [this](const ProfilePicture::Shown &s) {
            ++calls;
            shown = s;
        };
    }
};

class ProfilePictureTest : public ::testing::Test
{
protected:
    // The old network flags are saved before setOnline() overwrites them. The second limit, 3000,
    // ends a stalled fetch before the 5000 ms that waitFor() allows.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isListening());
        PictureServer::setBase(m_server.url({}).toString());
        AppModel &model = AppModel::getInstance();
        m_wifi = model.bWIFIConnected;
        m_net = model.bNetConnected;
        setOnline(true);
        m_thumbs = MediaFolder::thumbnailFolder();
        ASSERT_FALSE(m_thumbs.isEmpty());
        ProfilePicture::setLimits(0, 3000);
    }

    void TearDown() override
    {
        // Runs the event loop until the last fetch has ended, because a fetch still running would
        // otherwise see the limits and flags of the next test.
        ASSERT_TRUE(QTest::qWaitFor([] { return ProfilePicture::fetchesInFlight() == 0; }, 5000));
        ProfilePicture::setLimits(0, 0);
        QSettings().remove(QString(PictureServer::SETTINGS_KEY));
        AppModel &model = AppModel::getInstance();
        model.bWIFIConnected = m_wifi;
        model.bNetConnected = m_net;
    }

    // Uses the Wi-Fi flag alone and clears the other one, so offline means that both are false.
    static void setOnline(bool online)
    {
        AppModel::getInstance().bWIFIConnected = online;
        AppModel::getInstance().bNetConnected = false;
    }

    // Writes PNG bytes whatever the extension says, so a cached picture has to be recognised by
    // its content.
    void cache(const QString &name, const QColor &colour)
    {
        ASSERT_TRUE(QDir().mkpath(m_thumbs));
        QFile file(QDir(m_thumbs).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(colour));
    }

    // Hidden and system entries are listed too, so leftover temporary files and broken links show
    // up. entryList() sorts by name, which the list comparisons rely on.
    QStringList thumbnailFiles() const
    {
        return QDir(m_thumbs).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Returns at the first callback, or false after 5 seconds. It does not show that no second
    // callback follows; tests check the count for that.
    bool waitFor(const Seen &seen) const
    {
        return QTest::qWaitFor([&] { return seen.calls > 0; }, 5000);
    }

    // Declared first, so it is built before the server and the receiver and destroyed after them.
    TempAppDir m_dir;
    LoopbackHttpServer m_server;
    QObject m_receiver;
    QString m_thumbs;
    bool m_wifi = false;
    bool m_net = false;
};

TEST_F(ProfilePictureTest, OnlyOneBaseNameCountsAsAPictureName)
{
    const struct
    {
        QString name;
        bool stored;
        bool sent;
    } cases[] = {
        { "bob.jpg", true, true },
        // the media folder never opens a name with "..", so none is taken
        { "a..b.jpg", false, false },
        { "photo 1 #?%.jpg", true, true },
        { QString::fromUtf8("zoë.jpg"), true, true },
        { "a^b.jpg", true, false },
        { QString(250, u'x'), true, true },
        { QString(251, u'x'), false, false },
        { "", false, false },
        { ".", false, false },
        { "..", false, false },
        { "a/b.jpg", false, false },
        { "../b.jpg", false, false },
        { "a\\b.jpg", false, false },
        { QString::fromUtf8("a\0b", 3), false, false },
        { "a\nb.jpg", false, false },
        { "a\tb.jpg", false, false },
        { QString::fromUtf8("a\x7f"
                            "b"),
            false, false },
        { QString::fromUtf8("a\xc2\x85"
                            "b"),
            false, false },
    };
    for (const auto &c : cases) {
        const QString label = QString(c.name).replace(QChar(0), "\\0");
        EXPECT_EQ(!ProfilePicture::safeName(c.name).isEmpty(), c.stored) << label.toStdString();
        EXPECT_EQ(!ProfilePicture::safeName(c.name, ProfilePicture::Use::Sent).isEmpty(), c.sent)
            << label.toStdString();
        EXPECT_EQ(!ProfilePicture::cachePath(c.name).isEmpty(), c.stored) << label.toStdString();
        EXPECT_EQ(!ProfilePicture::serverUrl(c.name).isEmpty(), c.stored) << label.toStdString();
        if (c.stored) {
            EXPECT_EQ(QFileInfo(ProfilePicture::cachePath(c.name)).absolutePath(),
                QFileInfo(m_thumbs).absoluteFilePath())
                << label.toStdString();
        } else {
            Seen seen;
            ProfilePicture::show(c.name, &m_receiver, seen.callback());
            EXPECT_EQ(seen.calls, 1) << label.toStdString();
            EXPECT_EQ(seen.shown.origin, ProfilePicture::Origin::Default) << label.toStdString();
            EXPECT_FALSE(seen.shown.image.isNull()) << label.toStdString();
        }
    }
    QTest::qWait(50);
    EXPECT_TRUE(m_server.requested().isEmpty()) << "a bad name is never fetched";
    EXPECT_TRUE(thumbnailFiles().isEmpty());
}

TEST_F(ProfilePictureTest, TheAddressPercentEncodesTheName)
{
    // Unencoded, the # would start a fragment and the ? a query, cutting the name short.
    // FullyEncoded keeps toString() from turning the escapes back into readable characters.
    EXPECT_EQ(ProfilePicture::serverUrl("photo 1 #?%.jpg").toString(QUrl::FullyEncoded),
        m_server.url({}).toString() + kPath + "photo%201%20%23%3F%25.jpg");
    EXPECT_EQ(ProfilePicture::serverUrl("a^b.jpg").toString(QUrl::FullyEncoded),
        m_server.url({}).toString() + kPath + "a%5Eb.jpg");

    // With a base that is no web address, even a good name yields an empty URL.
    PictureServer::setBase("not a server");
    EXPECT_TRUE(ProfilePicture::serverUrl("bob.jpg").isEmpty());
    PictureServer::setBase("file:///tmp");
    EXPECT_TRUE(ProfilePicture::serverUrl("bob.jpg").isEmpty());
}

TEST_F(ProfilePictureTest, ACachedFileIsShownOfflineTheDefaultElseOneDownloadIsCached)
{
    // The server offers blue while the cache holds green, so the pixel check would reveal a fetch
    // that should not happen.
    m_server.serveFile(QString(kPath) + "cached.jpg", "image/png", png(Qt::blue));
    m_server.serveFile(QString(kPath) + "new%20one.jpg", "image/png", png(Qt::red));
    cache("cached.jpg", Qt::green);

    // 1. The cached file, online or not, and no fetch.
    for (const bool online : { true, false }) {
        setOnline(online);
        Seen seen;
        ProfilePicture::show("cached.jpg", &m_receiver, seen.callback());
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.shown.origin, ProfilePicture::Origin::Cached);
        EXPECT_EQ(seen.shown.file, QDir(m_thumbs).filePath("cached.jpg"));
        EXPECT_EQ(seen.shown.image.pixelColor(4, 4), QColor(Qt::green));
    }

    // 2. Offline and not cached: the default picture, nothing fetched.
    setOnline(false);
    Seen offline;
    ProfilePicture::show("new one.jpg", &m_receiver, offline.callback());
    ASSERT_EQ(offline.calls, 1);
    EXPECT_EQ(offline.shown.origin, ProfilePicture::Origin::Default);
    EXPECT_EQ(offline.shown.image, ProfilePicture::defaultPicture());
    QTest::qWait(50);
    EXPECT_TRUE(m_server.requested().isEmpty());

    // 3. Online: downloaded, shown and cached as our JPEG of quality 100.
    AppModel::getInstance().bWIFIConnected = false;
    // Only the second flag is set here, which shows that either connection is enough to allow a
    // download.
    AppModel::getInstance().bNetConnected = true;
    Seen fetched;
    ProfilePicture::show("new one.jpg", &m_receiver, fetched.callback());
    EXPECT_EQ(fetched.calls, 0) << "the download answers later";
    ASSERT_TRUE(waitFor(fetched));
    EXPECT_EQ(fetched.shown.origin, ProfilePicture::Origin::Fetched);
    EXPECT_EQ(fetched.shown.image.pixelColor(4, 4), QColor(Qt::red));
    const QString file = QDir(m_thumbs).filePath("new one.jpg");
    EXPECT_EQ(fetched.shown.file, file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The served bytes were PNG, so equality with a fresh encoding of the shown image proves that
    // the file was re-encoded and not stored as received.
    EXPECT_EQ(
        written.readAll(), JPEGEncoder(100).encode(BitmapData::fromImage(fetched.shown.image)));
    EXPECT_EQ(m_server.requested(), QStringList { QString(kPath) + "new%20one.jpg" });
    EXPECT_EQ(thumbnailFiles(), (QStringList { "cached.jpg", "new one.jpg" }))
        << "no temporary file left beside it";

    // Once cached, the file is shown and the server not asked again.
    Seen again;
    ProfilePicture::show("new one.jpg", &m_receiver, again.callback());
    EXPECT_EQ(again.shown.origin, ProfilePicture::Origin::Cached);
    QTest::qWait(50);
    EXPECT_EQ(m_server.requested().size(), 1);
}

TEST_F(ProfilePictureTest, AFailedDownloadShowsTheDefaultAndLeavesNoFile)
{
    ProfilePicture::setLimits(64 * 1024, 300);
    // A valid picture followed by 70 * 1024 = 71680 zero bytes, above the limit of 65536. The
    // picture itself decodes, so only the size can cause the refusal.
    QByteArray big = png(Qt::red, 1024);
    big.append(QByteArray(70 * 1024, '\0'));
    // Each row fails for its own reason. error.jpg carries a good picture, so the status alone
    // must reject it; text.jpg claims to be a JPEG but is not; cut.jpg keeps 40 bytes, enough for
    // the PNG header but not for the pixels.
    const struct
    {
        const char *name;
        LoopbackHttpServer::Reply reply;
    } cases[] = {
        { "missing.jpg", reply(404, "text/plain", "not found") },
        { "error.jpg", reply(500, "image/png", png(Qt::red)) },
        { "text.jpg", reply(200, "image/jpeg", "<html>no picture here</html>") },
        { "empty.jpg", reply(200, "image/jpeg", "") },
        { "cut.jpg", reply(200, "image/png", png(Qt::red).left(40)) },
        { "huge.jpg", reply(200, "image/png", big) },
        { "hung.jpg", reply(200, "image/png", {}, true) },
    };
    for (const auto &c : cases) {
        // missing.jpg gets no route, so the server's own answer for an unknown path is what gets
        // tested.
        if (QString(c.name) != "missing.jpg")
            m_server.route(QString(kPath) + c.name, c.reply);
        Seen seen;
        ProfilePicture::show(c.name, &m_receiver, seen.callback());
        ASSERT_TRUE(waitFor(seen)) << c.name;
        EXPECT_EQ(seen.calls, 1) << c.name;
        EXPECT_EQ(seen.shown.origin, ProfilePicture::Origin::Default) << c.name;
        EXPECT_EQ(seen.shown.image, ProfilePicture::defaultPicture()) << c.name;
        EXPECT_TRUE(seen.shown.file.isEmpty()) << c.name;
        EXPECT_TRUE(thumbnailFiles().isEmpty())
            << c.name << ": " << thumbnailFiles().join(", ").toStdString();
    }
    QTest::qWait(50);
    EXPECT_EQ(m_server.requested().size(), qsizetype(std::size(cases))) << "each tried once";
}

TEST_F(ProfilePictureTest, ANameIsDownloadedAtMostOnceAtATime)
{
    m_server.serveFile(QString(kPath) + "bob.jpg", "image/png", png(Qt::red));
    Seen first, second;
    // Held by pointer so that this receiver can be destroyed while the download is still running.
    auto gone = std::make_unique<QObject>();
    int goneCalls = 0;
    ProfilePicture::show("bob.jpg", &m_receiver, first.callback());
    ProfilePicture::show(
        "bob.jpg", gone.get(), [&](const ProfilePicture::Shown &) { ++goneCalls; });
    ProfilePicture::show("bob.jpg", &m_receiver, second.callback());
    EXPECT_EQ(ProfilePicture::fetchesInFlight(), 1);
    // The event loop has not run since the show() calls, so the receiver goes away before any
    // callback could be delivered.
    gone.reset();
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(first.shown.origin, ProfilePicture::Origin::Fetched);
    EXPECT_EQ(second.shown.origin, ProfilePicture::Origin::Fetched);
    // Each wait proved at least one call, so a sum of two means exactly one each.
    EXPECT_EQ(first.calls + second.calls, 2);
    EXPECT_EQ(goneCalls, 0) << "nothing reaches a receiver that is gone";
    EXPECT_EQ(m_server.requested(), QStringList { QString(kPath) + "bob.jpg" });
}

TEST_F(ProfilePictureTest, ThePickAsksForTheLocalPartAndTakesASafeSecondPiece)
{
    EXPECT_EQ(ProfilePicture::pickRequest("ann.lee@example.org"),
        "ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^ann.lee^0");
    // A caret in the local part would add a field to the request, so it is replaced by the similar
    // character U+02C6.
    EXPECT_EQ(ProfilePicture::pickRequest("a^b@example.org"),
        QString::fromUtf8("ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^a\u02C6b^0"));
    EXPECT_EQ(ProfilePicture::pickRequest("nodomain"),
        "ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^nodomain^0");

    const struct
    {
        QString answer;
        QString name;
    } answers[] = {
        { "/sdcard/tovra/temp_me.jpg@me.jpg", "me.jpg" },
        { "x@me.jpg@tail", "me.jpg" },
        { "NOT_CAPTURED", "" },
        { "Error", "" },
        { "x@", "" },
        { "x@../me.jpg", "" },
        { "x@sub/me.jpg", "" },
        { "x@a^b.jpg", "" },
        { "x@..", "" },
        { "x@" + QString(246, u'p'), "" },
        { "x@" + QString(245, u'p'), QString(245, u'p') },
    };
    for (const auto &a : answers)
        EXPECT_EQ(ProfilePicture::pickedName(a.answer), a.name) << a.answer.left(40).toStdString();

    // The picked file is the picker's "temp_" copy in the media folder.
    EXPECT_TRUE(ProfilePicture::pickedFile("me.jpg").isEmpty());
    const QString path = MediaFolder::pathForNew("temp_me.jpg");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png(Qt::red));
    file.close();
    EXPECT_EQ(ProfilePicture::pickedFile("me.jpg"), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(ProfilePicture::pickedFile("../tovra/temp_me.jpg").isEmpty());
}

TEST_F(ProfilePictureTest, APickedPictureIsAdoptedIntoTheCacheOrDiscarded)
{
    // Returns a bool so that the ASSERT in the test body can stop the test. The file is closed
    // when the lambda returns, before anything is adopted.
    const auto pick = [](const QString &name, const QByteArray &bytes) {
        const QString path = MediaFolder::pathForNew("temp_" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    cache("me.jpg", Qt::green);
    ASSERT_TRUE(pick("me.jpg", png(Qt::red)));
    ASSERT_TRUE(pick("other.jpg", png(Qt::blue)));

    EXPECT_TRUE(ProfilePicture::adoptPicked("me.jpg"));
    EXPECT_TRUE(ProfilePicture::pickedFile("me.jpg").isEmpty()) << "moved, not copied";
    QFile cached(ProfilePicture::cachedFile("me.jpg"));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // The bytes are identical, so a picked picture is moved in as it is, unlike a download, which
    // is re-encoded.
    EXPECT_EQ(cached.readAll(), png(Qt::red)) << "the picked picture replaces the cached one";
    EXPECT_FALSE(ProfilePicture::adoptPicked("me.jpg")) << "nothing left to adopt";

    EXPECT_FALSE(ProfilePicture::adoptPicked("../other.jpg"));
    EXPECT_FALSE(ProfilePicture::discardPicked("../other.jpg"));
    // The refused calls above must leave the picked file in place, and the discard below needs it.
    EXPECT_FALSE(ProfilePicture::pickedFile("other.jpg").isEmpty());
    EXPECT_TRUE(ProfilePicture::discardPicked("other.jpg"));
    EXPECT_TRUE(ProfilePicture::pickedFile("other.jpg").isEmpty());
    EXPECT_FALSE(ProfilePicture::discardPicked("other.jpg"));
    EXPECT_EQ(thumbnailFiles(), QStringList { "me.jpg" }) << "a discarded pick is never cached";
}

TEST_F(ProfilePictureTest, ALinkOutOfTheCacheIsNoCachedFile)
{
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath("secret.jpg");
    QFile secret(target);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(png(Qt::black));
    secret.close();
    ASSERT_TRUE(QDir().mkpath(m_thumbs));
    ASSERT_TRUE(QFile::link(target, QDir(m_thumbs).filePath("link.jpg")));
    // The link leads to a readable, valid picture, so it is refused for being a link and not for
    // its content.
    EXPECT_TRUE(ProfilePicture::cachedFile("link.jpg").isEmpty());

    setOnline(false);
    Seen offline;
    ProfilePicture::show("link.jpg", &m_receiver, offline.callback());
    EXPECT_EQ(offline.shown.origin, ProfilePicture::Origin::Default);

    // Online it is fetched, and the cache gets a file of its own in place of
    // the link; the link's target is never written.
    setOnline(true);
    m_server.serveFile(QString(kPath) + "link.jpg", "image/png", png(Qt::red));
    Seen fetched;
    ProfilePicture::show("link.jpg", &m_receiver, fetched.callback());
    ASSERT_TRUE(waitFor(fetched));
    EXPECT_EQ(fetched.shown.origin, ProfilePicture::Origin::Fetched);
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    // Writing through the link would have changed the target; it still holds the black picture, so
    // the link itself was replaced.
    EXPECT_EQ(secret.readAll(), png(Qt::black));
    EXPECT_FALSE(QFileInfo(QDir(m_thumbs).filePath("link.jpg")).isSymLink());
    EXPECT_EQ(ProfilePicture::cachedFile("link.jpg"), QDir(m_thumbs).filePath("link.jpg"));
}

} // namespace
