/*
 * Compares the to-do category icons with a written-out table of 21 categories by two density
 * columns, where the order of the rows counts as well as their content. The shared helpers check
 * serving and loading for each density text, and a separate test tries category names that are
 * almost keys. The last two tests use the single instance. One of them drops it and has it made
 * again under another density, while references to the old instance and its picture stay in use.
 */
#include "com/model/icon/TodoIconModel.h"

#include "IconCatalogueCases.h"

#include <stdexcept>

using namespace IconCases;

namespace {

// The categories 1 to 21. Columns: every class but "VERY_VERY_HIGH", "VERY_VERY_HIGH".
constexpr Row<2> ROWS[] {
    { "Others", { "othIcon_h", "othIcon_320_xx" } },
    { "Afterschool", { "schoolIcon_h", "schoolIcon_320_xx" } },
    { "Bills", { "ccIcon_h", "ccIcon_320_xx" } },
    { "Cancel", { "delIcon_h", "delIcon_320_xx" } },
    { "Cooking", { "foodIcon_h", "foodIcon_320_xx" } },
    { "Coupons", { "cupIcon_h", "cupIcon_320_xx" } },
    { "Deals", { "dealIcon_h", "dealIcon_320_xx" } },
    { "Dinner", { "dinIcon_h", "dinIcon_320_xx" } },
    { "Doctor", { "drIcon_h", "drIcon_320_xx" } },
    { "Gifts", { "gIcon_h", "gIcon_320_xx" } },
    { "Grocery", { "groceryIcon_h", "groceryIcon_320_xx" } },
    { "Gym/Exercise", { "gymIcon_h", "gymIcon_320_xx" } },
    { "Homework", { "homeworkIcon_h", "homeworkIcon_320_xx" } },
    { "Prescription", { "preIcon_h", "preIcon_320_xx" } },
    { "Register", { "registerIcon_h", "registerIcon_320_xx" } },
    { "Replace", { "replaceIcon_h", "replaceIcon_320_xx" } },
    { "Shopping", { "shopIcon_h", "shopIcon_320_xx" } },
    { "Tickets", { "ticIcon_h", "ticIcon_320_xx" } },
    { "Movie", { "movieIcon_h", "movieIcon_320_xx" } },
    { "Restaurant", { "restaurantIcon_h", "restaurantIcon_320_xx" } },
    { "Library", { "libIcon_h", "libIcon_320_xx" } },
};

// Only the exact text "VERY_VERY_HIGH" leads to column 1. Unknown texts fall to column 0 here, the
// small pictures, whereas the note and shelf icons send them to their largest column.
const Density DENSITIES[] {
    { "LOW", 0, { 0 } },
    { "MEDIUM", 0, { 0 } },
    { "HIGH", 0, { 0 } },
    { "VERY_HIGH", 0, { 0 } },
    { "VERY_VERY_HIGH", 1, { 1 } },
    { "", 0, { 0 } },
    { "very_very_high", 0, { 0 } },
    { "XXHDPI", 0, { 0 } },
};

} // namespace

TEST(TodoIconModel, EveryCategoryGivesThePictureOfItsDensityColumn)
{
    for (const Density &density : DENSITIES)
        expectServes<2>(TodoIconModel::DEFINITION, ROWS, density);
}

TEST(TodoIconModel, HoldsOnlyThePicturesOfItsDensityGroup)
{
    for (const Density &density : DENSITIES)
        expectHolds<2>(TodoIconModel::DEFINITION, ROWS, density);
}

TEST(TodoIconModel, ListsTheTwentyOneCategoriesInOrderWithFortyTwoPictures)
{
    // An ASSERT, because the loop below indexes the definition by the rows and would run past the
    // end of a shorter list.
    ASSERT_EQ(TodoIconModel::DEFINITION.keys.size(), std::size(ROWS));
    EXPECT_EQ(std::size(ROWS), 21u);
    // Compares position by position: a category is known by its number, index plus one, so
    // swapping two rows would change what a number means.
    for (std::size_t i = 0; i < std::size(ROWS); ++i)
        EXPECT_STREQ(TodoIconModel::DEFINITION.keys[i].key, ROWS[i].key) << "category " << i + 1;
    // Each of the 21 categories has two pictures and none is shared, hence 42.
    EXPECT_EQ(TodoIconModel::DEFINITION.pictures.size(), 42u);
    expectNoStrayPictures<2>(TodoIconModel::DEFINITION, ROWS);
}

