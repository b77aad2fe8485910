#include "com/model/icon/HeaderIconModel.h"

#include "com/model/icon/CardIconModel.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Every key but "TovraIconMed", with the stem of its pictures.
const QList<std::pair<const char *, const char *>> KEYS {
    { "TovraIcon", "tovraIcon" },
    { "ListenIn", "listenIn" },
    { "Recommendation", "recommendation" },
    { "AddNote", "addNote" },
    { "AddReminder", "addReminder" },
    { "AddEvent", "addEvent" },
    { "AddTodo", "addTodo" },
    { "AddNotebook", "addNotebook" },
    { "AddAudio", "addAudio" },
    { "AddPicture", "addPicture" },
    { "AddVideo", "addVideo" },
    { "Menu", "menu" },
    { "Color", "color" },
    { "Wallpaper", "wallpaper" },
    { "Edit", "edit" },
    { "EditItem", "editItem" },
    { "Attach", "attach" },
    { "Cancel", "cancel" },
    { "Done", "done" },
    { "Audio", "audio" },
    { "Camera", "camera" },
    { "Reminders", "reminders" },
    { "Video", "video" },
    { "QNote", "qNote" },
    { "Search", "search" },
    { "Share", "share" },
    { "Delete", "delete" },
    { "ExportPDF", "exportPDF" },
    { "Email", "email" },
    { "AddContact", "addContact" },
    { "Forward", "forward" },
    { "Copy_Text", "copyText" },
};

// Decides between _320_x and the shared _240_h in pictureName, and whether two densities may
// answer with the same object. A new stem with its own XHDPI picture has to be added here.
bool hasOwnXhdpi(const QByteArray &stem)
{
    return stem == "tovraIcon" || stem == "listenIn";
}

enum Set { LDPI, HDPI, XHDPI, XXHDPI };

// Gives the name a key must answer with in one set. For XHDPI, "listenIn" gives listenIn_320_x
// while "edit" falls back to edit_240_h, the same name as for HDPI.
QByteArray pictureName(const QByteArray &stem, Set set)
{
    switch (set) {
    case LDPI:
        return stem + "_160";
    case HDPI:
        return stem + "_240_h";
    case XHDPI:
        return stem + (hasOwnXhdpi(stem) ? "_320_x" : "_240_h");
    case XXHDPI:
        return stem + "_320_xx";
    }
    // Reached only by a value outside the enum, since the switch returns for all four sets.
    return {};
}

// Expected to be loaded whatever the density. The three share pictures are also those of the key
// "Share", so they are held even in groups that do not serve them.
const QByteArrayList NAMED { "news", "rltdSearch", "share_160", "share_240_h", "share_320_xx",
    "logo114", "logo128", "logo192", "logo256" };
// The logo is expected in all four sizes in every group. That is also what lets "TovraIconMed"
// answer with the 240 picture while the LDPI set is loaded.
const QByteArrayList LOGOS { "tovraIcon_160", "tovraIcon_240_h", "tovraIcon_320_x",
    "tovraIcon_320_xx" };

// The set that answers and the sets that stay loaded are separate, because HIGH and VERY_HIGH load
// both of their sets and serve just one.
struct DensityCase
{
    const char *deviceRes;
    Set served;
    QList<Set> held;
};

// "High" differs from "HIGH" in case only and must be treated as an unknown text, which means
// XXHDPI.
const DensityCase DENSITIES[] {
    { "LOW", LDPI, { LDPI } },
    { "MEDIUM", LDPI, { LDPI } },
    { "HIGH", HDPI, { HDPI, XHDPI } },
    { "VERY_HIGH", XHDPI, { HDPI, XHDPI } },
    { "VERY_VERY_HIGH", XXHDPI, { XXHDPI } },
    { "", XXHDPI, { XXHDPI } },
    { "High", XXHDPI, { XXHDPI } },
};

// Has to share the namespace of DensityCase, or GoogleTest will not find it and will print bytes
// instead.
void PrintTo(const DensityCase &c, std::ostream *os)
{
    *os << '"' << c.deviceRes << '"';
}

// The result becomes part of the test name, which may not be empty.
std::string densityName(const testing::TestParamInfo<DensityCase> &info)
{
    const std::string name = info.param.deviceRes;
    return name.empty() ? "EmptyText" : name;
}

const QImage FALLBACK = [] {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}();

// Does not copy the bytes, so the array has to stay alive as long as the view is used.
QLatin1StringView latin1(const QByteArray &text)
{
    return QLatin1StringView(text);
}

} // namespace

class HeaderIconDensity : public testing::TestWithParam<DensityCase>
{
};

TEST_P(HeaderIconDensity, EveryKeyAnswersWithThePictureOfTheServingSet)
{
    const DensityCase c = GetParam();
    const QString res = QLatin1StringView(c.deviceRes);
    const IconCatalogue catalogue(HeaderIconModel::DEFINITION, res);
    QSet<qint64> seen;
    for (const auto &[key, stem] : KEYS) {
        SCOPED_TRACE(key);
        // For "VERY_HIGH" the served set is XHDPI, so "TovraIcon" is expected as tovraIcon_320_x
        // but "Menu" as menu_240_h.
        const QByteArray name = pictureName(stem, c.served);
        const QImage &expected = catalogue.picture(latin1(name));
        // Must come before the cacheKey checks, because missing pictures all have the key 0 and
        // would look equal.
        ASSERT_FALSE(expected.isNull()) << name.constData();
        const QImage &got = catalogue.icon(QVariant(QString::fromLatin1(key)), res, FALLBACK);
        EXPECT_EQ(got.cacheKey(), expected.cacheKey());
        EXPECT_FALSE(seen.contains(got.cacheKey())) << "shared with another key";
        seen.insert(got.cacheKey());
    }

    // The medium logo is the HDPI one, known to the LDPI set only.
    const QImage &medium = catalogue.icon(QStringView(u"TovraIconMed"), res, FALLBACK);
    // This key is left out of KEYS because its answer depends on the set and not on a stem: a
    // picture for LDPI, the fallback for the other three.
    if (c.served == LDPI) {
        EXPECT_EQ(medium.cacheKey(), catalogue.picture(latin1("tovraIcon_240_h")).cacheKey());
        EXPECT_NE(
            medium.cacheKey(), catalogue.icon(QStringView(u"TovraIcon"), res, FALLBACK).cacheKey());
    } else {
        EXPECT_EQ(&medium, &FALLBACK);
    }
}

