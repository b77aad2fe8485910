/*
 * Checks what a tap on a tag chip does in each setting where chips appear. The top popup, the
 * search tab flag, the open panel flag and the host's name together select a Behaviour, which
 * decides how the records change and whether the host, the model or a query is told. Two table
 * tests call behaviourFor() and applyTap() directly; the others put a chip list in a Host, tap
 * chips by name and read the effects. The model and the queries are shared by the whole process,
 * so the fixture resets them on both sides of each test, and tests set popup and flags before they
 * tap.
 */
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"

#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "ui/Screen.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Behaviour = ClueTagListRenderer::Behaviour;

QVariantMap tag(const QString &name, const QString &id, bool status = false)
{
    return { { "TagName", name }, { "UTagID", id }, { "Status", status } };
}

// The ids follow from the names, so "a" gets "id-a" and the expected query strings can be written
// by hand.
QVariantList tags(const QStringList &names)
{
    QVariantList rows;
    for (const QString &n : names)
        rows << tag(n, "id-" + n);
    return rows;
}

// Turns the selection into one mark per record, "x" for selected and "-" for not, so a whole list
// can be compared in one step.
QStringList statuses(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &r : rows)
        out << (r.toMap()["Status"].toBool() ? "x" : "-");
    return out;
}

// A host screen of a given name holding a chip list, recording what the
// chips tell it.
class Host : public Screen, public TagChipHost
{
public:
    // The list gets the host as its parent and is therefore deleted with it; the layout is owned
    // by the host in the same way.
    explicit Host(const QString &name)
        : Screen(name)
        , list(new TagChipList(this))
    {
        (new QVBoxLayout(this))->addWidget(list);
    }
    void setTagsName(const QString &n) override { tagsName = n; }
    // Joins both arguments so that one comparison covers them, as in "id-MAY/MAY".
    void setSelectedTag(const QString &id, const QString &name) override
    {
        selected = id + "/" + name;
    }
    QString filterText() const override { return filter; }
    void setClueSearchText(const QString &t) override { searchText = t; }

    TagChipList *list;
    // The starting texts differ from what the chips write, so a call that passes an empty string
    // can be told from no call at all.
    QString tagsName = "unset";
    QString selected;
    QString filter = "Events";
    QString searchText = "typed by the user";
};

class ClueTagListRendererTest : public testing::Test
{
protected:
    // Starts from no popup, a closed panel and the search tab selected. A test then changes only
    // what its setting needs.
    void SetUp() override
    {
        model.clearPopups();
        model.strRecommendationTag.clear();
        model.isCluePopOpen = false;
        model.boolSearchSelected = true;
        // This is a reference to the shared set of queries, so the chips call the lambdas assigned
        // here. Each one writes its name and arguments to calls, for example
        // "word:meeting:Events".
        auto &q = ClueTagListRenderer::queries();
        q.search = [this](const QString &t) { calls << "search:" + t; };
        q.relatedItems
            = [this](const QString &id, const QString &f) { calls << "related:" + id + ":" + f; };
        q.wordItems
            = [this](const QString &w, const QString &f) { calls << "word:" + w + ":" + f; };
    }
    void TearDown() override
    {
        ClueTagListRenderer::resetQueries();
        // The model holds a plain pointer to the popup, so its list is emptied before the widget
        // is deleted.
        model.clearPopups();
        topPopup.reset();
        model.strRecommendationTag.clear();
        model.isCluePopOpen = false;
        model.boolSearchSelected = true;
    }

    // The popup is identified by its object name. The fixture keeps ownership and the model only
    // gets the pointer.
    void popupOnTop(const QString &name)
    {
        topPopup = std::make_unique<QWidget>();
        topPopup->setObjectName(name);
        model.pushPopup(topPopup.get());
    }

    std::unique_ptr<Host> host(const QString &screenName, const QStringList &names)
    {
        auto h = std::make_unique<Host>(screenName);
        h->list->setRows(tags(names));
        return h;
    }

    // Looks the chip up again for every tap, so no chip pointer is kept from one tap to the next.
    // A name that is not in the list fails the test instead of passing silently.
    void tapByName(Host &h, const QString &name)
    {
        for (ClueTagListRenderer *chip : h.list->chips())
            if (chip->tagName() == name) {
                chip->tap();
                return;
            }
        FAIL() << "no chip " << name.toStdString();
    }

