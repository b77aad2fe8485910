/*
 * Checks the catalogue class itself on a five-column table small enough to work out by hand,
 * without any of the app's real icon lists. A definition joins column names, the column each
 * density text is served from, the columns it keeps loaded, the pictures, the keys and the pinned
 * pictures. The tests build catalogues from it and compare addresses where the very same picture
 * object must come back, and pixels where a separate rendering is the reference. The later tests
 * control the helper threads that render in the background, and the last one feeds in broken
 * tables.
 */
#include "com/model/icon/IconCatalogue.h"

#include "com/model/icon/IconDrawing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using Def = IconCatalogueDefinition;
constexpr const char *SAME = IconCatalogue::SAME;

// The order matters: the names listed for a key below are read by position against these five
// columns.
constexpr const char *SETS[] { "VL", "L", "H", "X", "XX" };
constexpr Def::Served SERVED[] {
    { "LOW", "VL" },
    { "MEDIUM", "L" },
    { "HIGH", "H" },
    { "VERY_HIGH", "X" },
    { nullptr, "XX" },
};
// LOW and MEDIUM keep each other's column, so both hold the same pictures although they are served
// from different columns.
constexpr Def::Held HELD[] {
    { "LOW", { "VL", "L" } },
    { "MEDIUM", { "VL", "L" } },
    { "HIGH", { "H" } },
    { "VERY_HIGH", { "X" } },
    { nullptr, { "XX" } },
};
// One number gives a square, so "a" is 10 by 10, while "c" is 12 wide and 6 high.
constexpr Def::Picture PICTURES[] {
    { "a", "card/time.svg", 10 },
    { "b", "card/time.svg", 20 },
    { "c", "card/date.svg", 12, 6 },
    { "pinned", "card/date.svg", 8 },
    { "unused", "card/date.svg", 8 },
};
// SAME repeats the picture on its left, so Chain reads a, a, a, b, b and Late reads c, c, b, b, b.
// A null is different: OnlyMedium has no picture outside its second column and gives the fallback
// there.
constexpr Def::Key KEYS[] {
    { "Chain", { "a", SAME, SAME, "b", SAME } },
    { "Late", { "c", SAME, "b", SAME, SAME } },
    { "OnlyMedium", { nullptr, "c", nullptr, nullptr, nullptr } },
};
// No key names this picture, so pinning alone keeps it loaded; "unused" is neither named nor
// pinned and must not be held.
constexpr const char *PINNED[] { "pinned" };
const Def DEFINITION { SETS, SERVED, HELD, PICTURES, KEYS, PINNED };

// Only its address is compared, so its pixels are left unset.
const QImage FALLBACK(1, 1, QImage::Format_ARGB32);

} // namespace

TEST(IconCatalogue, SameTakesThePictureOnItsLeftAndSharedPicturesStayWhileOneSetHoldsThem)
{
    struct Case
    {
        const char16_t *deviceRes;
        const char *chain, *late, *onlyMedium; // picture served, null: fallback
        QList<const char *> held;
    };
    // For HIGH, column H gives Chain "a", carried over from VL, and Late "b", so both stay held;
    // from X on Chain has moved to "b" and "a" goes. The last row is a text no entry names, which
    // the null entry sends to XX.
    const Case cases[] {
        { u"LOW", "a", "c", nullptr, { "a", "c", "pinned" } },
        { u"MEDIUM", "a", "c", "c", { "a", "c", "pinned" } },
        { u"HIGH", "a", "b", nullptr, { "a", "b", "pinned" } },
        { u"VERY_HIGH", "b", "b", nullptr, { "b", "pinned" } },
        { u"anything", "b", "b", nullptr, { "b", "pinned" } },
    };
    for (const Case &c : cases) {
        const QString res = QString::fromUtf16(c.deviceRes);
        SCOPED_TRACE(res.toStdString());
        const IconCatalogue catalogue(DEFINITION, res);
        for (const Def::Picture &p : PICTURES)
            EXPECT_EQ(catalogue.isHeld(QLatin1StringView(p.name)),
                c.held.contains(std::string_view(p.name)) ? true : false)
                << p.name;
        const std::pair<const char16_t *, const char *> lookups[] { { u"Chain", c.chain },
            { u"Late", c.late }, { u"OnlyMedium", c.onlyMedium } };
        for (const auto &[key, picture] : lookups) {
            const QImage &got = catalogue.icon(QStringView(key), res, FALLBACK);
            // Addresses are compared, since an equal copy would not show that keys share one
            // loaded picture.
            if (picture)
                EXPECT_EQ(&got, &catalogue.picture(QLatin1StringView(picture)));
            else
                EXPECT_EQ(&got, &FALLBACK);
        }
    }
}

