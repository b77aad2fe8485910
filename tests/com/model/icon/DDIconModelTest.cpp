#include "com/model/icon/DDIconModel.h"

#include "IconCatalogueCases.h"

#include <stdexcept>

using namespace IconCases;

namespace {

// Columns: "LOW" and "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH".
constexpr Row<4> ROWS[] {
    { "Add_Contacts",
        { "add_contacts160", "add_contacts240", "add_contacts240", "add_contacts320_x" } },
    { "Attach", { "attach160", "attach240", "attach240", "attach320_x" } },
    { "Audio", { "audio160", "audio240", "audio240", "audio320_x" } },
    { "Back", { "back160", "back240", "back240", "back320_x" } },
    { "Chat", { "chat160", "chat240", "chat240", "chat320_x" } },
    { "Color", { "color240", "color240", "color320_xx", "color320_xx" } },
    { "Delete_Dustbin", { "del_dust160", "del_dust240", "del_dust240", "del_dust320_x" } },
    { "Delete_Multiple",
        { "delete_multiple160", "delete_multiple240", "delete_multiple320",
            "delete_multiple320_x" } },
    { "Delete_TodoItem",
        { "delete_multiple320", "delete_multiple320", "delete_multiple320",
            "delete_multiple320" } },
    { "Dropdown", { "dropdown160", "dropdown240", "dropdown240", "dropdown320_x" } },
    { "Dropup", { "dropup160", "dropup240", "dropup240", "dropup320_x" } },
    { "Event", { "event160", "event240", "event240", "event320_x" } },
    { "Location", { "locOn160", "locOn_240_h", "locOn_240_h", "locOn_320_xx" } },
    { "Location_Dark", { "locDark160", "locDark240", "locDark240", "locDark320_x" } },
    { "MoveToNotebook",
        { "moveNotebook160", "moveNotebook240", "moveNotebook240", "moveNotebook320_x" } },
    { "Multimedia", { "multi", "multi240", "multi240", "multi320" } },
    { "My_Contacts",
        { "my_contacts160", "my_contacts240", "my_contacts240", "my_contacts_320_x" } },
    { "Next", { "next160", "next320", "next320", "next320" } },
    { "Note", { "note160", "note240", "note240", "note320_x" } },
    { "Notebook", { "nbook", "nbook240", "nbook240", "nbook320" } },
    { "Picture", { "picture160", "picture240", "picture240", "picture320_x" } },
    { "Play", { "play160", "play240", "play240", "play240" } },
    { "Previous", { "prev160", "prev320", "prev320", "prev320" } },
    { "Productivity", { "prod", "prod240", "prod240", "prod320" } },
    { "Received", { "received_low", "received_med", "received_med", "received_med" } },
    { "Recommendation", { "recom", "recom240", "recom240", "recom320" } },
    { "Reminder", { "reminder160", "reminder240", "reminder240", "reminder320_x" } },
    { "Remove_User", { "unfriend160", "unfriend240", "unfriend240", "unfriend320_x" } },
    { "Send", { "send160", "send240", "send240", "send320_x" } },
    { "Sent", { "sent_low", "sent_med", "sent_med", "sent_med" } },
    { "Settings", { "settings160", "settings240", "settings240", "settings320_x" } },
    { "Share_Note", { "share160", "share240", "share240", "share320_x" } },
    { "Tag", { "tag", "tag240", "tag240", "tag320" } },
    { "ToDolist", { "toDolist160", "toDolist240", "toDolist240", "toDolist320_x" } },
    { "Video", { "video160", "video240", "video240", "video320_x" } },
    { "WebLink", { "webLink160", "webLink240", "webLink240", "webLink320_x" } },
    { "Week_Schedule",
        { "weekSchedule160", "weekSchedule240", "weekSchedule240", "weekSchedule320_x" } },
};

// Each entry gives the text, the column served and the columns held. "HIGH" and "VERY_HIGH" hold
// columns 1 and 2 together but serve different ones. Texts without an exact match, such as "high"
// or "XHDPI", use column 3.
const Density DENSITIES[] {
    { "LOW", 0, { 0 } },
    { "MEDIUM", 0, { 0 } },
    { "HIGH", 1, { 1, 2 } },
    { "VERY_HIGH", 2, { 1, 2 } },
    { "VERY_VERY_HIGH", 3, { 3 } },
    { "", 3, { 3 } },
    { "high", 3, { 3 } },
    { "XHDPI", 3, { 3 } },
};

// Pictures that must stay loaded in every density group. The row of "Play" names only play160 and
// play240, so without this list play320 would count as a stray picture.
const std::initializer_list<const char *> PLAY_MARKS { "play160", "play240", "play320" };

} // namespace

TEST(DDIconModel, EveryKeyGivesThePictureOfItsDensityColumn)
{
    // The 4 has to be spelled out, because N cannot be deduced when an array is passed where a
    // std::span of rows is expected. For "VERY_HIGH" column 2 is served, so "Color" must give
    // color320_xx while "Audio" still gives audio240.
    for (const Density &density : DENSITIES)
        expectServes<4>(DDIconModel::DEFINITION, ROWS, density);
}

TEST(DDIconModel, HoldsItsDensityGroupAndAlwaysThePlayMarks)
{
    // The expected set is the union of the held columns and the play marks. With "LOW" that
    // includes delete_multiple320, because "Delete_TodoItem" names it in column 0, although
    // "Delete_Multiple" uses delete_multiple160 there.
    for (const Density &density : DENSITIES)
        expectHolds<4>(DDIconModel::DEFINITION, ROWS, density, PLAY_MARKS);
}

