/*
 * Binds recommendation rows to small records and checks the size, text, picture, tick, opened
 * address, painting and height that come out. The kind of a row travels through the AppModel
 * singleton and not through the record, so the tests set strRecommendationType before they call
 * setData. Taps end in an opener that the fixture hands to SystemBrowser, which notes the address
 * and starts no browser. The one real thumbnail fetch goes to a loopback server started by its
 * test.
 */
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"

#include "com/components/renderers/PicturePlaceholder.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempAppDir.h"
#include "ui/SystemBrowser.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Later inserts replace the defaults, so a case names just the fields it is about. The blanks
// around the title are deliberate: the row must trim them for display, while the record passed on
// after a tap must still have them.
QVariantMap clue(const QVariantMap &fields)
{
    QVariantMap record { { "Title", "  A title  " }, { "Selected", false } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

class RecommendationItemRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // AppModel outlives a test, so the density is set anew each time. Expected sizes such as
        // 160 x 128 for a 200 x 160 thumbnail hold at MEDIUM.
        AppModel::getInstance().deviceRes = "MEDIUM";
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
    }
    // The opener captures the fixture, so it has to go before the fixture is destroyed; a later
    // tap would otherwise write into a dead list.
    void TearDown() override { SystemBrowser::setOpener(nullptr); }

    // What a tap on a row bound to that record opens.
    QStringList tap(const QString &kind, const QVariantMap &fields)
    {
        // The case table calls this many times on one fixture, and without the clearing a case
        // would also return the addresses of the cases before it.
        opened.clear();
        // Must come before setData, which takes the kind of the row from here.
        AppModel::getInstance().strRecommendationType = kind;
        RecommendationItemRenderer row;
        row.setData(clue(fields));
        row.open();
        // A tap also leaves its record in the model, untrimmed, even for the cases where no
        // address opens.
        EXPECT_EQ(
            AppModel::getInstance().oRecommendationData.value("Title").toString(), "  A title  ");
        return opened;
    }

    TempAppDir home;
    ScriptedNativeBridge bridge;
    QStringList opened;
};

TEST_F(RecommendationItemRendererTest, ThumbnailsShrinkByTheirSizeThenByDensity)
{
    struct Case
    {
        double width, height;
        const char *density;
        double shownWidth, shownHeight;
    };
    const Case cases[] {
        { 1000, 800, "MEDIUM", 125, 100 },
        { 1000, 800, "LOW", 100, 80 },
        { 1000, 800, "VERY_VERY_HIGH", 187.5, 150 },
        { 1000, 800, "HIGH", 125, 100 },
        { 300, 200, "MEDIUM", 150, 100 }, // 150 is not above 150
        { 200, 160, "MEDIUM", 160, 128 },
        { 1000, 100, "MEDIUM", 125, 12.5 },
        { 0, 0, "MEDIUM", 140, 100 },
        { 451, 0, "MEDIUM", 112.75, 100 },
        { 120, 90, "VERY_HIGH", 120, 90 },
    };
    for (const Case &c : cases) {
        const QSizeF shown
            = RecommendationItemRenderer::thumbnailSize(c.width, c.height, c.density);
        // Sizes stay fractional; rounding 187.5 or 112.75 to whole pixels would fail here.
        EXPECT_DOUBLE_EQ(shown.width(), c.shownWidth) << c.width << "x" << c.height << c.density;
        EXPECT_DOUBLE_EQ(shown.height(), c.shownHeight) << c.width << "x" << c.height << c.density;
    }
}

