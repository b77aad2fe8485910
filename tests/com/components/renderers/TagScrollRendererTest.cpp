/*
 * Checks the month group of the tag screen and the search results: how rows are sorted into
 * months, which card a row gets, and whether the cards show whole in their strip. The first tests
 * call static functions on plain rows; the later ones put a group on a stage for a device profile
 * and measure what is drawn. A group is a list of two elements, a map with the heading and a list
 * of rows. The helpers that look for faults return texts, so an empty result means success and a
 * failure names the profile and the cut part.
 */
#include "com/components/renderers/TagScrollRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "support/CutParts.h"
#include "support/EdgeMarks.h"
#include "support/ScrollToBuild.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Card = TagScrollRenderer::Card;

// A null kind leaves the AttachmentType key out, so the row has no kind at all. An empty string
// that is not null would still be put in.
QVariantMap row(const QString &kind, const QDateTime &created, const QString &id = {})
{
    QVariantMap r { { "CreatedDateTime", created }, { "UNoteID", id } };
    if (!kind.isNull())
        r.insert("AttachmentType", kind);
    return r;
}

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Turns each group into its heading and row count, such as "March 2018:2", so that a whole
// grouping compares as one list of strings.
QStringList headings(const QVariantList &groups)
{
    QStringList out;
    for (const QVariant &g : groups)
        out << g.toList().at(0).toMap().value("DateHeading").toString() + ":"
                + QString::number(g.toList().at(1).toList().size());
    return out;
}

TEST(TagScrollRenderer, GroupsRowsByTheirLocalMonthNewestFirst)
{
    struct Case
    {
        const char *zone;
        QList<QDateTime> created;
        QStringList groups;
    };
    // No rows give no groups. January 2018 and January 2017 stay apart, since the year counts too.
    // In the March case the two March rows are not neighbours in the input and still end up in one
    // group.
    const Case cases[] = {
        { "UTC", {}, {} },
        { "UTC", { utc("2018-01-01T09:00:00Z"), utc("2018-01-31T09:00:00Z") },
            { "January 2018:2" } },
        { "UTC", { utc("2017-01-15T09:00:00Z"), utc("2018-01-15T09:00:00Z") },
            { "January 2018:1", "January 2017:1" } },
        { "UTC",
            { utc("2018-03-01T00:00:00Z"), utc("2018-01-05T00:00:00Z"),
                utc("2018-03-30T00:00:00Z") },
            { "March 2018:2", "January 2018:1" } },
        // An instant late on 31 January in UTC is 1 February in India.
        { "Asia/Kolkata", { utc("2018-01-31T20:00:00Z"), utc("2018-01-10T12:00:00Z") },
            { "February 2018:1", "January 2018:1" } },
        { "UTC", { utc("2018-01-31T20:00:00Z"), utc("2018-01-10T12:00:00Z") },
            { "January 2018:2" } },
    };
    for (const Case &c : cases) {
        // The month is that of the test clock's zone. India is 5:30 ahead, so 20:00 on 31 January
        // in UTC is 01:30 on 1 February there, while the same two instants under UTC fall into one
        // January group.
        ScopedClock clock(utc("2025-01-01T00:00:00Z"), c.zone);
        QVariantList rows;
        for (const QDateTime &at : c.created)
            rows << row("Note", at);
        EXPECT_EQ(headings(TagScrollRenderer::sortResultByMonthWeekDay(rows)), c.groups) << c.zone;
    }

    // Within a group the rows run newest first.
    ScopedClock clock(utc("2025-01-01T00:00:00Z"), "UTC");
    // The older row goes in first, so leaving the input order as it is would fail.
    const QVariantList groups = TagScrollRenderer::sortResultByMonthWeekDay(
        { row("Note", utc("2018-01-02T00:00:00Z"), "old"),
            row("Note", utc("2018-01-20T00:00:00Z"), "new") });
    const QVariantList inGroup = groups.at(0).toList().at(1).toList();
    EXPECT_EQ(inGroup.at(0).toMap().value("UNoteID"), "new");
    EXPECT_EQ(inGroup.at(1).toMap().value("UNoteID"), "old");
}

