/*
 * Tests the fetch that turns an http address into a file in the thumbnails folder and records the
 * file's name in the clue's database row. A loopback server gives the replies set up in SetUp, and
 * the tests compare the outcome, the files in the folder and the LocalThumbnail column. The base
 * fixture runs ThumbnailFetch directly through run(), which waits for its finished signal.
 * CardFetchTest goes through a card instead, to see that a new row drops the fetch of the old one.
 */
#include "com/components/renderers/ThumbnailCache.h"

#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/utils/MediaFolder.h"
#include "support/LoopbackHttpServer.h"
#include "support/MainDbFixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The buffer writes straight into bytes and has to be open before the image is saved into it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage picture(int width, int height, QColor colour = QColor(200, 40, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

using Outcome = ThumbnailFetch::Outcome;

// A loopback server with a few replies, the main database with two clues,
// and the thumbnails folder of the temporary app folder.
class ThumbnailCacheTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no fetch is tried against
        // a server that does not listen.
        ASSERT_TRUE(server.isListening());
        server.serveFile("/pic.png", "image/png", encoded(picture(40, 30), "PNG"));
        server.serveFile("/pic.jpg", "image/jpeg", encoded(picture(40, 30), "JPG"));
        // The type is the server's word only; the content decides.
        server.serveFile("/png-as-text", "text/plain", encoded(picture(8, 8), "PNG"));
        server.serveFile("/page.html", "text/html", "<html><body>no picture</body></html>");
        // Only 10,000 pixels in all, but 5000 wide: the limit of 4096 on one side is what turns it
        // down.
        server.serveFile("/wide.png", "image/png", encoded(picture(5000, 2), "PNG"));
        LoopbackHttpServer::Reply slow;
        // The request is accepted but not answered, which the time limit and the dropped card
        // fetch need.
        slow.hang = true;
        server.route("/slow", slow);
        server.serveRedirect("/moved.jpg", server.url("/pic.jpg").toString());
        server.serveRedirect("/to-file", "file:///etc/hostname");
        server.serveRedirect("/to-ftp", "ftp://127.0.0.1/pic.jpg");
        // Points back to itself, so it ends only if the fetch gives up following.
        server.serveRedirect("/loop", "/loop");
        // There are two clues so that a test can tell whether only the row named in the fetch was
        // written.
        for (const char *id : { "R1", "R2" })
            exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, "
                 "Title, LastModifiedDateTime, isSynced, isDeleted) "
                 "VALUES (?, 'N1', 'Images', 'A clue', '2026-03-01 10:00:00', 0, 0)",
                { id });
    }

    void TearDown() override
    {
        // The limits are static and would carry over to the next test. A 0 is not a limit of zero:
        // a fetch under a byte limit with 0 as its second value still ends as Stored.
        ThumbnailFetch::setLimits(0, 0);
        settle();
        MainDbFixture::TearDown();
    }

    // The spy is connected only after the fetch has been constructed, so finished must come later,
    // through the event loop, even for an address refused outright. A signal sent from the
    // constructor would be missed and the wait would fail. The stored name is kept in lastName
    // because the fetch ends with this function.
    Outcome run(const QString &address, const QString &id = QStringLiteral("R1"))
    {
        ThumbnailFetch fetch(address, id);
        QSignalSpy done(&fetch, &ThumbnailFetch::finished);
        EXPECT_TRUE(done.wait(kWaitMs)) << address.toStdString();
        lastName = fetch.storedName();
        settle();
        return fetch.outcome();
    }

    QString url(const char *path) const { return server.url(QString::fromLatin1(path)).toString(); }
    QStringList stored() const
    {
        return QDir(MediaFolder::thumbnailFolder()).entryList(QDir::Files);
    }
    // A NULL column also becomes an empty string here, so "" means that no name has been recorded.
    QString recorded(const char *id)
    {
        return scalar(
            "SELECT LocalThumbnail FROM NoteRecommendation WHERE URecommendationID = ?", { id })
            .toString();
    }

    LoopbackHttpServer server;
    QString lastName;
};