TEST_F(RecommendationItemRendererTest, TheSecondTextAndPictureFollowTheCurrentKind)
{
    // One record carries the fields of several kinds at once, so a difference between the cases
    // comes from the kind alone.
    const QVariantMap fields { { "Description", "  Snippet  " }, { "Source", "Daily" },
        { "PostedOnDate", "2026-03-04T05:06:07Z" }, { "ThumbWidth", 200 }, { "ThumbHeight", 160 } };
    const HeaderIconModel &icons = HeaderIconModel::getInstance();
    struct Case
    {
        const char *kind;
        const char *second;
        QImage picture;
    };
    // Web trims the description, while News keeps its blanks and puts it on a new line below the
    // source and the date, which loses its T and Z.
    const Case cases[] {
        { "Web", "Snippet", icons.rltdSearch() },
        { "News", "Daily 2026-03-04 05:06:07\n  Snippet  ", icons.news() },
        { "RelatedSearch", "", icons.rltdSearch() },
        { "Images", "", QImage() }, // until the thumbnail arrives
        { "Videos", "", QImage() },
        { "Other", "", QImage() },
    };
    // The same row goes through all the kinds, so the icon of RelatedSearch would show up in the
    // Images case if setData did not clear it.
    RecommendationItemRenderer row;
    for (const Case &c : cases) {
        // The record says Web: the row shows the kind of the current look-up.
        AppModel::getInstance().strRecommendationType = c.kind;
        QVariantMap record = clue(fields);
        record.insert("RecommendationType", "Web");
        row.setData(record);
        EXPECT_EQ(row.titleText(), "A title") << c.kind;
        EXPECT_EQ(row.secondLine(), c.second) << c.kind;
        // setData writes the current kind over the one in the record, so the inserted Web reads
        // News in the second case.
        EXPECT_EQ(row.record()["RecommendationType"].toString(), c.kind);
        EXPECT_EQ(row.picture(), c.picture) << c.kind;
    }
    AppModel::getInstance().strRecommendationType = "Images";
    row.setData(clue(fields));
    // The size comes from the record's width and height, as no picture has been loaded at this
    // point.
    EXPECT_EQ(row.pictureSize(), QSizeF(160, 128));
}

TEST_F(RecommendationItemRendererTest, TheCheckBoxShowsTheRecordsTick)
{
    AppModel::getInstance().strRecommendationType = "Web";
    RecommendationItemRenderer row;
    row.setData(clue({ { "Selected", true } }));
    EXPECT_TRUE(row.checkBox()->isChecked());
    // Binding the same row again must take the tick away; clue({}) supplies Selected as false.
    row.setData(clue({}));
    EXPECT_FALSE(row.checkBox()->isChecked());
}