TEST(TagScrollRenderer, ChoosesTheCardByTheRowsKind)
{
    // The kinds are matched in the spelling they are stored with, some in capitals and some not. A
    // plain note and a row without a kind both get the note tile.
    const std::pair<QString, Card> cases[] = {
        { "PICTURE", Card::Picture },
        { "VIDEO", Card::Picture },
        { "VOICE", Card::Multimedia },
        { "FILE", Card::Multimedia },
        { "Weblink", Card::Multimedia },
        { "Contacts", Card::Multimedia },
        { "RECOMMENDATION", Card::Multimedia },
        { "Reminder", Card::EventReminder },
        { "Event", Card::EventReminder },
        { "TODO", Card::Todo },
        { "Notebook", Card::Notebook },
        { "QuickNote", Card::QuickNote },
        { "Note", Card::NoteTile },
        { QString(), Card::NoteTile },
    };
    for (const auto &[kind, card] : cases)
        EXPECT_EQ(TagScrollRenderer::cardFor(row(kind, {})), card) << kind.toStdString();
}

class TagScrollRendererView : public ::testing::Test
{
protected:
    // The clock is pinned for as long as a test runs. The density is shared by the whole process,
    // so it is saved on entry and put back in TearDown, after the model reference it is read
    // through has been set up.
    ScopedClock clock { utc("2025-01-01T00:00:00Z"), "UTC" };
    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    void TearDown() override { model.deviceRes = savedRes; }
};

TEST_F(TagScrollRendererView, ShowsHeadingCountAndOneCardPerRowAndReplacesThem)
{
    model.deviceRes = "HIGH";
    TagScrollRenderer view;
    view.setData(QVariantList { QVariantMap { { "DateHeading", "March 2014" } },
        QVariantList { row("Note", utc("2014-03-02T00:00:00Z")),
            row("Contacts", utc("2014-03-01T00:00:00Z")) } });
    EXPECT_EQ(view.heading(), "March 2014");
    EXPECT_EQ(view.countText(), "2");
    ASSERT_EQ(view.cards().size(), 2);
    EXPECT_NE(qobject_cast<NoteTileRenderer *>(view.cards().at(0)), nullptr);
    EXPECT_NE(qobject_cast<MultimediaItemRenderer *>(view.cards().at(1)), nullptr);

    // The guarded pointer turns null as soon as the card is destroyed. No events are handled
    // between setData and the check, so the old card has to be deleted at once and not merely
    // queued for deletion.
    QPointer<ListItemRenderer> old = view.cards().at(0);
    view.setData(QVariantList { QVariantMap { { "DateHeading", "April 2014" } },
        QVariantList { row("Note", utc("2014-04-02T00:00:00Z")) } });
    EXPECT_TRUE(old.isNull()); // nothing of the first group remains
    EXPECT_EQ(view.heading(), "April 2014");
    EXPECT_EQ(view.countText(), "1");
    EXPECT_EQ(view.cards().size(), 1);

    // Element 1 not an array: heading, no strip. Missing elements: empty.
    view.setData(QVariantList { QVariantMap { { "DateHeading", "May 2014" } }, QString("x") });
    EXPECT_EQ(view.heading(), "May 2014");
    EXPECT_FALSE(view.hasStrip());
    // A list with a single element counts as incomplete: even the heading it holds is dropped,
    // unlike the case above, where the second element is there but is no list.
    view.setData(QVariantList { QVariantMap { { "DateHeading", "June 2014" } } });
    EXPECT_EQ(view.heading(), "");
    EXPECT_EQ(view.countText(), "");
    EXPECT_FALSE(view.hasStrip());
}