TEST_F(ThumbnailCacheTest, StoresThePictureUnderANewNameAndRecordsIt)
{
    struct Case
    {
        const char *path;
        const char *extension;
        const char *format; // what the stored bytes are
    };
    // A query after the path does not hide the extension: "/pic.png?size=small" is still stored as
    // .png.
    const Case cases[] {
        { "/pic.png", ".png", "png" },
        { "/pic.jpg", ".jpg", "jpeg" },
        // The address decides the format, not the content.
        { "/png-as-text", ".jpg", "jpeg" },
        { "/pic.png?size=small", ".png", "png" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(run(url(c.path)), Outcome::Stored);
        // Expects "th_", an upper case UUID and the extension. The backslash at the end of the
        // second piece escapes the dot with which c.extension begins.
        const QRegularExpression name(QStringLiteral("^th_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                                     "[0-9A-F]{4}-[0-9A-F]{12}\\")
            + QString::fromLatin1(c.extension) + QStringLiteral("$"));
        EXPECT_TRUE(name.match(lastName).hasMatch()) << lastName.toStdString();
        EXPECT_EQ(recorded("R1"), lastName);
        // Reads the file back from the folder, so the check covers the bytes on disk: the PNG sent
        // by "/png-as-text" must have been written again as JPEG to match its .jpg name.
        QImageReader reader(QDir(MediaFolder::thumbnailFolder()).filePath(lastName));
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        EXPECT_FALSE(reader.read().isNull());
    }
    // Every turn fetched for R1, so its column holds only the last name while all four files
    // remain.
    EXPECT_EQ(stored().size(), 4) << "each fetch its own file";
    EXPECT_EQ(recorded("R2"), "");
}

TEST_F(ThumbnailCacheTest, TheAddressNamesPngOnlyInLowerOrUpperCase)
{
    const struct
    {
        const char *address;
        const char *extension;
    } cases[] {
        { "http://h/a.png", ".png" },
        { "http://h/a.PNG", ".png" },
        { "http://h/a.Png", ".jpg" },
        { "http://h/a.jpg", ".jpg" },
        { "http://h/png", ".jpg" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ThumbnailFetch::extensionFor(c.address), c.extension) << c.address;
}

TEST_F(ThumbnailCacheTest, FailuresEndQuietlyWithNothingWrittenOrRecorded)
{
    // Each fails at a different point: the server's answer, the recognition of a picture, and the
    // check of its size.
    const char *paths[] {
        "/missing.png", // 404
        "/page.html", // no picture
        "/wide.png", // too wide to decode
    };
    for (const char *path : paths)
        EXPECT_EQ(run(url(path)), Outcome::Failed) << path;
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(recorded("R1"), "");
    // A thumbnail that cannot be had is no matter for the user, so no message may appear.
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(",").toStdString();
}

TEST_F(ThumbnailCacheTest, RedirectsAwayFromHttpOrWithoutEndAreNotFollowed)
{
    for (const char *path : { "/to-ftp", "/to-file" }) {
        // Only Stored is ruled out; whether such a redirect counts as failed or refused is left
        // open.
        EXPECT_NE(run(url(path)), Outcome::Stored) << path;
        EXPECT_EQ(server.requested().last(), path) << "nothing asked for after it";
    }
    EXPECT_NE(run(url("/loop")), Outcome::Stored);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(recorded("R1"), "");
}

TEST_F(ThumbnailCacheTest, OnlyHttpAddressesAreFetched)
{
    const QString addresses[] {
        "file:///etc/hostname",
        "ftp://127.0.0.1/pic.jpg",
        "javascript:alert(1)",
        "data:image/png;base64,iVBORw0KGgo=",
        "",
        "127.0.0.1/pic.jpg",
        "http:///pic.jpg",
    };
    for (const QString &address : addresses)
        EXPECT_EQ(run(address), Outcome::Refused) << address.toStdString();
    EXPECT_TRUE(server.requested().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ThumbnailCacheTest, FollowsARedirectToAnotherHttpAddress)
{
    ASSERT_EQ(run(url("/moved.jpg")), Outcome::Stored);
    // The server sees both requests in order, so the second address was really asked for and not
    // answered from elsewhere.
    EXPECT_EQ(server.requested(), (QStringList { "/moved.jpg", "/pic.jpg" }));
    EXPECT_EQ(recorded("R1"), lastName);
}

TEST_F(ThumbnailCacheTest, ABodyOverTheByteLimitIsRefusedAnnouncedOrNot)
{
    const QByteArray big = encoded(picture(400, 300, QColor(10, 200, 30)), "PNG");
    // Makes sure the picture is larger than the limit of 1000 set below; otherwise the refusals
    // would prove nothing.
    ASSERT_GT(big.size(), 1000);
    server.serveFile("/announced.png", "image/png", big);
    LoopbackHttpServer::Reply unannounced;
    unannounced.contentType = "image/png";
    unannounced.body = big;
    // Without a length in the header the excess shows only while the body is arriving, so the
    // fetch has to count the bytes it receives.
    unannounced.omitLength = true;
    server.route("/unannounced.png", unannounced);

    ThumbnailFetch::setLimits(1000, 0);
    EXPECT_EQ(run(url("/announced.png")), Outcome::Failed);
    EXPECT_EQ(run(url("/unannounced.png")), Outcome::Failed);
    EXPECT_TRUE(stored().isEmpty());

    // The limit is inclusive: a body of exactly this many bytes is accepted, and only one that
    // goes beyond it is refused.
    ThumbnailFetch::setLimits(qint64(big.size()), 0);
    EXPECT_EQ(run(url("/unannounced.png")), Outcome::Stored) << "exactly at the limit";
}

TEST_F(ThumbnailCacheTest, AReplyThatNeverComesEndsAtTheTimeLimit)
{
    // Sets a limit of 200 milliseconds and leaves the byte limit alone.
    ThumbnailFetch::setLimits(0, 200);
    EXPECT_EQ(run(url("/slow")), Outcome::TimedOut);
    // The server learns of the closed connection a little after the fetch has ended, so this waits
    // for it instead of reading the count once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedConnections() >= 1; }, kWaitMs))
        << "the connection is given up";
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ThumbnailCacheTest, DecodesOnlyPicturesOfKnownBoundedSize)
{
    // There are two limits. Each side may be at most 4096, and the area is bounded as well: 4096 x
    // 2048 is 8,388,608 pixels and passes, while 4096 x 4096 is 16,777,216 and does not, although
    // both sides are allowed. A default QSize is invalid, which stands for a picture whose size is
    // not known.
    EXPECT_TRUE(ThumbnailFetch::isDecodableSize(QSize(4096, 2048)));
    EXPECT_FALSE(ThumbnailFetch::isDecodableSize(QSize(4096, 4096))) << "too many pixels";
    EXPECT_FALSE(ThumbnailFetch::isDecodableSize(QSize(4097, 1)));
    EXPECT_FALSE(ThumbnailFetch::isDecodableSize(QSize(1, 4097)));
    EXPECT_FALSE(ThumbnailFetch::isDecodableSize(QSize()));
    EXPECT_FALSE(ThumbnailFetch::isDecodableSize(QSize(0, 10)));
}

// The card's own fetch: dropped when the card is handed a new row.
class CardFetchTest : public ThumbnailCacheTest
{
protected:
    // A picture clue with an address but no local file name yet, the state in which a card starts
    // a fetch of its own.
    QVariant clue(const char *id, const QString &address)
    {
        return ItemRow(QVariantMap { { "AttachmentType", "RECOMMENDATION" },
                           { "RecommendationType", "Images" }, { "Title", "A clue" },
                           { "URecommendationID", id }, { "UNoteID", "N1" },
                           { "ThumbMediaUrl", address }, { "LocalThumbnail", "" } })
            .toVariant();
    }
};

TEST_F(CardFetchTest, ANewRowDropsTheFetchUnderWay)
{
    MultimediaItemRenderer card(nullptr);
    card.setData(clue("R1", url("/slow")));
    // A QPointer, so that the test can see the object go without touching a deleted one.
    QPointer<ThumbnailFetch> first = card.thumbnailFetch();
    ASSERT_TRUE(first);
    // Waits until the server has the request, so that the new row meets a fetch that is truly
    // under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested().contains("/slow"); }, kWaitMs));

    card.setData(clue("R2", url("/pic.jpg")));
    // Checked right after setData, with no event loop in between: the old fetch has to be deleted
    // within the call.
    EXPECT_FALSE(first) << "the earlier fetch is gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedConnections() >= 1; }, kWaitMs))
        << "its connection is closed";
    ThumbnailFetch *second = card.thumbnailFetch();
    ASSERT_NE(second, nullptr);
    QSignalSpy done(second, &ThumbnailFetch::finished);
    ASSERT_TRUE(done.wait(kWaitMs));
    EXPECT_EQ(second->outcome(), Outcome::Stored);
    settle();
    EXPECT_EQ(recorded("R1"), "");
    EXPECT_EQ(recorded("R2"), second->storedName());
    // Just one file, that of the second clue, so the dropped fetch has left nothing in the folder.
    EXPECT_EQ(stored(), QStringList { second->storedName() });
    // 40 x 30 is the size of the picture served at "/pic.jpg".
    EXPECT_EQ(card.picture().size(), QSize(40, 30)) << "the card shows what it fetched";
}

TEST_F(CardFetchTest, AFetchDoneButNotYetDeliveredIsDroppedToo)
{
    MultimediaItemRenderer card(nullptr);
    // No events run between this call and the next, so a reply cannot have been handled yet.
    card.setData(clue("R1", url("/pic.png")));
    // Handed a voice row before the event loop ran the reply.
    card.setData(ItemRow(QVariantMap { { "AttachmentType", "VOICE" }, { "FileName", "a.wav" } })
                     .toVariant());
    EXPECT_EQ(card.thumbnailFetch(), nullptr);
    // Gives a fetch that had survived time to finish and write its file and row; the checks below
    // would then fail.
    QTest::qWait(300);
    settle();
    EXPECT_EQ(recorded("R1"), "");
    EXPECT_TRUE(stored().isEmpty());
}

} // namespace
