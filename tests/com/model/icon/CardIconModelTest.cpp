#include "com/model/icon/CardIconModel.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Every key with the stem of its pictures: <stem>_160, <stem>_240_h, <stem>_320_xx.
const QList<std::pair<const char *, const char *>> KEYS {
    { "Card_Notebook", "notebook" },
    { "Card_Attach", "attach" },
    { "Card_Reminder", "reminder" },
    { "Card_Event", "event" },
    { "Card_TodoList", "todoList" },
    { "Card_Audio", "audio" },
    { "Green_Audio", "greenAudio" },
    { "TIME", "time" },
    { "DATE", "date" },
    { "Weblink", "weblink" },
    { "Note_Upload", "noteUpload" },
    { "Note_Download", "noteDownload" },
    { "Download", "download" },
    { "User_Pic", "user_Pic" },
    { "Search", "search" },
    { "Card_Attach_Black", "attachBlack" },
    { "Card_Audio_Black", "audioBlack" },
};

const char *const SUFFIXES[] { "_160", "_240_h", "_320_xx" };

struct DensityCase
{
    const char *deviceRes;
    int set; // index into SUFFIXES, also the set held
};

// Density texts match exactly: "medium" is not "MEDIUM", so it falls to set 2 together with the
// empty text and the unknown "ULTRA".
const DensityCase DENSITIES[] {
    { "LOW", 0 },
    { "MEDIUM", 0 },
    { "HIGH", 1 },
    { "VERY_HIGH", 1 },
    { "VERY_VERY_HIGH", 2 },
    { "", 2 },
    { "medium", 2 },
    { "ULTRA", 2 },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DensityCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const DensityCase &c, std::ostream *os)
{
    *os << '"' << c.deviceRes << '"';
}

// GoogleTest accepts only unique, non-empty parameter names made of letters, digits and
// underscores, so the empty text needs a substitute name.
std::string densityName(const testing::TestParamInfo<DensityCase> &info)
{
    const std::string name = info.param.deviceRes;
    return name.empty() ? "EmptyText" : name;
}

// The tests recognise this image by its address, so a lookup has to return the very reference it
// was given.
const QImage FALLBACK = [] {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}();

// The view borrows the bytes of the array, so the array must outlive it. A temporary argument
// lasts only to the end of the full expression.
QLatin1StringView latin1(const QByteArray &text)
{
    return QLatin1StringView(text);
}

} // namespace

class CardIconDensity : public testing::TestWithParam<DensityCase>
{
};

TEST_P(CardIconDensity, EveryKeyAnswersWithItsOwnPictureOfTheServingSet)
{
    const DensityCase c = GetParam();
    const QString res = QLatin1StringView(c.deviceRes);
    const IconCatalogue catalogue(CardIconModel::DEFINITION, res);
    QSet<qint64> seen;
    for (const auto &[key, stem] : KEYS) {
        SCOPED_TRACE(key);
        // For "HIGH" the set is 1, so "Card_Audio" with the stem "audio" must give audio_240_h.
        const QByteArray name = QByteArray(stem) + SUFFIXES[c.set];
        const QImage &expected = catalogue.picture(latin1(name));
        // Null images all report cacheKey 0, so two missing pictures would compare equal below.
        // Stopping here rules that out.
        ASSERT_FALSE(expected.isNull()) << name.constData();
        const QImage &byVariant = catalogue.icon(QVariant(QString::fromLatin1(key)), res, FALLBACK);
        EXPECT_EQ(byVariant.cacheKey(), expected.cacheKey());
        // The text and the QVariant lookups must reach the same object, not just the same pixels.
        EXPECT_EQ(&catalogue.icon(QLatin1StringView(key), res, FALLBACK), &byVariant);
        EXPECT_FALSE(seen.contains(expected.cacheKey())) << "shared with another key";
        seen.insert(expected.cacheKey());
    }
}