TEST_P(HeaderIconDensity, HoldsItsGroupsSetsThePicturesReadByNameAndEveryLogo)
{
    const DensityCase c = GetParam();
    const IconCatalogue catalogue(HeaderIconModel::DEFINITION, QString::fromLatin1(c.deviceRes));
    for (const auto &[key, stem] : KEYS) {
        for (const Set set : { LDPI, HDPI, XHDPI, XXHDPI }) {
            const QByteArray name = pictureName(stem, set);
            bool held = NAMED.contains(name) || LOGOS.contains(name);
            // Names are compared and not sets, because two sets can give one name. With "LOW",
            // edit_240_h is not expected, but share_240_h is, through NAMED.
            for (const Set h : c.held)
                held = held || pictureName(stem, h) == name;
            EXPECT_EQ(catalogue.isHeld(latin1(name)), held) << name.constData();
        }
    }
    // Names such as news or logo114 are not built from any stem, so the loop above does not reach
    // them.
    for (const QByteArray &name : NAMED + LOGOS)
        EXPECT_TRUE(catalogue.isHeld(latin1(name))) << name.constData();
}

INSTANTIATE_TEST_SUITE_P(Densities, HeaderIconDensity, testing::ValuesIn(DENSITIES), densityName);

TEST(HeaderIconModel, VeryHighSharesHighPicturesButForListenInAndTheLogo)
{
    // One catalogue can answer for both texts, since this group holds the HDPI and the XHDPI sets
    // together.
    const IconCatalogue catalogue(HeaderIconModel::DEFINITION, u"VERY_HIGH");
    for (const auto &[key, stem] : KEYS) {
        SCOPED_TRACE(key);
        const QImage &high = catalogue.icon(QLatin1StringView(key), u"HIGH", FALLBACK);
        const QImage &veryHigh = catalogue.icon(QLatin1StringView(key), u"VERY_HIGH", FALLBACK);
        ASSERT_FALSE(high.isNull());
        if (hasOwnXhdpi(stem)) {
            EXPECT_NE(high.cacheKey(), veryHigh.cacheKey());
            // Different pixels alone would not show which picture is which, so the XHDPI one must
            // also be wider.
            EXPECT_GT(veryHigh.width(), high.width());
        } else {
            // Borrowing means the same object, not a second rendering of the same drawing.
            EXPECT_EQ(&high, &veryHigh);
        }
    }
}

TEST(HeaderIconModel, AnythingButAnExactKeyGivesTheFallback)
{
    const IconCatalogue catalogue(HeaderIconModel::DEFINITION, u"MEDIUM");
    const QVariant cases[] {
        QStringLiteral("search"),
        QStringLiteral("Search "),
        QStringLiteral("Card_Notebook"), // a key of the card catalogue
        QStringLiteral("tovraIcon_160"), // a picture name is no key
        QStringLiteral(""),
        QVariant(),
        QVariant(2.5),
    };
    // tovraIcon_160 is loaded in this "MEDIUM" catalogue and can be fetched by name, yet it must
    // not be found as a key.
    for (const QVariant &key : cases) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_EQ(&catalogue.icon(key, u"MEDIUM", FALLBACK), &FALLBACK);
    }
}

TEST(HeaderIconModel, SearchIsAKeyOfBothCatalogueWithDifferentPictures)
{
    const HeaderIconModel &header = HeaderIconModel::getInstance();
    // Both tables use the stem "search", so the comparison is made at the same density to make the
    // catalogue the only difference.
    const IconCatalogue card(CardIconModel::DEFINITION, header.oApp.deviceRes);
    EXPECT_NE(header.getIcon("Search").cacheKey(),
        card.icon(QStringView(u"Search"), header.oApp.deviceRes, FALLBACK).cacheKey());
}

TEST(HeaderIconModel, OneInstanceWithThePicturesReadByName)
{
    HeaderIconModel &first = HeaderIconModel::getInstance();
    try {
        HeaderIconModel stray(nullptr);
        FAIL() << "a second catalogue was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    EXPECT_EQ(&HeaderIconModel::getInstance(), &first);

    const std::pair<const QImage *, const char *> named[] {
        { &first.news(), "news" },
        { &first.rltdSearch(), "rltdSearch" },
        { &first.share_160(), "share_160" },
        { &first.share_240_h(), "share_240_h" },
        { &first.share_320_xx(), "share_320_xx" },
        { &first.largeLogo(114), "logo114" },
        { &first.largeLogo(128), "logo128" },
        { &first.largeLogo(192), "logo192" },
        { &first.largeLogo(256), "logo256" },
    };
    for (const auto &[image, name] : named) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(image->isNull());
        EXPECT_EQ(image->cacheKey(), first.picture(QLatin1StringView(name)).cacheKey());
    }
    EXPECT_EQ(first.largeLogo(256).width(), 256);
    EXPECT_EQ(first.largeLogo(114).width(), 114);
    EXPECT_EQ(&first.getIcon(QStringLiteral("Nothing")), &first.oApp.otherIcon());
}