TEST_F(TagScrollRendererView, IsLightOnlyOverTheHomeScreen)
{
    for (const QString screen : { "Homescreen", "SearchView" }) {
        Stage stage;
        stage.screens()->pushScreen([screen] { return new Screen(screen); });
        QCoreApplication::processEvents();
        // The group has no parent here, so its colour can come from nothing but the screen that is
        // active on the stage.
        TagScrollRenderer view;
        EXPECT_EQ(view.textColor(), screen == "Homescreen" ? 0xFEFEFEu : 0x0094A7u)
            << screen.toStdString();
    }
}

// What is cut of the card of `row`, in a group on the search screen of
// each phone and tablet profile, one text per profile.
QStringList cutOfCardOnEveryProfile(const QVariantMap &row)
{
    QStringList out;
    for (const char *profile :
        { "phone-low", "phone-high", "phone-very-high", "phone-very-very-high", "tablet-medium" }) {
        const DeviceProfile p = DeviceProfile::byName(profile);
        Stage stage(p);
        ResolutionManager resolution(p);
        stage.screens()->pushScreen([] { return new Screen("SearchView"); });
        stage.show();
        // A stage that does not appear, or a group without its card, is returned as a text of its
        // own. The caller expects an empty result, so a broken setup cannot pass for a card with
        // nothing cut.
        if (!QTest::qWaitForWindowExposed(&stage))
            return { "no stage" };
        auto *view = new TagScrollRenderer(stage.screens()->activeScreen());
        view->setData(
            QVariantList { QVariantMap { { "DateHeading", "May 2025" } }, QVariantList { row } });
        view->resize(stage.width(), view->sizeHint().height());
        view->show();
        // The short wait lets pending layout and paint events run before the card's parts are
        // measured.
        QTest::qWait(20);
        if (view->cards().size() != 1)
            return { "no card" };
        const QStringList cut
            = cutParts(view->cards().first(), "card") + cutTexts(view->cards().first());
        if (!cut.isEmpty())
            out << QString::fromLatin1(profile) + ": " + cut.join(", ");
    }
    return out;
}

TEST_F(TagScrollRendererView, LinkCardsLeaveTheirAddressRoomOnEveryDensity)
{
    QVariantMap link = row("Weblink", utc("2025-05-20T09:00:00Z"), "w1");
    link.insert("FileName", "Tea");
    link.insert("OriginalFileName", "https://example.org/tea");
    // Comparing the joined text with an empty one makes a failure list the profiles and cut parts
    // together, not just the first.
    EXPECT_EQ(cutOfCardOnEveryProfile(link).join("; ").toStdString(), "");
}

// A to-do list of three unticked items.
QVariantMap teaShopping()
{
    QVariantList items;
    // The item's title also serves as its id, which keeps the three ids distinct.
    for (const char *item : { "Honey", "Lemons", "Sencha" })
        items << QVariantMap { { "UTodoItemID", item }, { "ItemTitle", item },
            { "ItemType", "Grocery" }, { "Status", false } };
    QVariantMap todo = row("TODO", utc("2025-05-20T09:00:00Z"), "t1");
    todo.insert("TodoTitle", "Tea shopping");
    todo.insert("StartDate", utc("2025-05-20T09:00:00Z"));
    todo.insert("TodoItems", items);
    return todo;
}

TEST_F(TagScrollRendererView, ToDoCardsAreTallEnoughForTheirTitleAndItems)
{
    EXPECT_EQ(cutOfCardOnEveryProfile(teaShopping()).join("; ").toStdString(), "");
}

// The pixels of the first item's box that stand out from a light ground:
// its outline, as a person sees it.
int drawnBoxPixels(ToDoListRenderer *card)
{
    // With no item rows the result is -1, which the caller's check for more than zero turns into a
    // failure.
    if (card->itemRows().isEmpty())
        return -1;
    const QCheckBox *box = card->itemRows().first()->checkBox();
    const QRect area(box->mapTo(card, QPoint(0, 0)), box->size());
    const QImage drawn = card->grab().toImage().copy(area);
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            dark += drawn.pixelColor(x, y).lightness() < 200 ? 1 : 0;
    return dark;
}