TEST(TodoIconModel, CategoryNamesThatAreNotKeysGiveTheFallback)
{
    const IconCatalogue catalogue(TodoIconModel::DEFINITION, u"HIGH");
    // Proves that this catalogue does serve a real key before the misses are tried.
    EXPECT_EQ(&catalogue.icon(latin1("Others"), u"HIGH", fallback()),
        &catalogue.picture(latin1("othIcon_h")));
    QList<QVariant> misses = commonMisses();
    // The slash belongs to one single key, so neither half of "Gym/Exercise" is a key, nor is a
    // form with blanks or a backslash. The category's number as text is not one either.
    misses << QStringLiteral("Other") // category 1's own name
           << QStringLiteral("Gym") << QStringLiteral("Exercise") << QStringLiteral("Gym/")
           << QStringLiteral("gym/exercise") << QStringLiteral("Gym / Exercise")
           << QStringLiteral("Gym/Exercise ") << QStringLiteral("Gym\\Exercise")
           << QStringLiteral("shopping") << QStringLiteral("1");
    for (const QVariant &key : misses) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_EQ(&catalogue.icon(key, u"HIGH", fallback()), &fallback());
    }
}

TEST(TodoIconModel, OneInstanceAnsweringWithTheAppsDensityAndFallback)
{
    // The density has to be in place before the instance is used, since the picture expected below
    // is the large one of column 1.
    const ScopedDeviceRes res("VERY_VERY_HIGH");
    AppModel &app = AppModel::getInstance();
    const TodoIconModel &icons = TodoIconModel::getInstance();
    try {
        // Must throw, because getInstance() has already made the one allowed instance.
        TodoIconModel stray(nullptr);
        FAIL() << "a second catalogue was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    EXPECT_EQ(&TodoIconModel::getInstance(), &icons);
    EXPECT_EQ(&icons.getIcon(QStringLiteral("Other")), &app.otherIcon());
    const QImage &gym = icons.getIcon(QVariant(QStringLiteral("Gym/Exercise")));
    EXPECT_EQ(&gym, &icons.picture(latin1("gymIcon_320_xx")));
    EXPECT_FALSE(gym.isNull());
}

TEST(TodoIconModel, AForgottenInstanceIsMadeAnewForTheDensityThenAndStaysUsable)
{
    // Drops an instance left by an earlier test, which may have been made for another density, so
    // that the next getInstance() makes one for HIGH.
    TodoIconModel::forgetInstance();
    const ScopedDeviceRes high("HIGH");
    const TodoIconModel &before = TodoIconModel::getInstance();
    const QImage &gymBefore = before.getIcon("Gym/Exercise");
    ASSERT_FALSE(gymBefore.isNull());

    TodoIconModel::forgetInstance();
    // The two guards nest: this one goes first at the end and puts back "HIGH", then the outer one
    // restores the text from before the test.
    const ScopedDeviceRes veryVeryHigh("VERY_VERY_HIGH");
    const TodoIconModel &after = TodoIconModel::getInstance();
    // The addresses can differ reliably only because the forgotten instance still exists; a freed
    // one could have its address used again.
    EXPECT_NE(&after, &before);
    EXPECT_EQ(&TodoIconModel::getInstance(), &after);
    EXPECT_EQ(&after.getIcon("Gym/Exercise"), &after.picture(latin1("gymIcon_320_xx")));
    EXPECT_FALSE(after.getIcon("Gym/Exercise").isNull());
    // The new instance holds only its own column, and asking for a picture it does not hold gives
    // a null image.
    EXPECT_TRUE(after.picture(latin1("gymIcon_h")).isNull());
    // Screens may still show the pictures of the one before.
    EXPECT_FALSE(gymBefore.isNull());
    // The old instance still answers, and with the same object as before it was forgotten.
    EXPECT_EQ(&before.picture(latin1("gymIcon_h")), &gymBefore);
    // Forgetting does not open the constructor for good: a new instance exists again, so a second
    // one is refused.
    EXPECT_THROW(TodoIconModel stray(nullptr), std::logic_error);
}
