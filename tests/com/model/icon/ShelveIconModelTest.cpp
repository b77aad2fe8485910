/*
 * Compares the shelf icon definition with a written-out table of seven keys by four density
 * columns, using the same shared helpers as the other icon tests. It then checks that keys
 * containing a blank match only as written, and that the keys shared with the menu catalogue lead
 * to different drawings. The last test goes through the single instance under a density set in
 * AppModel.
 */
#include "com/model/icon/ShelveIconModel.h"

#include "IconCatalogueCases.h"
#include "com/model/icon/DDIconModel.h"

#include <stdexcept>

using namespace IconCases;

namespace {

// Columns: "LOW" and "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH".
constexpr Row<4> ROWS[] {
    { "Notebooks", { "nBook160", "nBook240_h", "nBook_320_x", "nBook_320_xx" } },
    { "CreateNote", { "noteBG160", "noteBG240_h", "noteBG240_h", "noteBG_320_xx" } },
    { "AttachNote",
        { "noteBG_160_new", "noteBG240_h_new", "noteBG240_h_new", "noteBG_320_xx_new" } },
    { "Location", { "location160", "location240_h", "location320_x", "location320_x" } },
    { "Tags", { "tag160", "tag240_h", "tag_320_x", "tag_320_xx" } },
    { "Share Central",
        { "shareCentral160", "shareCentral240_h", "shareCentral320_x", "shareCentral320_xx" } },
    { "Chat", { "chat160", "chat240_h", "chat320_x", "chat320_xx" } },
};

// Five density names share four columns, because LOW and MEDIUM are both served from column 0.
// Anything else, such as "Medium" with its small letters, goes to column 3.
const Density DENSITIES[] {
    { "LOW", 0, { 0 } },
    { "MEDIUM", 0, { 0 } },
    { "HIGH", 1, { 1 } },
    { "VERY_HIGH", 2, { 2 } },
    { "VERY_VERY_HIGH", 3, { 3 } },
    { "", 3, { 3 } },
    { "Medium", 3, { 3 } },
};

} // namespace

TEST(ShelveIconModel, EveryKeyGivesThePictureOfItsDensityColumn)
{
    for (const Density &density : DENSITIES)
        expectServes<4>(ShelveIconModel::DEFINITION, ROWS, density);
}

TEST(ShelveIconModel, HoldsOnlyThePicturesOfItsDensityGroup)
{
    for (const Density &density : DENSITIES)
        expectHolds<4>(ShelveIconModel::DEFINITION, ROWS, density);
}

TEST(ShelveIconModel, ListsTheSevenKeysAndTwentyFivePictures)
{
    // The 25 counts each name once: Notebooks, Tags, Share Central and Chat have 4 pictures each,
    // making 16, while CreateNote, AttachNote and Location repeat one across two columns and add 3
    // each.
    EXPECT_EQ(ShelveIconModel::DEFINITION.keys.size(), std::size(ROWS));
    EXPECT_EQ(std::size(ROWS), 7u);
    EXPECT_EQ(ShelveIconModel::DEFINITION.pictures.size(), 25u);
    expectNoStrayPictures<4>(ShelveIconModel::DEFINITION, ROWS);
}

TEST(ShelveIconModel, KeysWithABlankAreMatchedAsWritten)
{
    const IconCatalogue catalogue(ShelveIconModel::DEFINITION, u"HIGH");
    // Shows first that the exact key is found, so the misses below fail for their spelling and not
    // because the picture is lacking.
    EXPECT_NE(&catalogue.icon(latin1("Share Central"), u"HIGH", fallback()), &fallback());
    QList<QVariant> misses = commonMisses();
    // These differ from real keys by a missing, doubled or replaced blank, by letter case or by a
    // lost plural.
    misses << QStringLiteral("ShareCentral") << QStringLiteral("Share central")
           << QStringLiteral("share central") << QStringLiteral("Share  Central")
           << QStringLiteral("Share_Central") << QStringLiteral("Notebook") << QStringLiteral("Tag")
           << QStringLiteral("Delete_TodoItem"); // a menu key
    for (const QVariant &key : misses) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_EQ(&catalogue.icon(key, u"HIGH", fallback()), &fallback());
    }
}

TEST(ShelveIconModel, SharesNoPictureWithTheMenuKeysOfTheSameName)
{
    // LOW is left out; on the shelf it is served from the same column as MEDIUM.
    for (const char *res : { "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        SCOPED_TRACE(res);
        const QString density = QString::fromLatin1(res);
        const IconCatalogue shelf(ShelveIconModel::DEFINITION, density);
        // Both catalogues are made for the same density, so a difference comes from the drawings
        // chosen and not from the density.
        const IconCatalogue menu(DDIconModel::DEFINITION, density);
        for (const char *key : { "Location", "Chat" }) {
            SCOPED_TRACE(key);
            const QImage &a = shelf.icon(latin1(key), density, fallback());
            const QImage &b = menu.icon(latin1(key), density, fallback());
            ASSERT_FALSE(a.isNull());
            ASSERT_FALSE(b.isNull());
            // If both catalogues lacked the key, both would return the one fallback and this would
            // fail too, so it also guards against a key lost on both sides.
            EXPECT_NE(a, b); // pixels, not only objects
        }
    }
}

TEST(ShelveIconModel, OneInstanceAnsweringWithTheAppsDensityAndFallback)
{
    // Must precede the calls on the instance: getIcon() is given no density, and nBook_320_x below
    // is the VERY_HIGH picture.
    const ScopedDeviceRes res("VERY_HIGH");
    AppModel &app = AppModel::getInstance();
    const ShelveIconModel &icons = ShelveIconModel::getInstance();
    try {
        ShelveIconModel stray(nullptr);
        FAIL() << "a second catalogue was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    EXPECT_EQ(&ShelveIconModel::getInstance(), &icons);
    EXPECT_EQ(&icons.getIcon(QStringLiteral("Notebook")), &app.otherIcon());
    const QImage &notebooks = icons.getIcon(QVariant(QStringLiteral("Notebooks")));
    // Links the two ways in: the lookup by key must return the object that picture() gives for the
    // column's name.
    EXPECT_EQ(&notebooks, &icons.picture(latin1("nBook_320_x")));
    EXPECT_FALSE(notebooks.isNull());
}
