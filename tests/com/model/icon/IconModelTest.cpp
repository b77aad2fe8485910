/*
 * Compares the note icon definition with a written-out table of 24 keys by five density columns.
 * The shared helpers build a catalogue for each density text and check which picture is served,
 * which pictures stay loaded and that none is out of reach of the keys. Further tests look at the
 * drawings themselves: their sizes across densities, and the tile colours against the note
 * palette. The last one goes through the single instance, which takes its density and its fallback
 * from AppModel, so it sets the density for its own duration.
 */
#include "com/model/icon/IconModel.h"

#include "IconCatalogueCases.h"
#include "com/model/NoteColorPalette.h"

#include <QColor>
#include <stdexcept>

using namespace IconCases;

namespace {

// Columns: "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH".
constexpr Row<5> ROWS[] {
    { "NoteTile1",
        { "noteTile1_160", "noteTile1_160", "noteTile1_160", "noteTile1_320_x",
            "noteTile1_320_xx" } },
    { "NoteTile2",
        { "noteTile2_160", "noteTile2_160", "noteTile2_160", "noteTile2_320_x",
            "noteTile2_320_xx" } },
    { "NoteTile3",
        { "noteTile3_160", "noteTile3_160", "noteTile3_160", "noteTile3_320_x",
            "noteTile3_320_xx" } },
    { "NoteTile4",
        { "noteTile4_160", "noteTile4_160", "noteTile4_160", "noteTile4_320_x",
            "noteTile4_320_xx" } },
    { "NoteTile5",
        { "noteTile5_160", "noteTile5_160", "noteTile5_160", "noteTile5_320_x",
            "noteTile5_320_xx" } },
    { "NoteTile6",
        { "noteTile6_160", "noteTile6_160", "noteTile6_160", "noteTile6_320_x",
            "noteTile6_320_xx" } },
    { "NoteTile7",
        { "noteTile7_160", "noteTile7_160", "noteTile7_160", "noteTile7_320_x",
            "noteTile7_320_xx" } },
    { "NoteTile8",
        { "noteTile8_160", "noteTile8_160", "noteTile8_160", "noteTile8_320_x",
            "noteTile8_320_xx" } },
    { "NoteTile9",
        { "noteTile9_160", "noteTile9_160", "noteTile9_160", "noteTile9_320_x",
            "noteTile9_320_xx" } },
    { "NoteTile10",
        { "noteTile10_160", "noteTile10_160", "noteTile10_160", "noteTile10_320_x",
            "noteTile10_320_xx" } },
    { "NoteTile11",
        { "noteTile11_160", "noteTile11_160", "noteTile11_160", "noteTile11_320_x",
            "noteTile11_320_xx" } },
    { "NoteTile12",
        { "noteTile12_160", "noteTile12_160", "noteTile12_160", "noteTile12_320_x",
            "noteTile12_320_xx" } },
    { "Note_Audio",
        { "noteAudio160", "noteAudio160", "noteAudio_240_h", "noteAudio_240_h",
            "noteAudio_320_xx" } },
    { "Note_Video",
        { "noteVideo160", "noteVideo160", "noteVideo_240_h", "noteVideo_240_h",
            "noteVideo_320_xx" } },
    { "Note_Attach",
        { "noteAttach160", "noteAttach160", "noteAttach_240_h", "noteAttach_240_h",
            "noteAttach_320_xx" } },
    { "Note_Reminder",
        { "noteReminder160", "noteReminder160", "noteReminder_240_h", "noteReminder_240_h",
            "noteReminder_320_xx" } },
    { "Note_Event",
        { "noteEvent160", "noteEvent160", "noteEvent_240_h", "noteEvent_240_h",
            "noteEvent_320_xx" } },
    { "Note_Todo",
        { "noteTodo160", "noteTodo160", "noteTodo_240_h", "noteTodo_240_h", "noteTodo_320_xx" } },
    { "Bullet", { "bullet160", "bullet160", "bullet160", "bullet160", "bullet160" } },
    { "ClueSelected",
        { "clueSelected160", "clueSelected160", "clueSelected_240_h", "clueSelected_240_h",
            "clueSelected_320" } },
    { "ClueNormal",
        { "clueNormal160", "clueNormal160", "clueNormal_240_h", "clueNormal_240_h",
            "clueNormal_320" } },
    { "HomeBanner",
        { "homebanner_low", "homebanner", "homebanner", "homebanner", "homebanner_xx" } },
    { "Sample", { "sam_low", "sam_low", "sam_med", "sam_med", "sam_high" } },
    { "TovraPdfLogo",
        { "tovraPdfLogo", "tovraPdfLogo", "tovraPdfLogo", "tovraPdfLogo", "tovraPdfLogo" } },
};

// The number is the column served and the braces list the columns kept loaded. LOW and MEDIUM each
// keep both of their columns. The match is exact, so "low" in small letters, an empty text and
// "XXHDPI" all land in the last column, 4.
const Density DENSITIES[] {
    { "LOW", 0, { 0, 1 } },
    { "MEDIUM", 1, { 0, 1 } },
    { "HIGH", 2, { 2 } },
    { "VERY_HIGH", 3, { 3 } },
    { "VERY_VERY_HIGH", 4, { 4 } },
    { "", 4, { 4 } },
    { "low", 4, { 4 } },
    { "XXHDPI", 4, { 4 } },
};

} // namespace