TEST_P(CardIconDensity, HoldsOnlyItsGroupsSetAndTheXxhdpiUserPicture)
{
    const DensityCase c = GetParam();
    const IconCatalogue catalogue(CardIconModel::DEFINITION, QString::fromLatin1(c.deviceRes));
    for (const auto &[key, stem] : KEYS) {
        for (int set = 0; set < 3; ++set) {
            const QByteArray name = QByteArray(stem) + SUFFIXES[set];
            // The 320_xx user picture is expected whatever the density. With "LOW", user_Pic_160
            // and user_Pic_320_xx are held while user_Pic_240_h is not.
            const bool held = set == c.set || name == "user_Pic_320_xx";
            EXPECT_EQ(catalogue.isHeld(latin1(name)), held) << name.constData();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, CardIconDensity, testing::ValuesIn(DENSITIES), densityName);

TEST(CardIconModel, SetsGrowWithTheDensityAndNeverShareAPicture)
{
    const IconCatalogue low(CardIconModel::DEFINITION, u"LOW");
    const IconCatalogue high(CardIconModel::DEFINITION, u"HIGH");
    const IconCatalogue xx(CardIconModel::DEFINITION, u"VERY_VERY_HIGH");
    for (const auto &[key, stem] : KEYS) {
        SCOPED_TRACE(key);
        // A key missing from a set would give the 4 pixel wide FALLBACK there, and missing from
        // two neighbouring sets it would fail the strict width comparison.
        const QImage &a = low.icon(QLatin1StringView(key), u"LOW", FALLBACK);
        const QImage &b = high.icon(QLatin1StringView(key), u"HIGH", FALLBACK);
        const QImage &d = xx.icon(QLatin1StringView(key), u"VERY_VERY_HIGH", FALLBACK);
        EXPECT_LT(a.width(), b.width());
        EXPECT_LT(b.width(), d.width());
        EXPECT_NE(a.cacheKey(), b.cacheKey());
        EXPECT_NE(b.cacheKey(), d.cacheKey());
    }
}

TEST(CardIconModel, AnythingButAnExactKeyGivesTheFallback)
{
    const IconCatalogue catalogue(CardIconModel::DEFINITION, u"HIGH");
    // The last two values would turn into "Search" through QVariant::toString(), so they show that
    // the lookup accepts a real QString only and does not convert.
    const QVariant cases[] {
        QStringLiteral("Notes"), // the week schedule's note rows
        QStringLiteral("Other"),
        QStringLiteral("search"),
        QStringLiteral("Search "),
        QStringLiteral(" Search"),
        QStringLiteral("AddNote"), // a key of the header catalogue
        QStringLiteral(""),
        QVariant(),
        QVariant(14),
        QVariant(QByteArray("Search")),
        QVariant(QStringList { QStringLiteral("Search") }),
    };
    for (const QVariant &key : cases) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_EQ(&catalogue.icon(key, u"HIGH", FALLBACK), &FALLBACK);
    }
    // Counter-check with a real key in the same form, since a catalogue that always answered with
    // the fallback would pass the loop above.
    EXPECT_NE(&catalogue.icon(QVariant(QStringLiteral("Search")), u"HIGH", FALLBACK), &FALLBACK);
}

TEST(CardIconModel, OneInstanceThatASecondConstructionCannotReplace)
{
    // The instance is fetched first, so that the construction below is certain to be the second
    // one.
    CardIconModel &first = CardIconModel::getInstance();
    try {
        CardIconModel stray(nullptr);
        FAIL() << "a second catalogue was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    EXPECT_EQ(&CardIconModel::getInstance(), &first);
    EXPECT_EQ(&first.oApp, &AppModel::getInstance());
}

TEST(CardIconModel, InstanceAnswersForTheCurrentDensityWithTheAppFallback)
{
    AppModel &app = AppModel::getInstance();
    const CardIconModel &icons = CardIconModel::getInstance();
    ASSERT_FALSE(app.otherIcon().isNull());
    EXPECT_EQ(&icons.getIcon(QStringLiteral("Notes")), &app.otherIcon());
    EXPECT_EQ(&icons.getIcon(QVariant(3)), &app.otherIcon());
    const QImage &byText = icons.getIcon(QStringLiteral("DATE"));
    EXPECT_EQ(&icons.getIcon("DATE"), &byText);
    EXPECT_EQ(&icons.getIcon(QVariant(QStringLiteral("DATE"))), &byText);
    EXPECT_EQ(&byText, &icons.icon(QStringView(u"DATE"), app.deviceRes, app.otherIcon()));
    EXPECT_NE(&byText, &app.otherIcon());

    ASSERT_FALSE(icons.user_Pic_320_xx().isNull());
    EXPECT_EQ(
        icons.user_Pic_320_xx().cacheKey(), icons.picture(latin1("user_Pic_320_xx")).cacheKey());
}