// An unticked item's box in a month row's strip (search results, the voice
// search) is drawn as on the home screen's card.
TEST_F(TagScrollRendererView, ToDoItemsInAStripDrawTheirBoxAsTheHomeCardDoes)
{
    for (const char *profile : { "phone-low", "phone-very-very-high" }) {
        const DeviceProfile p = DeviceProfile::byName(profile);
        ResolutionManager resolution(p);
        // The first number is the home screen's card, which stands alone at the size it asks for.
        // The second is the same list as a card within a month group on the search screen.
        int drawn[2] = {};
        for (int i = 0; i < 2; ++i) {
            const QString screen = i == 0 ? "Homescreen" : "SearchView";
            Stage stage(p);
            stage.screens()->pushScreen([screen] { return new Screen(screen); });
            stage.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
            QWidget *host = stage.screens()->activeScreen();
            ToDoListRenderer *card = nullptr;
            if (i == 0) {
                card = new ToDoListRenderer(host);
                card->setData(teaShopping());
                card->resize(card->sizeHint());
                card->show();
            } else {
                auto *group = new TagScrollRenderer(host);
                group->setData(QVariantList { QVariantMap { { "DateHeading", "May 2025" } },
                    QVariantList { teaShopping() } });
                group->resize(stage.width(), group->sizeHint().height());
                group->show();
                ASSERT_EQ(group->cards().size(), 1);
                card = qobject_cast<ToDoListRenderer *>(group->cards().first());
            }
            QTest::qWait(20);
            ASSERT_NE(card, nullptr);
            drawn[i] = drawnBoxPixels(card);
        }
        // Without this check two boxes that draw nothing, 0 and 0, would pass as equal.
        EXPECT_GT(drawn[0], 0) << profile;
        EXPECT_EQ(drawn[1], drawn[0]) << profile;
    }
}

// A strip made a few cards at a time, of any kind on any profile's wide
// window, shows every card as the user scrolls it, also when its first few
// leave it unfilled (so it has no range to scroll).
TEST_F(TagScrollRendererView, AStripMadeAFewCardsAtATimeShowsEveryCard)
{
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        ResolutionManager resolution(p);
        for (const QString kind :
            { "Note", "QuickNote", "Notebook", "TODO", "Event", "PICTURE", "Weblink" }) {
            Stage stage(p);
            // Height and width are swapped, so the window is as wide as the profile allows and the
            // first cards are the least likely to fill it.
            stage.resize(p.size.height(), p.size.width());
            stage.screens()->pushScreen([] { return new Screen("SearchView"); });
            stage.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
            auto *group = new TagScrollRenderer(stage.screens()->activeScreen());
            // The limit is set before the rows arrive, so it holds for the first cards too. Twenty
            // rows at eight a time need at least three batches: 8, 8 and 4.
            group->setCardsAtATime(8);
            QVariantList rows;
            for (int i = 0; i < 20; ++i) {
                QVariantMap r = kind == "TODO" ? teaShopping()
                                               : row(kind, utc("2025-05-20T09:00:00Z"));
                // The new id replaces the one the row came with. Without it the twenty to-do rows
                // would share the id "t1".
                r.insert("UNoteID", QString("n%1").arg(i));
                rows << r;
            }
            group->setData(QVariantList { QVariantMap { { "DateHeading", "May 2025" } }, rows });
            group->resize(stage.width(), group->sizeHint().height());
            group->show();
            // The count is asked for again while the strip is scrolled, since more cards are made
            // on the way. The bar has to trigger this even when it has no range yet.
            EXPECT_TRUE(scrollUntil(stripBar(*group), [&] { return group->cards().size() == 20; }))
                << p.name.toStdString() << " " << kind.toStdString() << ": "
                << group->cards().size();
        }
    }
}