TEST(DDIconModel, ListsTheThirtySevenKeysAndAHundredAndFourPictures)
{
    // The helpers walk ROWS only, so a key that exists just in the definition would go unnoticed
    // without this comparison.
    EXPECT_EQ(DDIconModel::DEFINITION.keys.size(), std::size(ROWS));
    EXPECT_EQ(std::size(ROWS), 37u);
    // The rows name 103 different pictures: most keys add three, "Delete_Multiple" four, a few
    // two, and "Delete_TodoItem" none of its own. The pinned play320 makes 104. Adding a picture
    // means updating the rows and this number together.
    EXPECT_EQ(DDIconModel::DEFINITION.pictures.size(), 104u);
    expectNoStrayPictures<4>(DDIconModel::DEFINITION, ROWS, PLAY_MARKS);
}

TEST(DDIconModel, TheTodoItemDeleteMarkIsTheVeryHighMultipleDeleteEverywhere)
{
    // A "HIGH" catalogue also holds the "VERY_HIGH" column, so both delete_multiple240 and
    // delete_multiple320 are loaded and can be told apart.
    const IconCatalogue catalogue(DDIconModel::DEFINITION, u"HIGH");
    const QImage &mark = catalogue.picture(latin1("delete_multiple320"));
    for (const char *res : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH", "other" }) {
        SCOPED_TRACE(res);
        const QString density = QString::fromLatin1(res);
        // The density passed here may differ from the one the catalogue was built for. This key
        // still answers, because all four of its columns name a picture that this catalogue holds.
        EXPECT_EQ(&catalogue.icon(latin1("Delete_TodoItem"), density, fallback()), &mark);
        // Both sides are booleans: the keys must share the mark under "VERY_HIGH" and must not
        // share it elsewhere. Under "LOW" the key names delete_multiple160, which is not held
        // here, so only the difference from the mark is checked.
        EXPECT_EQ(&catalogue.icon(latin1("Delete_Multiple"), density, fallback()) == &mark,
            density == u"VERY_HIGH");
    }
}

TEST(DDIconModel, PlayNeverServesTheLargestPlayMark)
{
    for (const char *res : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH", "other" }) {
        SCOPED_TRACE(res);
        const QString density = QString::fromLatin1(res);
        // Built anew for each text, because the picture that "Play" needs depends on the density
        // group that is loaded.
        const IconCatalogue catalogue(DDIconModel::DEFINITION, density);
        const QImage &largest = catalogue.picture(latin1("play320"));
        // Without this, a play320 that failed to load would still differ from the served picture
        // and the next check would prove nothing.
        ASSERT_FALSE(largest.isNull());
        EXPECT_NE(&catalogue.icon(latin1("Play"), density, fallback()), &largest);
        // play240 is pinned as well, so this comparison works even for "LOW", whose column names
        // play160.
        EXPECT_GT(largest.width(), catalogue.picture(latin1("play240")).width());
    }
}

TEST(DDIconModel, AnythingButAnExactKeyGivesTheFallback)
{
    QList<QVariant> misses = commonMisses();
    misses << QStringLiteral("play") << QStringLiteral("Play320")
           << QStringLiteral("Delete_Todoitem") << QStringLiteral("Delete TodoItem")
           << QStringLiteral("ToDoList") << QStringLiteral("Week Schedule")
           << QStringLiteral("Notebooks") // a shelf key
           << QStringLiteral("Location ") << QVariant(QByteArray("Location"));
    // One text from each of the three groups that are loaded together.
    for (const char *res : { "MEDIUM", "VERY_HIGH", "VERY_VERY_HIGH" }) {
        const IconCatalogue catalogue(DDIconModel::DEFINITION, QString::fromLatin1(res));
        for (const QVariant &key : misses) {
            SCOPED_TRACE(key.toString().toStdString());
            EXPECT_EQ(&catalogue.icon(key, QString::fromLatin1(res), fallback()), &fallback());
        }
    }
}

TEST(DDIconModel, OneInstanceThatReadsTheDensityOnEveryCall)
{
    const ScopedDeviceRes res("HIGH");
    AppModel &app = AppModel::getInstance();
    const DDIconModel &icons = DDIconModel::getInstance();
    try {
        DDIconModel stray(nullptr);
        FAIL() << "a second catalogue was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    EXPECT_EQ(&DDIconModel::getInstance(), &icons);

    // "HIGH" and "VERY_HIGH" share one group, so a change between them is served.
    const QImage &high = icons.getIcon(QStringLiteral("Delete_Multiple"));
    EXPECT_EQ(&high, &icons.picture(latin1("delete_multiple240")));
    app.deviceRes = QStringLiteral("VERY_HIGH");
    const QImage &veryHigh = icons.getIcon(QVariant(QStringLiteral("Delete_Multiple")));
    EXPECT_EQ(&veryHigh, &icons.picture(latin1("delete_multiple320")));
    EXPECT_FALSE(high.isNull());
    EXPECT_FALSE(veryHigh.isNull());
    EXPECT_EQ(&icons.getIcon(QStringLiteral("Dustbin")), &app.otherIcon());

    for (const auto &[mark, name] :
        { std::pair { &icons.play160(), "play160" }, std::pair { &icons.play240(), "play240" },
            std::pair { &icons.play320(), "play320" } }) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(mark->isNull());
        EXPECT_EQ(mark->cacheKey(), icons.picture(latin1(name)).cacheKey());
    }
    EXPECT_EQ(icons.getIcon(QStringLiteral("Play")).cacheKey(), icons.play240().cacheKey());
}