    AppModel &model = AppModel::getInstance();
    ScriptedNativeBridge bridge;
    std::unique_ptr<QWidget> topPopup;
    QStringList calls;
};

TEST_F(ClueTagListRendererTest, BehaviourFollowsTheTopPopupAndTheHost)
{
    struct Case
    {
        const char *top;
        bool searchTab;
        bool panelOpen;
        const char *host;
        Behaviour expected;
    };
    // The delete and listen popups win over the host and the panel, and the search tab flag then
    // splits the listen popup into its two behaviours. Another popup, such as AlertPopup, leaves
    // the choice to the host: the tag screen depends on the panel being open, the note editor does
    // not.
    const Case cases[] {
        { "DeleteTagsPopup", true, true, "CreateNoteView", Behaviour::DeletionChoice },
        { "ListenInSearchPopup", true, true, "ContextClueView", Behaviour::ListenInSearch },
        { "ListenInSearchPopup", false, false, "Homescreen", Behaviour::ListenInClueChoice },
        { "AlertPopup", true, true, "ContextClueView", Behaviour::PanelOverTagScreen },
        { "", true, false, "ContextClueView", Behaviour::TagScreenChoice },
        { "", true, true, "CreateNoteView", Behaviour::PanelOverNoteEditor },
        { "", true, false, "CreateNoteView", Behaviour::PanelOverNoteEditor },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.top) + " " + c.host);
        EXPECT_EQ(
            ClueTagListRenderer::behaviourFor(c.top, c.searchTab, c.panelOpen, c.host), c.expected);
    }
}

