/*
 * Drives the two radio rows of the choice lists, one for notebooks and one for notes, through real
 * mouse clicks. A tap has to agree in three places: the id kept in AppModel, the mark drawn on the
 * row, and the Status value in the record behind it. Notebook rows take their first choice from
 * the records, whereas note rows start with none. The remaining tests measure the rows: heights
 * and mark style by density class, the date line, and the layout under a wrapped title. AppModel
 * is shared by the tests, so the fixture puts its fields back afterwards.
 */
#include "clock/Clock.h"
#include "com/components/renderers/NoteListRenderer.h"
#include "com/components/renderers/NotebookOptiontRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"
#include "native/ScriptedNativeBridge.h"
#include "support/TempAppDir.h"
#include "ui/ListRenderer.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the taps that reach the list past its rows.
class ReleaseCounter : public QObject
{
public:
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        // False lets the event go on to the viewport, so counting does not change how the list
        // behaves.
        return false;
    }
};

ItemRow notebook(const QString &id, const QString &title, bool status = false)
{
    return ItemRow(
        QVariantMap { { "UBookID", id }, { "NotebookTitle", title }, { "Status", status } });
}

ItemRow note(const QString &id, const QString &title, const QDateTime &modified = {})
{
    return ItemRow(QVariantMap {
        { "UNoteID", id }, { "NoteTitle", title }, { "LastModifiedDateTime", modified } });
}

// A choice list as the choice pop-up shows it: shared records in a list of
// rows of one kind.
class ChoiceRowsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The model outlives the fixture, and an id left here would look like a choice to the next
        // test.
        model.strUBookID.clear();
        model.strNoteID.clear();
        model.deviceRes = savedRes;
        // The provider set by the date test captures the fixture, so it has to go before the
        // fixture does.
        DateUtils::setDensityClassProvider(nullptr);
    }

    template <typename Row> void showList(const QList<ItemRow> &rows, int extent)
    {
        QVariantList items;
        for (const ItemRow &r : rows)
            items << r.toVariant();
        // The list is handed the address of this member, not of the local copy, so the records
        // stay reachable after this method returns and the tests can read Status back from them.
        records = items;
        list = std::make_unique<ListRenderer>();
        list->resize(480, 800);
        list->setItemExtent(extent);
        list->setItemRenderer([](QWidget *parent) { return new Row(parent); });
        list->setList(&records);
        // Qt passes a mouse event that a row ignores on to its parent, so a release that gets
        // through the rows is counted here.
        list->viewport()->installEventFilter(&counter);
        list->show();
        // Ends this helper alone when it fails; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    RadioChoiceRow *row(int i) const { return qobject_cast<RadioChoiceRow *>(list->rendererAt(i)); }
    // Gives the indexes of the marked rows as text, such as { "2" }, so that two marks at once or
    // none fail a comparison as plainly as a wrong one.
    QStringList checkedRows() const
    {
        QStringList out;
        for (int i = 0; i < records.size(); ++i)
            if (row(i)->mark()->isChecked())
                out << QString::number(i);
        return out;
    }
    // Reads the records rather than the widgets, and so catches a mark that moved without its
    // Status.
    QStringList statusRows() const
    {
        QStringList out;
        for (int i = 0; i < records.size(); ++i)
            if (ItemRow::of(records.at(i)).value("Status").toBool())
                out << QString::number(i);
        return out;
    }
    // A tap on the row's text, or on its mark.
    void tap(int i, bool onMark = false) const
    {
        // The click goes to the row itself in both cases and just its position differs, so the row
        // has to take a tap at its mark as its own.
        RadioChoiceRow *r = row(i);
        const QPoint at = onMark ? r->mark()->geometry().center() : QPoint(30, r->height() / 2);
        QTest::mouseClick(r, Qt::LeftButton, {}, at);
    }

    TempAppDir home;
    ScriptedNativeBridge bridge;
    AppModel &model = AppModel::getInstance();
    // Stands after the model reference because members are initialised in the order of declaration
    // and this one reads through it.
    const QString savedRes = model.deviceRes;
    ObservableList<QVariant> records;
    // Declared after the records it points to, and therefore destroyed before them.
    std::unique_ptr<ListRenderer> list;
    ReleaseCounter counter;
};