// The event is created on 14 June, one day before the note it is shown with, so the pair runs
// newest first as a sorted month does. The start date on the 16th is what the card shows as its
// date.
QVariantMap event(const QString &title)
{
    QVariantMap r = row("Event", utc("2025-06-14T09:00:00Z"), "e1");
    r.insert("EventReminderType", "Event");
    r.insert("EventReminderTitle", title);
    r.insert("UEventReminderID", "e1");
    r.insert("StartDate", utc("2025-06-16T09:30:00Z"));
    return r;
}

// A month of a note and then an event with `title`, a row as wide as the
// window of `p` (turned or not) on `screen`: what of its cards runs past the
// window, border included, or is cut inside them, and an event date broken
// over lines.
QStringList faultsOfNoteAndEvent(
    const DeviceProfile &p, bool turned, const QString &screen, const QString &title)
{
    Stage stage(p);
    if (turned)
        stage.resize(p.size.height(), p.size.width());
    stage.screens()->pushScreen([screen] { return new Screen(screen); });
    stage.show();
    if (!QTest::qWaitForWindowExposed(&stage))
        return { "no stage" };
    auto *group = new TagScrollRenderer(stage.screens()->activeScreen());
    group->setData(QVariantList { QVariantMap { { "DateHeading", "June 2025" } },
        QVariantList { row("Note", utc("2025-06-15T09:00:00Z"), "n1"), event(title) } });
    // The first height is asked for before the cards have been laid out at this width. A long
    // title may wrap after that and need more, which is why the height is set a second time below.
    group->resize(stage.width(), group->sizeHint().height());
    group->show();
    QTest::qWait(20);
    // As a layout does, the row gets the height it asks for at its width.
    group->resize(stage.width(), group->sizeHint().height());
    // The cards stand in the order of the rows, so the event is the second one. A wrong count or
    // another type of card ends in a fault text and not in a null pointer.
    const auto *card = group->cards().size() == 2
        ? qobject_cast<const EventReminderItemRenderer *>(group->cards().at(1))
        : nullptr;
    if (!card)
        return { "no event card" };
    QStringList faults;
    for (const ListItemRenderer *c : group->cards()) {
        // A card sits inside the strip, so its corner is mapped into the group before its frame is
        // compared with the group's own area.
        const QRect drawn(c->mapTo(group, QPoint(0, 0)), c->size());
        if (!group->rect().contains(drawn))
            faults << QString("%1 at %2,%3 %4x%5 in %6x%7")
                          .arg(c->metaObject()->className())
                          .arg(drawn.x())
                          .arg(drawn.y())
                          .arg(drawn.width())
                          .arg(drawn.height())
                          .arg(group->width())
                          .arg(group->height());
        faults += cutParts(c, "card") + cutTexts(c);
    }
    const QLabel *date = card->dateLabel();
    // Two pixels of slack are allowed over one line of text. With a font 20 pixels high, a label
    // of 22 passes, while a date broken over two lines needs about 40 and is reported.
    if (date->height() > date->fontMetrics().height() + 2)
        faults << QString("the date on %1 px").arg(date->height());
    return faults;
}

// The tag screen, the search results and the voice search over the home
// screen show the month's cards whole, the event's date on one line, in the
// smallest phone's window, and in the densest one's, whose larger date needs
// more than the card's unsized width.
TEST_F(TagScrollRendererView, AnEventCardBesideANoteShowsWholeInTheWindow)
{
    QStringList faults;
    for (const char *profile : { "phone-low", "phone-very-very-high" }) {
        const DeviceProfile p = DeviceProfile::byName(profile);
        ResolutionManager resolution(p);
        // Two profiles, upright and turned, on three screens with a short and a very long title
        // make 24 combinations. Faults are collected and not asserted one by one, so a single run
        // shows which of them fail.
        for (const bool turned : { false, true })
            for (const QString screen : { "ContextClueView", "SearchView", "Homescreen" })
                for (const QString &title : { QString("Beach volleyball"),
                         QString("Beach volleyball with the neighbours ").repeated(8) }) {
                    const QStringList found = faultsOfNoteAndEvent(p, turned, screen, title);
                    if (!found.isEmpty())
                        faults << QString("%1 %2 %3 \"%4\": %5")
                                      .arg(profile, turned ? "turned" : "upright", screen,
                                          title.left(24), found.join(", "));
                }
    }
    EXPECT_EQ(faults.join("\n").toStdString(), "");
}