// Web and News read Url, and Videos reads MediaUrl with no fallback. Images tries MediaUrl and
// RelatedSearch BingUrl, and both go on to SourceUrl when the first is empty or absent.
TEST_F(RecommendationItemRendererTest, ATapOpensTheKindsAddressAsAWebAddressOnly)
{
    struct Case
    {
        const char *kind;
        QVariantMap fields;
        QStringList opens;
    };
    const Case cases[] {
        { "Web", { { "Url", "example.com/a" } }, { "http://example.com/a" } },
        { "Web", { { "Url", "https://example.com/b" } }, { "https://example.com/b" } },
        { "News", { { "Url", "HTTP://news.example/c" } }, { "http://news.example/c" } },
        { "Videos", { { "MediaUrl", "v.example/v.mp4" }, { "SourceUrl", "s.example" } },
            { "http://v.example/v.mp4" } },
        { "Videos", { { "SourceUrl", "s.example" } }, {} },
        { "Images", { { "MediaUrl", "" }, { "SourceUrl", "page.example/p" } },
            { "http://page.example/p" } },
        { "Images", { { "MediaUrl", "m.example/i.jpg" }, { "SourceUrl", "page.example" } },
            { "http://m.example/i.jpg" } },
        { "RelatedSearch", { { "BingUrl", "" }, { "SourceUrl", "r.example" } },
            { "http://r.example" } },
        { "RelatedSearch", { { "BingUrl", "b.example/q" } }, { "http://b.example/q" } },
        { "Other", { { "Url", "example.com" } }, {} },
        { "Web", {}, {} },
        // Not web addresses: nothing opens.
        { "Web", { { "Url", "javascript:alert(1)" } }, {} },
        // An address with a scheme of its own is no web address.
        { "Web", { { "Url", "file:///etc/passwd" } }, {} },
        { "Web", { { "Url", "example.com:8080/a" } }, { "http://example.com:8080/a" } },
        { "Web", { { "Url", "   " } }, {} },
        // "http://" inside is not a scheme of its own.
        { "Web", { { "Url", "evil.example/?u=http://x" } }, { "http://evil.example/?u=http://x" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(tap(c.kind, c.fields), c.opens)
            << c.kind << " " << c.fields.value("Url").toString().toStdString();
}

TEST_F(RecommendationItemRendererTest, AThumbnailIsShownFromItsAddressAndNotKept)
{
    LoopbackHttpServer server;
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The file has to be served before setData, which starts the fetch.
    server.serveFile("/t.png", "image/png", png);

    AppModel::getInstance().strRecommendationType = "Images";
    RecommendationItemRenderer row;
    row.setData(clue({ { "ThumbMediaUrl", server.url("/t.png").toString() }, { "ThumbWidth", 60 },
        { "ThumbHeight", 40 } }));
    ASSERT_TRUE(row.thumbnailFetch());
    // Attached before the event loop runs again, so a finish that the loop delivers is counted.
    // The wait below runs that loop for up to five seconds.
    QSignalSpy done(row.thumbnailFetch(), &ThumbnailFetch::finished);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(row.thumbnailFetch()->outcome(), ThumbnailFetch::Outcome::Shown);
    EXPECT_EQ(row.picture().size(), QSize(60, 40));
    // A folder that was never created lists as empty too, so this holds whether or not the folder
    // exists.
    EXPECT_TRUE(QDir(MediaFolder::thumbnailFolder()).entryList(QDir::Files).isEmpty())
        << "a result no note holds leaves no file";
}

// Until its thumbnail comes (or when it never does) a picture clue shows a
// stand-in picture where the thumbnail goes, not an empty space.
TEST_F(RecommendationItemRendererTest, APictureClueWithoutItsThumbnailShowsAStandIn)
{
    for (const char *kind : { "Images", "Videos" }) {
        SCOPED_TRACE(kind);
        AppModel::getInstance().strRecommendationType = kind;
        RecommendationItemRenderer row;
        row.resize(400, 200);
        // Without a ThumbMediaUrl there is nothing to load, so the row stays in its waiting state.
        row.setData(clue({ { "ThumbWidth", 120 }, { "ThumbHeight", 90 } }));
        ASSERT_TRUE(row.picture().isNull());
        const QImage shot = row.grab().toImage();
        const QSizeF size = row.pictureSize();
        // Only the height of this point is used: the loop scans 41 pixel rows around it over the
        // left half of the shot.
        const QPoint centre(int(10 + size.width() / 2), row.height() / 2);
        int ground = 0;
        // The mask drops the alpha byte, so the comparison is on red, green and blue alone.
        for (int y = centre.y() - 20; y <= centre.y() + 20; ++y)
            for (int x = 0; x < shot.width() / 2; ++x)
                ground += (shot.pixel(x, y) & 0xFFFFFF) == PicturePlaceholder::GROUND;
        EXPECT_GT(ground, 400) << "a picture area filled";
    }
}

TEST_F(RecommendationItemRendererTest, RowsAreAsTallAsTheirTallestPart)
{
    AppModel::getInstance().strRecommendationType = "Images";
    // The height is worked out from a record and a width without building a row. The padding
    // counts twice, above and below the picture.
    const auto sizes = RecommendationItemRenderer::sizesFor("MEDIUM");
    // A 100 px high thumbnail with a one-line title: the picture decides.
    EXPECT_EQ(
        RecommendationItemRenderer::rowHeight(clue({ { "RecommendationType", "Images" },
                                                  { "ThumbWidth", 100 }, { "ThumbHeight", 100 } }),
            480),
        100 + 2 * sizes.padding);
    // 300 characters of title take more lines at 480 than at 1400, so the narrow row must come out
    // taller.
    const QVariantMap longNews = clue({ { "RecommendationType", "News" },
        { "Title", QString("word ").repeated(60) }, { "Description", "d" } });
    EXPECT_GT(RecommendationItemRenderer::rowHeight(longNews, 480),
        RecommendationItemRenderer::rowHeight(longNews, 1400))
        << "the title is wrapped, never cut";
}

} // namespace