TEST_F(ClueTagListRendererTest, TapsChangeTheRecordsByBehaviour)
{
    struct Case
    {
        const char *name;
        Behaviour behaviour;
        QStringList start; // "x" selected
        QList<int> taps;
        QStringList after;
        bool lastRefused;
    };
    const QStringList none { "-", "-", "-", "-", "-", "-" };
    // Five selected is the limit for the clue behaviours, so the free record at index 5 is the one
    // that can be refused.
    const QStringList five { "x", "x", "x", "x", "x", "-" };
    // The deletion case passes through six selected before index 0 is cleared, which shows it has
    // no limit. In the unselect case the tap on 0 frees a place, so the tap on 5 is accepted.
    const Case cases[] {
        { "deletion toggles without limit", Behaviour::DeletionChoice, five, { 5, 0 },
            { "-", "x", "x", "x", "x", "x" }, false },
        { "search selects one", Behaviour::ListenInSearch, five, { 2 },
            { "-", "-", "x", "-", "-", "-" }, false },
        { "search again keeps it alone", Behaviour::ListenInSearch, none, { 3, 3 },
            { "-", "-", "-", "x", "-", "-" }, false },
        { "tag screen selects one", Behaviour::TagScreenChoice, none, { 1, 4 },
            { "-", "-", "-", "-", "x", "-" }, false },
        { "clue choice refuses a sixth", Behaviour::ListenInClueChoice, five, { 5 }, five, true },
        { "clue choice unselects", Behaviour::PanelOverTagScreen, five, { 0, 5 },
            { "-", "x", "x", "x", "x", "x" }, false },
        { "panel over the editor refuses a sixth", Behaviour::PanelOverNoteEditor, five, { 5 },
            five, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList rows;
        for (int i = 0; i < 6; ++i) {
            const QString name(QChar(u'a' + i));
            rows << tag(name, "id-" + name, c.start[i] == "x");
        }
        ClueTagListRenderer::Tap last;
        // The taps work on the same rows one after another, and last keeps the result of the final
        // tap only.
        for (int t : c.taps)
            last = ClueTagListRenderer::applyTap(c.behaviour, rows, t);
        EXPECT_EQ(statuses(rows), c.after);
        EXPECT_EQ(last.refused, c.lastRefused);
    }
}

TEST_F(ClueTagListRendererTest, DeletionChoiceJoinsNamesInListOrder)
{
    popupOnTop("DeleteTagsPopup");
    auto h = host("ContextClueView", { "alpha", "beta", "gamma" });
    // Tapped in the order beta, alpha, gamma, yet the joined names must follow the list.
    for (const char *n : { "beta", "alpha", "gamma" })
        tapByName(*h, n);
    EXPECT_EQ(h->tagsName, "alpha;beta;gamma");
    EXPECT_EQ(h->list->chips().at(1)->isSelected(), true);
    // Clearing every chip must still tell the host, which then holds an empty string instead of
    // "unset".
    for (const char *n : { "gamma", "beta", "alpha" })
        tapByName(*h, n);
    EXPECT_EQ(h->tagsName, "");
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ClueTagListRendererTest, ListenInClueTabStopsAtFive)
{
    popupOnTop("ListenInSearchPopup");
    // With the search tab off, the same popup offers a choice of clues instead of a single search.
    model.boolSearchSelected = false;
    auto h = host("Homescreen", { "a", "b", "c", "d", "e", "f" });
    for (const char *n : { "a", "b", "c", "d", "e", "f" })
        tapByName(*h, n);
    // The sixth tap leaves both the text and the chip as they were and shows exactly one toast.
    EXPECT_EQ(model.strRecommendationTag, "a + b + c + d + e");
    EXPECT_FALSE(h->list->chips().at(5)->isSelected());
    EXPECT_EQ(bridge.toasts(), QStringList { "Maximum 5 Tags can be selected" });
}

TEST_F(ClueTagListRendererTest, ListenInSearchTabSearchesTheTappedWordEveryTime)
{
    popupOnTop("ListenInSearchPopup");
    auto h = host("Homescreen", { "walk", "park" });
    tapByName(*h, "park");
    // A second tap on the selected chip searches again and does not unselect it.
    tapByName(*h, "park");
    EXPECT_EQ(calls, (QStringList { "search:park", "search:park" }));
    EXPECT_EQ(statuses(h->list->rows()), (QStringList { "-", "x" }));
}

TEST_F(ClueTagListRendererTest, PanelOverTheTagScreenResetsTheTextBoxButTheEditorKeepsIt)
{
    // No popup is on top here, so the open panel and the host's name decide the behaviour.
    model.isCluePopOpen = true;
    for (const char *screen : { "ContextClueView", "CreateNoteView" }) {
        SCOPED_TRACE(screen);
        const bool editor = QString(screen) == "CreateNoteView";
        auto h = host(screen, { "a", "b", "c", "d", "e", "f" });
        for (const char *n : { "a", "b", "c", "d", "e" })
            tapByName(*h, n);
        // The same five names reach the model joined by commas and the host joined by " + ".
        EXPECT_EQ(model.strRecommendationTag, "a,b,c,d,e");
        EXPECT_EQ(h->searchText, "a + b + c + d + e");
        // Both texts are overwritten so that any write by the refused sixth tap shows. The tag
        // screen writes the five names again, while the editor leaves both texts alone.
        h->searchText = "typed";
        model.strRecommendationTag = "kept";
        tapByName(*h, "f");
        EXPECT_EQ(h->searchText, editor ? "typed" : "a + b + c + d + e");
        EXPECT_EQ(model.strRecommendationTag, editor ? "kept" : "a,b,c,d,e");
    }
}

TEST_F(ClueTagListRendererTest, TagScreenChipAsksForItemsWithTheShownFilter)
{
    auto h = host("ContextClueView", { "Monday", "meeting", "MAY" });
    tapByName(*h, "Monday");
    tapByName(*h, "meeting");
    // The filter is changed between taps to show that it is read at the moment of the tap, not
    // when the chips are made.
    h->filter = "Todo Lists";
    tapByName(*h, "MAY");
    // Calendar words are looked up by tag id and other words by their text, so "Monday" and "MAY"
    // give a related query and "meeting" a word query.
    EXPECT_EQ(calls,
        (QStringList {
            "related:id-Monday:Events", "word:meeting:Events", "related:id-MAY:Todo Lists" }));
    EXPECT_EQ(h->selected, "id-MAY/MAY");
    EXPECT_EQ(statuses(h->list->rows()), (QStringList { "-", "-", "x" }));
    // Tapping never moves a chip.
    EXPECT_EQ(h->list->chips().at(0)->nameLabel()->text(), "Monday");
}

TEST(ClueTagListRendererWords, CalendarWordsAreTheMonthsAndWeekdays)
{
    // Letter case does not matter, but the whole name must match: "jan", "mayday" and " monday"
    // with its leading space are all refused.
    for (const char *w : { "january", "DECEMBER", "May", "sunday", "Saturday" })
        EXPECT_TRUE(ClueTagListRenderer::isCalendarWord(w)) << w;
    for (const char *w : { "jan", "mayday", "weekend", " monday", "" })
        EXPECT_FALSE(ClueTagListRenderer::isCalendarWord(w)) << w;
}

} // namespace
