/*
 * Supplies the tables for the pictures of 21 to-do categories, each in a 48 and a 96 pixel
 * version, to SingleIconCatalogue. A category name finds its row in KEYS, the density text finds
 * the column through SERVED, and the cell names the row of PICTURES to show. Each picture belongs
 * to just one set, so 21 of the 42 are rendered at construction and the rest stay null.
 */
#include "com/model/icon/TodoIconModel.h"

namespace {

using Def = IconCatalogueDefinition;

// HDPI is column 0 and XXHDPI column 1 of KEYS, so in each key the _h picture comes before the
// _320_xx one.
constexpr const char *SETS[] { "HDPI", "XXHDPI" };

// The larger set is the named one here, so an empty or unknown text falls back to the smaller:
// "LOW" gives Gifts as gIcon_h at 48 pixels, "VERY_VERY_HIGH" as gIcon_320_xx at 96.
constexpr Def::Served SERVED[] {
    { "VERY_VERY_HIGH", "XXHDPI" },
    { nullptr, "HDPI" },
};

// Mirrors SERVED row by row, which keeps the serving set loaded for the density seen at
// construction.
constexpr Def::Held HELD[] {
    { "VERY_VERY_HIGH", { "XXHDPI" } },
    { nullptr, { "HDPI" } },
};

// A new category needs two rows here and one in KEYS, whose cells must repeat these names exactly,
// since an unknown name throws std::logic_error when the catalogue is built. No height is given,
// so it follows from the drawing's proportions.
constexpr Def::Picture PICTURES[] {
    { "othIcon_h", "todo/othIcon.svg", 48 },
    { "othIcon_320_xx", "todo/othIcon.svg", 96 },
    { "schoolIcon_h", "todo/schoolIcon.svg", 48 },
    { "schoolIcon_320_xx", "todo/schoolIcon.svg", 96 },
    { "ccIcon_h", "todo/ccIcon.svg", 48 },
    { "ccIcon_320_xx", "todo/ccIcon.svg", 96 },
    { "delIcon_h", "todo/delIcon.svg", 48 },
    { "delIcon_320_xx", "todo/delIcon.svg", 96 },
    { "foodIcon_h", "todo/foodIcon.svg", 48 },
    { "foodIcon_320_xx", "todo/foodIcon.svg", 96 },
    { "cupIcon_h", "todo/cupIcon.svg", 48 },
    { "cupIcon_320_xx", "todo/cupIcon.svg", 96 },
    { "dealIcon_h", "todo/dealIcon.svg", 48 },
    { "dealIcon_320_xx", "todo/dealIcon.svg", 96 },
    { "dinIcon_h", "todo/dinIcon.svg", 48 },
    { "dinIcon_320_xx", "todo/dinIcon.svg", 96 },
    { "drIcon_h", "todo/drIcon.svg", 48 },
    { "drIcon_320_xx", "todo/drIcon.svg", 96 },
    { "gIcon_h", "todo/gIcon.svg", 48 },
    { "gIcon_320_xx", "todo/gIcon.svg", 96 },
    { "groceryIcon_h", "todo/groceryIcon.svg", 48 },
    { "groceryIcon_320_xx", "todo/groceryIcon.svg", 96 },
    { "gymIcon_h", "todo/gymIcon.svg", 48 },
    { "gymIcon_320_xx", "todo/gymIcon.svg", 96 },
    { "homeworkIcon_h", "todo/homeworkIcon.svg", 48 },
    { "homeworkIcon_320_xx", "todo/homeworkIcon.svg", 96 },
    { "preIcon_h", "todo/preIcon.svg", 48 },
    { "preIcon_320_xx", "todo/preIcon.svg", 96 },
    { "registerIcon_h", "todo/registerIcon.svg", 48 },
    { "registerIcon_320_xx", "todo/registerIcon.svg", 96 },
    { "replaceIcon_h", "todo/replaceIcon.svg", 48 },
    { "replaceIcon_320_xx", "todo/replaceIcon.svg", 96 },
    { "shopIcon_h", "todo/shopIcon.svg", 48 },
    { "shopIcon_320_xx", "todo/shopIcon.svg", 96 },
    { "ticIcon_h", "todo/ticIcon.svg", 48 },
    { "ticIcon_320_xx", "todo/ticIcon.svg", 96 },
    { "movieIcon_h", "todo/movieIcon.svg", 48 },
    { "movieIcon_320_xx", "todo/movieIcon.svg", 96 },
    { "restaurantIcon_h", "todo/restaurantIcon.svg", 48 },
    { "restaurantIcon_320_xx", "todo/restaurantIcon.svg", 96 },
    { "libIcon_h", "todo/libIcon.svg", 48 },
    { "libIcon_320_xx", "todo/libIcon.svg", 96 },
};

// In the order of the category numbers 1 to 21.
constexpr Def::Key KEYS[] {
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

} // namespace

const IconCatalogueDefinition TodoIconModel::DEFINITION { SETS, SERVED, HELD, PICTURES, KEYS, {} };

// Rendering happens during this call, so the first getInstance() bears the cost of loading the
// held set.
TodoIconModel::TodoIconModel(const Token *token)
    : SingleIconCatalogue(token, DEFINITION)
{
}