TEST(IconCatalogue, RendersEachPictureAtItsSize)
{
    const IconCatalogue catalogue(DEFINITION, u"MEDIUM");
    EXPECT_EQ(catalogue.picture(QLatin1StringView("a")).size(), QSize(10, 10));
    EXPECT_EQ(catalogue.picture(QLatin1StringView("c")).size(), QSize(12, 6));
    EXPECT_TRUE(IconDrawing::render(QLatin1StringView("nothing/here.svg"), 10).isNull());
    EXPECT_EQ(IconDrawing::render(QLatin1StringView("logo.svg"), 40).size(), QSize(40, 40));
}

// Pictures are rendered on helper threads after construction; one asked for
// first, or after the helpers stopped, is drawn there and then, the same.
TEST(IconCatalogue, APictureAskedForBeforeItsTurnIsItsDrawingAtItsSize)
{
    // The first round may find a picture rendered already, in progress or still waiting; the
    // second leaves the asking thread as the one to draw it.
    for (const bool stopAtOnce : { false, true }) {
        SCOPED_TRACE(stopAtOnce ? "helpers stopped" : "racing the helpers");
        IconCatalogue catalogue(DEFINITION, u"LOW");
        if (stopAtOnce)
            catalogue.stopRendering();
        for (const char *name : { "c", "a", "pinned" }) {
            const Def::Picture &p = *std::find_if(std::begin(PICTURES), std::end(PICTURES),
                [&](const Def::Picture &q) { return std::string_view(q.name) == name; });
            const QImage expected
                = IconDrawing::render(QLatin1StringView(p.file), p.width, p.height);
            ASSERT_FALSE(expected.isNull());
            // The reference is a rendering of its own, so this compares pixels and size, not
            // addresses.
            EXPECT_EQ(catalogue.picture(QLatin1StringView(name)), expected) << name;
        }
        EXPECT_EQ(&catalogue.icon(QStringView(u"Chain"), u"LOW", FALLBACK),
            &catalogue.picture(QLatin1StringView("a")));
        EXPECT_FALSE(catalogue.isHeld(QLatin1StringView("unused")));
    }
}

// While the helpers are held a catalogue's pictures come from its own asks;
// one made and gone meanwhile is forgotten, so the release touches only the
// catalogues still there.
TEST(IconCatalogue, HeldHelpersLeaveEveryPictureAsDrawnAndForgetCataloguesGone)
{
    const QImage c = IconDrawing::render(QLatin1StringView("card/date.svg"), 12, 6);
    const QImage pinned = IconDrawing::render(QLatin1StringView("card/date.svg"), 8);
    // Held before the first catalogue is made, so that no helper can render anything for the three
    // below.
    IconCatalogue::holdHelpers();
    // On the heap so that it can be destroyed in the middle of the test, while the helpers are
    // still held.
    auto gone = std::make_unique<IconCatalogue>(DEFINITION, u"LOW");
    const IconCatalogue asked(DEFINITION, u"LOW");
    const IconCatalogue waiting(DEFINITION, u"LOW");
    EXPECT_EQ(asked.picture(QLatin1StringView("c")), c);
    gone.reset();
    IconCatalogue::releaseHelpers();
    // Made after the release, to show that the helpers serve new catalogues normally again.
    const IconCatalogue after(DEFINITION, u"LOW");
    for (const IconCatalogue *catalogue : { &asked, &waiting, &after }) {
        EXPECT_EQ(catalogue->picture(QLatin1StringView("c")), c);
        EXPECT_EQ(catalogue->picture(QLatin1StringView("pinned")), pinned);
    }
}

TEST(IconCatalogue, MalformedTablesAreRefused)
{
    // Each table breaks one rule: the first column has nothing on its left to repeat, names must
    // exist, a key may appear once, and the null entry must be present and come last. Each case
    // below swaps one of them into an otherwise good definition, so the refusal can come from that
    // table alone.
    constexpr Def::Key sameFirst[] { { "K", { SAME, "a" } } };
    constexpr Def::Key unknownPicture[] { { "K", { "a", "zz" } } };
    constexpr Def::Key duplicate[] { { "K", { "a" } }, { "K", { "b" } } };
    constexpr Def::Served unknownSet[] { { nullptr, "Q" } };
    constexpr Def::Served noCatchAll[] { { "LOW", "VL" } };
    constexpr Def::Served catchAllFirst[] { { nullptr, "VL" }, { "LOW", "L" } };
    constexpr const char *unknownPinned[] { "zz" };
    const Def cases[] {
        { SETS, SERVED, HELD, PICTURES, sameFirst, PINNED },
        { SETS, SERVED, HELD, PICTURES, unknownPicture, PINNED },
        { SETS, SERVED, HELD, PICTURES, duplicate, PINNED },
        { SETS, unknownSet, HELD, PICTURES, KEYS, PINNED },
        { SETS, noCatchAll, HELD, PICTURES, KEYS, PINNED },
        { SETS, catchAllFirst, HELD, PICTURES, KEYS, PINNED },
        { SETS, SERVED, HELD, PICTURES, KEYS, unknownPinned },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_THROW(IconCatalogue(cases[i], u"HIGH"), std::logic_error) << "case " << i;
}