// The tag screen's list gives each month the height it is measured at: a
// month whose event card is narrowed to end in the window, its long title
// wrapped over more lines, is measured so.
TEST_F(TagScrollRendererView, AMonthIsMeasuredAsTallAsItIsLaidOut)
{
    const DeviceProfile p = DeviceProfile::byName("phone-low");
    ResolutionManager resolution(p);
    Stage stage(p);
    stage.screens()->pushScreen([] { return new Screen("ContextClueView"); });
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    QWidget *host = stage.screens()->activeScreen();
    const QVariantList month { QVariantMap { { "DateHeading", "June 2025" } },
        QVariantList { row("Note", utc("2025-06-15T09:00:00Z"), "n1"),
            event(QString("Beach volleyball with the neighbours ").repeated(8)) } };
    auto *group = new TagScrollRenderer(host);
    group->setData(month);
    group->resize(stage.width(), group->sizeHint().height());
    group->show();
    QTest::qWait(20);
    ASSERT_EQ(group->cards().size(), 2);
    // The event's card is the tallest: the month's height is its own.
    ASSERT_GT(group->cards().at(1)->height(), group->cards().at(0)->height());
    // The measurement is made without the group built above, from the rows, the host and the
    // width, and must give the height that the laid-out group asks for. The month is wrapped in a
    // QVariant so that the outer list holds one month; without that, the list would be a plain
    // copy of the month's two elements.
    EXPECT_EQ(
        TagScrollRenderer::groupHeights(QVariantList { QVariant(month) }, host, stage.width()),
        QList<int> { group->sizeHint().height() });
}

// A month whose cards run past its row marks the strip's cut end, and one
// whose cards fit marks none, upright and turned.
TEST_F(TagScrollRendererView, AStripThatRunsPastItsRowMarksItsCutEnd)
{
    const DeviceProfile p = DeviceProfile::byName("phone-low");
    ResolutionManager resolution(p);
    for (const bool turned : { false, true })
        for (const int notes : { 1, 5 }) {
            // The trace names the number of notes and the turn, as the same checks run for four
            // combinations.
            SCOPED_TRACE(
                QString("%1 notes%2").arg(notes).arg(turned ? ", turned" : "").toStdString());
            Stage stage(p);
            if (turned)
                stage.resize(p.size.height(), p.size.width());
            stage.screens()->pushScreen([] { return new Screen("SearchView"); });
            stage.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
            QVariantList rows;
            for (int i = 0; i < notes; ++i)
                rows << row("Note", utc("2025-06-15T09:00:00Z"), QString("n%1").arg(i));
            auto *group = new TagScrollRenderer(stage.screens()->activeScreen());
            // The marks are asked for before the cards exist, so they have to follow the strip's
            // range as it changes with the data and the size.
            group->markCutEnds(Qt::white);
            group->setData(QVariantList { QVariantMap { { "DateHeading", "June 2025" } }, rows });
            group->resize(stage.width(), group->sizeHint().height());
            group->show();
            QTest::qWait(20);
            // The strip is found by its object name, which the renderer must keep for this test to
            // work.
            auto *strip = group->findChild<QAbstractScrollArea *>("strip");
            ASSERT_NE(strip, nullptr);
            // One note fits even in the upright window and must leave the end unmarked. Five run
            // past the row even when the window is turned to its wide side.
            expectEndMarks(strip, notes > 1);
        }
}

} // namespace