TEST_F(ChoiceRowsTest, NotebookRowsShowTheNoteHoldersChoiceAndMoveItByTaps)
{
    const QString Shared = "\nNote cannot be moved to Shared Notebook...\n";
    struct Tap
    {
        int row;
        bool onMark;
    };
    struct Case
    {
        const char *what;
        int marked; // the row whose record comes with Status; -1: none
        QList<Tap> taps;
        QString choice;
        QStringList checked;
        QStringList status;
        int toasts;
    };
    // Rows 0, 1 and 2 hold the ids 1, 2 and NB-W. With row 2 marked, a tap on row 0 gives the
    // choice 1 and moves mark and Status to row 0; three taps on row 1 leave NB-W in place and
    // bring three toasts.
    const Case cases[] = {
        { "opened: the holder is the choice", 2, {}, "NB-W", { "2" }, { "2" }, 0 },
        { "opened on the shared notebook", 1, {}, "2", { "1" }, { "1" }, 0 },
        { "nothing marked", -1, {}, "", {}, {}, 0 },
        { "a tap moves the choice", 2, { { 0, false } }, "1", { "0" }, { "0" }, 0 },
        { "a tap on the mark counts alike", 2, { { 0, true } }, "1", { "0" }, { "0" }, 0 },
        { "the last tap wins", -1, { { 0, false }, { 2, true } }, "NB-W", { "2" }, { "2" }, 0 },
        { "the shared notebook refuses every tap", 2, { { 1, false }, { 1, true }, { 1, false } },
            "NB-W", { "2" }, { "2" }, 3 },
        { "the shared holder stays the choice on a refused tap", 1, { { 1, false } }, "2", { "1" },
            { "1" }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the list is built, so the id checked below comes from the marked record
        // or from a tap and not from the case before.
        model.strUBookID.clear();
        bridge.clearCalls();
        showList<NotebookOptiontRenderer>({ notebook("1", "TOVRA Notebook", c.marked == 0),
                                              notebook("2", "Shared Notebook", c.marked == 1),
                                              notebook("NB-W", "Work", c.marked == 2) },
            NotebookOptiontRenderer::rowHeight());
        EXPECT_EQ(qobject_cast<NotebookOptiontRenderer *>(row(2))->titleLabel()->text(), "Work");
        EXPECT_FALSE(row(1)->mark()->isEnabled()) << "the shared notebook's mark";
        EXPECT_TRUE(row(0)->mark()->isEnabled());
        for (const Tap &t : c.taps)
            tap(t.row, t.onMark);
        EXPECT_EQ(model.strUBookID, c.choice);
        EXPECT_EQ(checkedRows(), c.checked);
        EXPECT_EQ(statusRows(), c.status);
        // Builds the text repeated as often as the case says; a count of 0 gives an empty list.
        EXPECT_EQ(bridge.toasts(), QStringList(c.toasts, Shared));
        EXPECT_EQ(counter.releases, 0) << "taps stop at the row";
    }
}

TEST_F(ChoiceRowsTest, RowHeightsFollowTheDensityClass)
{
    struct Case
    {
        const char *density;
        int notebookRow;
        bool bigMark;
    };
    const Case cases[] = {
        { "HIGH", 90, false },
        { "LOW", 90, false },
        { "VERY_VERY_HIGH", 110, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        // Set before the rows are built, so the style checked is the one a new row takes on.
        model.deviceRes = c.density;
        EXPECT_EQ(NotebookOptiontRenderer::rowHeight(), c.notebookRow);
        NotebookOptiontRenderer nb;
        EXPECT_EQ(nb.mark()->property("styleName").toString() == "BIG", c.bigMark);
        NoteListRenderer n;
        n.setData(note("N1", "Short").toVariant());
        EXPECT_GE(n.heightForWidth(480), 100) << "at least 100 for one line";
    }
}

TEST_F(ChoiceRowsTest, NoteRowsStartUnmarkedAndRecordTheNoteTappedLast)
{
    QList<ItemRow> notes { note("N1", "Groceries"), note("N2", "Trip"), note("N3", "Ideas") };
    // A record that arrives with Status set still starts unmarked.
    notes[1].setValue("Status", true);
    // Record 1 still carries Status here, but after the first tap the records must show row 0
    // alone, so the old value has to be cleared by then.
    showList<NoteListRenderer>(notes, NoteListRenderer::MIN_HEIGHT);
    EXPECT_TRUE(checkedRows().isEmpty());
    EXPECT_EQ(model.strNoteID, "");

    struct Step
    {
        int row;
        bool onMark;
        QString choice;
        QStringList checked;
    };
    const Step steps[] = {
        { 0, false, "N1", { "0" } },
        { 2, true, "N3", { "2" } },
        { 2, true, "N3", { "2" } }, // a second tap on the mark keeps it
        { 1, false, "N2", { "1" } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.row);
        tap(s.row, s.onMark);
        EXPECT_EQ(model.strNoteID, s.choice);
        EXPECT_EQ(checkedRows(), s.checked);
        // Marks and records move together: after the taps on rows 0 and 2, record 0 has lost its
        // Status and record 2 holds it.
        EXPECT_EQ(statusRows(), s.checked);
    }
    EXPECT_EQ(counter.releases, 0) << "taps stop at the row";

    // Drawn again (the list redraws a replaced record): the choice shows.
    const QVariant same = records.at(1);
    records.replace(1, same);
    EXPECT_EQ(checkedRows(), QStringList { "1" });
}

TEST_F(ChoiceRowsTest, NoteRowsShowTheLastChangeUnderAWrappedTitle)
{
    // The clock stands in June but the note dates from March, when Berlin is one hour ahead of
    // UTC, so 14:07 must read 3:07 pm. Using the summer offset of the current day would give 4:07.
    const ScopedClock clock(QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC), "Europe/Berlin");
    const QDateTime modified(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
    struct Case
    {
        const char *density;
        QString date;
    };
    // As the app wires it: dates read the density class of the shared state.
    DateUtils::setDensityClassProvider([this] { return model.deviceRes; });
    const Case cases[] = {
        { "HIGH", "Thu Mar 5 2026 3:07 pm" },
        { "MEDIUM", "Mar 5 2026 3:07 pm" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        model.deviceRes = c.density;
        NoteListRenderer r;
        r.setData(note("N1", "Groceries", modified).toVariant());
        EXPECT_EQ(r.titleText(), "Groceries");
        EXPECT_EQ(r.dateText(), c.date);
    }

    model.deviceRes = "HIGH";
    const QString longTitle = "Things to pack for the long summer trip to the lakes, and "
                              "Supercalifragilisticexpialidociousandthensomemoreletters";
    NoteListRenderer shortRow;
    NoteListRenderer longRow;
    shortRow.setData(note("N1", "Groceries", modified).toVariant());
    longRow.setData(note("N2", longTitle, modified).toVariant());
    // The height is asked for the same width that is then set, since a title wraps differently at
    // another width.
    for (NoteListRenderer *r : { &shortRow, &longRow }) {
        r->resize(360, r->heightForWidth(360));
        r->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&longRow));

    EXPECT_EQ(shortRow.height(), 100);
    EXPECT_GT(longRow.height(), 100) << "a long title makes the row taller";
    const QRect title = longRow.titleRect();
    const QRect date = longRow.dateRect();
    // At least three lines at a width of 360; a long word that was cut off instead of broken would
    // leave fewer.
    EXPECT_GE(title.height(), 3 * shortRow.titleRect().height())
        << "wrapped, the long word included";
    EXPECT_GT(date.top(), title.bottom()) << "the date line stays under the title";
    // The title's top is the margin and counts twice, once above the title and once below the
    // date.
    EXPECT_EQ(longRow.height(), title.top() + title.height() + date.height() + title.top())
        << "as tall as its texts and margins";
    EXPECT_LT(title.right(), longRow.mark()->geometry().left()) << "clear of the mark";
    // QRect rounds its centre to whole pixels, hence the tolerance of one.
    EXPECT_NEAR(longRow.mark()->geometry().center().y(), longRow.height() / 2, 1);
}

} // namespace