TEST(IconModel, EveryKeyGivesThePictureOfItsDensityColumn)
{
    // The 5 is written out because the compiler cannot deduce it when an array is turned into a
    // span.
    for (const Density &density : DENSITIES)
        expectServes<5>(IconModel::DEFINITION, ROWS, density);
}

TEST(IconModel, HoldsOnlyThePicturesOfItsDensityGroup)
{
    // Each picture of the definition is checked both ways, so a missing picture fails and so does
    // one loaded needlessly.
    for (const Density &density : DENSITIES)
        expectHolds<5>(IconModel::DEFINITION, ROWS, density);
}

TEST(IconModel, ListsTheTwentyFourKeysAndSixtyEightPictures)
{
    // The 68 follows from the rows: 12 tiles of 3 pictures make 36, 6 badges of 3 make 18, the two
    // clues 6, banner and sample 3 each, bullet and logo 1 each. A change to the definition has to
    // be made in ROWS and here too.
    EXPECT_EQ(IconModel::DEFINITION.keys.size(), std::size(ROWS));
    EXPECT_EQ(std::size(ROWS), 24u);
    EXPECT_EQ(IconModel::DEFINITION.pictures.size(), 68u);
    expectNoStrayPictures<5>(IconModel::DEFINITION, ROWS);
}

TEST(IconModel, LowAndMediumDifferOnlyInTheBanner)
{
    // One catalogue made for MEDIUM is asked for both densities. The text passed to icon() picks
    // the column, and this works because the LOW column is held as well.
    const IconCatalogue catalogue(IconModel::DEFINITION, u"MEDIUM");
    for (const auto &row : ROWS) {
        SCOPED_TRACE(row.key);
        const QImage &low = catalogue.icon(latin1(row.key), u"LOW", fallback());
        const QImage &medium = catalogue.icon(latin1(row.key), u"MEDIUM", fallback());
        // Both sides are booleans: the two densities must give one shared object for each key
        // except the banner, where they must give two.
        EXPECT_EQ(&low == &medium, std::string_view(row.key) != "HomeBanner");
    }
    EXPECT_LT(catalogue.icon(latin1("HomeBanner"), u"LOW", fallback()).width(),
        catalogue.icon(latin1("HomeBanner"), u"MEDIUM", fallback()).width());
}

TEST(IconModel, TilesKeepTheirSmallPictureOnHighWhileBadgesGrow)
{
    // Two catalogues are needed, because one made for HIGH does not hold the MEDIUM column's
    // badges.
    const IconCatalogue high(IconModel::DEFINITION, u"HIGH");
    const IconCatalogue medium(IconModel::DEFINITION, u"MEDIUM");
    // Both columns name noteTile3_160, so the size stays; Note_Audio goes from noteAudio160 to
    // noteAudio_240_h and must get wider.
    EXPECT_EQ(high.icon(latin1("NoteTile3"), u"HIGH", fallback()).size(),
        medium.icon(latin1("NoteTile3"), u"MEDIUM", fallback()).size());
    EXPECT_GT(high.icon(latin1("Note_Audio"), u"HIGH", fallback()).width(),
        medium.icon(latin1("Note_Audio"), u"MEDIUM", fallback()).width());
}

TEST(IconModel, EachNoteColourHasATileOfItsOwnColour)
{
    const IconCatalogue catalogue(IconModel::DEFINITION, u"HIGH");
    QSet<QRgb> colours;
    for (int n = 1; n <= 12; ++n) {
        const QByteArray key = "NoteTile" + QByteArray::number(n);
        const QImage &tile = catalogue.icon(QLatin1StringView(key), u"HIGH", fallback());
        // Stops here on a null image, which has no pixel to read at the centre.
        ASSERT_FALSE(tile.isNull()) << key.constData();
        const QRgb centre = tile.pixel(tile.width() / 2, tile.height() / 2);
        // A see-through centre would not show the tile's plain colour, so it must be fully opaque
        // before its value counts.
        EXPECT_EQ(qAlpha(centre), 255) << key.constData();
        colours.insert(centre);
    }
    // The set drops repeats, so it reaches 12 only when no two tiles share a centre colour.
    EXPECT_EQ(colours.size(), 12);
}

TEST(IconModel, EachNoteTileIsDrawnInItsNotesColour)
{
    // A note the user made blue shows on a blue tile, at every density.
    for (const char *res : { "LOW", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        SCOPED_TRACE(res);
        const QString density = QString::fromLatin1(res);
        const IconCatalogue catalogue(IconModel::DEFINITION, density);
        for (const NoteColorPalette::Entry &entry : NoteColorPalette::ENTRIES) {
            SCOPED_TRACE(entry.id);
            // The palette entry's id is the number in the key, which ties the two tables together:
            // the entry with id 3 must match NoteTile3.
            const QString key = QStringLiteral("NoteTile%1").arg(entry.id);
            const QImage &tile = catalogue.icon(QStringView(key), density, fallback());
            ASSERT_FALSE(tile.isNull());
            const QRgb centre = tile.pixel(tile.width() / 2, tile.height() / 2);
            // Both sides become "#rrggbb" texts, so alpha plays no part and a failure prints
            // readable colours.
            EXPECT_EQ(QColor(centre).name(), QColor(QRgb(entry.color)).name());
        }
    }
}

TEST(IconModel, AnythingButAnExactKeyGivesTheFallback)
{
    // Adds near misses to the common ones: the numbers just outside 1 to 12, other letter case and
    // a trailing blank. A lookup that trimmed its text or ignored case would find a picture and
    // fail here.
    QList<QVariant> misses = commonMisses();
    misses << QStringLiteral("NoteTile0") << QStringLiteral("NoteTile13")
           << QStringLiteral("notetile3") << QStringLiteral("NoteTile3 ")
           << QStringLiteral("Note_audio") << QStringLiteral("Homebanner")
           << QStringLiteral("bullet160") // a picture name, not a key
           << QStringLiteral("Play"); // a menu key
    for (const char *res : { "LOW", "HIGH", "VERY_VERY_HIGH" }) {
        const IconCatalogue catalogue(IconModel::DEFINITION, QString::fromLatin1(res));
        for (const QVariant &key : misses) {
            SCOPED_TRACE(key.toString().toStdString());
            // The caller's own fallback object must come back, not a copy of it.
            EXPECT_EQ(&catalogue.icon(key, QString::fromLatin1(res), fallback()), &fallback());
        }
    }
}

TEST(IconModel, OneInstanceAnsweringWithTheAppsDensityAndFallback)
{
    // Set before the instance is fetched and in force until the test returns, also when an ASSERT
    // leaves early. The badge expected at the end is the one of the HIGH column.
    const ScopedDeviceRes res("HIGH");
    AppModel &app = AppModel::getInstance();
    // The instance has to exist first: it is what makes the direct construction below an error.
    const IconModel &icons = IconModel::getInstance();
    try {
        IconModel stray(nullptr);
        // Reached only if the constructor did not throw; FAIL also leaves the test.
        FAIL() << "a second catalogue was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    // The failed construction must not have replaced or dropped the instance.
    EXPECT_EQ(&IconModel::getInstance(), &icons);

    // Makes sure that there is a real picture behind the two fallback checks that follow.
    ASSERT_FALSE(app.otherIcon().isNull());
    EXPECT_EQ(&icons.getIcon(QStringLiteral("NoteTile13")), &app.otherIcon());
    EXPECT_EQ(&icons.getIcon(QVariant()), &app.otherIcon());
    const QImage &badge = icons.getIcon(QVariant(QStringLiteral("Note_Event")));
    EXPECT_EQ(&badge, &icons.picture(latin1("noteEvent_240_h")));
    EXPECT_FALSE(badge.isNull());
}
