/*
 * Puts the home screen's cards on a Stage, on top of MainDbFixture, and checks their rows, looks,
 * widths and where a tap leads. SetUp() pushes a Homescreen with a column layout, place() makes a
 * card by name and adds it there, and card() does so for RecentItemsRenderer with rows from the
 * row builders. A tap pushes another screen, whose name and data the tests then read from the
 * stack. The clock is fixed, while the density in AppModel is shared state: it is set before a
 * card is built, and TearDown() puts the old value back.
 */
#include "com/components/renderers/home/RecentItemsRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NotesListRenderer.h"
#include "com/components/renderers/home/HomeImageRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/icon/IconModel.h"
#include "skins/SkinStyle.h"
#include "support/MainDbFixture.h"
#include "support/WholeText.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Noon in Berlin, which is two hours ahead of UTC in June.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.000Z", Qt::ISODate);

class RecentItemsRendererTest : public MainDbFixture
{
protected:
    // Built with the fixture, so the time is already fixed when SetUp() runs.
    ScopedClock clock { kNow, "Europe/Berlin" };
    AppModel &model = AppModel::getInstance();
    // Read through model, so it must be declared after it. It is taken at construction, before
    // SetUp() sets "HIGH".
    const QString savedRes = model.deviceRes;
    std::unique_ptr<Stage> stage;
    QWidget *column = nullptr;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.deviceRes = "HIGH";
        model.isScreenLoading = false;
        // Has to come before place(), which asks UiRegistry for a card by its name.
        RecentItemsRenderer::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        stage->screens()->pushScreen([] {
            auto *home = new Screen("Homescreen");
            auto *layout = new QVBoxLayout(home);
            // The cards set their own widths from the stage; never the other way.
            layout->setSizeConstraint(QLayout::SetNoConstraint);
            layout->setContentsMargins(0, 0, 0, 0);
            return home;
        });
        stage->show();
        // Lets the show and resize events run, so that the first card is placed on a stage that
        // has its size.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The stage goes first and takes its screens and cards with it; the base fixture is torn
        // down last, when no widget of this test is left to use it.
        stage.reset();
        settle();
        model.deviceRes = savedRes;
        MainDbFixture::TearDown();
    }

    // Whichever screen is on top, so after a tap on Show All it is the pushed one until
    // popScreen() runs.
    Screen *home() const { return stage->screens()->activeScreen(); }

    // A card made by name, as the home screen makes it, placed in its column.
    template <typename Card> Card *place(const QString &name, const QVariantMap &record)
    {
        QWidget *widget = UiRegistry::createWidget(name, record);
        // Null when the name gives a widget of another class. The EXPECT records that but does not
        // stop, so callers that go on to use the card check it first.
        auto *card = qobject_cast<Card *>(widget);
        EXPECT_NE(card, nullptr) << name.toStdString();
        // The cast relies on the QVBoxLayout that SetUp() gave the screen. With an alignment set,
        // the layout leaves the card at its own width instead of stretching it across the column.
        // Adding it also makes the screen its parent, which then owns it unless the test deletes
        // it sooner.
        static_cast<QVBoxLayout *>(home()->layout())->addWidget(widget, 0, Qt::AlignHCenter);
        widget->show();
        QCoreApplication::processEvents();
        return card;
    }

    // Wraps the rows in the record the card reads: Type picks the section, arrRecentItems holds
    // its items.
    RecentItemsRenderer *card(const QString &type, const QVariantList &rows)
    {
        return place<RecentItemsRenderer>(
            "RecentItemsRenderer", { { "Type", type }, { "arrRecentItems", rows } });
    }

    static QVariantMap noteRow(const QString &id, const QString &title)
    {
        // Dates are built in Clock::zone(), the zone of the fixed clock, so the times shown don't
        // depend on the machine that runs the tests.
        return { { "UNoteID", id }, { "NoteTitle", title }, { "ColorCode", 0xF5A623 },
            { "LastModifiedDateTime", QDateTime(QDate(2025, 6, 9), QTime(9, 5), Clock::zone()) },
            { "CreatedDateTime", QDateTime(QDate(2025, 1, 2), QTime(8, 0), Clock::zone()) },
            { "NotebookID", "NB1" }, { "NotebookName", "Home" } };
    }

    // Starts three days after the fixed now.
    static QVariantMap reminderRow(const QString &title)
    {
        return { { "UEventReminderID", "R1" }, { "UNoteID", "N1" }, { "EventReminderTitle", title },
            { "EventReminderType", "REMINDER" },
            { "StartDate", QDateTime(QDate(2025, 6, 12), QTime(9, 0), Clock::zone()) } };
    }

    static QVariantMap todoRow(int items)
    {
        QVariantList list;
        for (int i = 1; i <= items; ++i)
            list << QVariantMap { { "UTodoItemID", QString("I%1").arg(i) }, { "UTodoID", "L1" },
                { "ItemTitle", QString("Item %1").arg(i) }, { "TodoItemTypeID", 11 },
                { "ItemType", "Grocery" }, { "Status", 0 } };
        return { { "UTodoID", "L1" }, { "UNoteID", "N1" }, { "TodoTitle", "Weekly shop" },
            { "StartDate", QDateTime(QDate(2100, 3, 5), QTime(0, 0), Clock::zone()) },
            { "isSynced", 0 }, { "TodoItems", list } };
    }

    static QVariantMap clueRow()
    {
        return { { "AttachmentType", "RECOMMENDATION" }, { "RecommendationType", "Web" },
            { "URecommendationID", "C1" }, { "UNoteID", "N1" }, { "Title", "Lakes" },
            { "Url", "https://lakes.example.org" } };
    }

    // The pixel as the widget paints it now. The point counts image pixels, which match the
    // widget's own at a device pixel ratio of 1.
    static QRgb pixelIn(QWidget *w, QPoint at) { return w->grab().toImage().pixel(at); }
};

TEST_F(RecentItemsRendererTest, EachSectionHasItsTitleRendererAndShowAllTarget)
{
    // What one section type must show and where its button must lead.
    struct Case
    {
        const char *type;
        QVariantMap row;
        const char *title;
        const char *renderer;
        const char *target;
        const char *mode; // empty: pushed without data
    };
    const QList<Case> cases {
        { "NOTE", noteRow("N1", "Groceries"), "Recent Notes", "NotesListRenderer", "ShowAllView",
            "SHOW_ALL_NOTE" },
        { "EVENT_REMINDER", reminderRow("Dentist"), "Events / Reminders",
            "EventReminderItemRenderer", "ShowAllView", "SHOW_ALL_REMINDER" },
        { "TODO_LIST", todoRow(2), "To-do Lists", "ToDoListRenderer", "ShowAllView",
            "SHOW_ALL_TODO" },
        { "RECOMMENDATIONS", clueRow(), "Clues", "MultimediaItemRenderer", "ShowAllView",
            "SHOW_RECOMMENDATION" },
        { "CURRENT_LOCATION_ITEMS", reminderRow("Buy stamps"), "Nearby Location Items",
            "EventReminderItemRenderer", "LocationsView", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The same row goes in twice, and two item renderers must come out: equal rows are not
        // merged.
        RecentItemsRenderer *section = card(c.type, { c.row, c.row });
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->titleText(), c.title);
        EXPECT_EQ(section->showAllButton()->text(), "Show All");
        ASSERT_EQ(section->itemRenderers().size(), 2);
        // inherits() goes by class name and accepts subclasses too; on failure the real class name
        // is printed.
        for (ListItemRenderer *item : section->itemRenderers())
            EXPECT_TRUE(item->inherits(c.renderer)) << item->metaObject()->className();

        QTest::mouseClick(section->showAllButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        Screen *pushed = stage->screens()->activeScreen();
        ASSERT_NE(pushed, nullptr);
        EXPECT_EQ(pushed->objectName(), c.target);
        EXPECT_EQ(stage->screens()->activeScreenName(), c.target);
        if (QString(c.mode).isEmpty()) {
            // A screen pushed without data holds an invalid QVariant, not an empty option.
            EXPECT_FALSE(pushed->data().isValid());
        } else {
            // Checked first because value() returns a default object when the type is wrong, and
            // its empty fields would satisfy the three isEmpty() checks.
            ASSERT_TRUE(pushed->data().canConvert<OptionDataClass>());
            const auto option = pushed->data().value<OptionDataClass>();
            EXPECT_EQ(option.Mode, c.mode);
            EXPECT_TRUE(option.Action.isEmpty());
            EXPECT_TRUE(option.Type.isEmpty());
            EXPECT_TRUE(option.resultArr.isEmpty());
        }
        // The home screen stays beneath, and back is not held while it loads.
        EXPECT_FALSE(model.isScreenLoading);
        // Back to the home screen, since card() places the next section on the screen that is on
        // top.
        stage->screens()->popScreen();
        QCoreApplication::processEvents();
        ASSERT_EQ(stage->screens()->activeScreenName(), "Homescreen");
        // Deleting the section also takes it out of the column, so the next type starts with an
        // empty one.
        delete section;
    }
}

TEST_F(RecentItemsRendererTest, RecordsThatAreNoSectionLeaveTheCardEmpty)
{
    // A type that belongs to another card, an unknown type that does have rows, no data, and a
    // value that is no map. toMap() gives an empty map for the last two, so their trace text is
    // blank.
    for (const QVariant &data : QVariantList { QVariantMap { { "Type", "IMAGE" } },
             QVariantMap { { "Type", "CONTACTS" }, { "arrRecentItems", QVariantList { 1 } } },
             QVariant(), QVariant(42) }) {
        SCOPED_TRACE(data.toMap().value("Type").toString().toStdString());
        // Made directly, because card() could pass on neither an invalid value nor a plain number.
        auto *section = new RecentItemsRenderer(home());
        section->setData(data);
        EXPECT_TRUE(section->titleText().isEmpty());
        EXPECT_TRUE(section->itemRenderers().isEmpty());
        // Called without the button, to prove that a card without a section has nowhere to go.
        section->showAll();
        EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
        delete section;
    }
}

TEST_F(RecentItemsRendererTest, ItemsShareTheAnswersRowsInTheirOrder)
{
    const ItemRow first(noteRow("N1", "First"));
    const ItemRow second(noteRow("N2", "Second"));
    // Two rows go in as ItemRow variants and one as a plain map, and the card takes both forms.
    // sameRecord() checks that the first two items hold the very records handed in, not
    // lookalikes.
    RecentItemsRenderer *section
        = card("NOTE", { first.toVariant(), second.toVariant(), noteRow("N3", "Third") });
    ASSERT_EQ(section->itemRenderers().size(), 3);
    auto *a = qobject_cast<NotesListRenderer *>(section->itemRenderers().at(0));
    auto *b = qobject_cast<NotesListRenderer *>(section->itemRenderers().at(1));
    auto *c = qobject_cast<NotesListRenderer *>(section->itemRenderers().at(2));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->row().sameRecord(first));
    EXPECT_TRUE(b->row().sameRecord(second));
    EXPECT_EQ(c->titleText(), "Third");
    // One column, top to bottom, no scrolling.
    EXPECT_LT(a->geometry().bottom(), b->geometry().top());
    EXPECT_LT(b->geometry().bottom(), c->geometry().top());
    EXPECT_GE(section->height(), c->geometry().bottom());
}

TEST_F(RecentItemsRendererTest, ToDoCardShowsTheFirstThreeItems)
{
    RecentItemsRenderer *section = card("TODO_LIST", { todoRow(5) });
    ASSERT_EQ(section->itemRenderers().size(), 1);
    auto *list = qobject_cast<ToDoListRenderer *>(section->itemRenderers().first());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHomeForm());
    ASSERT_EQ(list->itemRows().size(), 3);
    // The date line is given 5, the length of the whole list, although three rows are shown.
    EXPECT_EQ(list->dateLabel()->text(),
        ToDoListRenderer::dateLine(todoRow(5).value("StartDate").toDateTime(), 5));
}

TEST_F(RecentItemsRendererTest, CardsFollowTheStageWidth)
{
    auto *banner = place<HomeImageRenderer>("HomeImageRenderer", { { "Type", "IMAGE" } });
    RecentItemsRenderer *section = card("EVENT_REMINDER", { reminderRow("Dentist") });
    ASSERT_TRUE(banner && section);
    EXPECT_FALSE(banner->picture().isNull());
    EXPECT_EQ(banner->picture(), IconModel::getInstance().getIcon("HomeBanner"));
    EXPECT_TRUE(banner->record().contains("Type"));

    for (const QSize size : { QSize(480, 800), QSize(800, 480), QSize(360, 640) }) {
        SCOPED_TRACE(size.width());
        stage->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(banner->width(), size.width());
        // Whole-number division rounds down: 480 gives 441, 800 gives 736 and 360 gives 331.
        EXPECT_EQ(section->width(), size.width() * 92 / 100);
        // The inner list is laid out again at the new width.
        ListItemRenderer *item = section->itemRenderers().first();
        EXPECT_LE(item->geometry().right(), section->width());
        // Guards against an item that kept a narrower width: on the 441 pixel card it must be
        // wider than 330.
        EXPECT_GT(item->width(), section->width() * 3 / 4);
    }

    // Taken off the screen, neither follows any more.
    banner->hide();
    section->hide();
    EXPECT_FALSE(banner->followsStage());
    EXPECT_FALSE(section->followsStage());
    stage->resize(600, 900);
    QCoreApplication::processEvents();
    // 360 is the width from the loop's last size; the stage is 600 wide by now.
    EXPECT_EQ(banner->width(), 360);
}

// The banner is a picture in its own right: things drawn in many colours
// on the ground, not a couple of bars standing in for text.
TEST_F(RecentItemsRendererTest, TheBannerIsAColourfulPicture)
{
    auto *banner = place<HomeImageRenderer>("HomeImageRenderer", { { "Type", "IMAGE" } });
    ASSERT_TRUE(banner);
    stage->resize(480, 800);
    QCoreApplication::processEvents();
    const QImage drawn = banner->grab().toImage();
    ASSERT_FALSE(drawn.isNull());
    // Saturated pixels by hue, in twelve sectors of the colour wheel.
    int sectors[12] = {};
    // Hue runs from 0 to 359, so dividing by 30 gives an index from 0 to 11: a blue at 210 counts
    // in sector 7. Grey has no hue and reports -1. The saturation and value limits leave out pale
    // and dark pixels, whose hue says little.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (const QColor c = drawn.pixelColor(x, y);
                c.hsvSaturation() > 100 && c.value() > 100 && c.hsvHue() >= 0)
                ++sectors[c.hsvHue() / 30];
    int hues = 0;
    // A sector counts once it holds more than a 400th of the pixels, so that stray edge pixels
    // don't pass for a colour. A picture of 480 by 200 would need more than 240 of them.
    for (const int n : sectors)
        hues += n > drawn.width() * drawn.height() / 400 ? 1 : 0;
    EXPECT_GE(hues, 4) << "hues seen in the banner";
}

// The card is white with a one-pixel grey edge all round, the grey of black
// at 40/255 over the white, standing in for a shadow.
TEST_F(RecentItemsRendererTest, TheCardHasAOnePixelGreyEdgeRoundItsWhite)
{
    RecentItemsRenderer *section = card("EVENT_REMINDER", { reminderRow("Dentist") });
    ASSERT_TRUE(section);
    const QImage drawn = section->grab().toImage();
    // Keeps the sampled points below inside the picture and apart from each other.
    ASSERT_GT(drawn.width(), 4);
    ASSERT_GT(drawn.height(), 4);
    const int w = drawn.width();
    const int h = drawn.height();
    // Black at 40/255 over white leaves 255 - 40 = 215 in each channel.
    const QRgb edge = qRgb(215, 215, 215);
    const QRgb white = qRgb(255, 255, 255);
    // Pairs of an edge pixel and its inner neighbour: left, right and top at their middles, and
    // the bottom at its left corner, where the neighbour lies diagonally.
    for (const auto &[outer, inner] : QList<std::pair<QPoint, QPoint>> {
             { { 0, h / 2 }, { 1, h / 2 } }, { { w - 1, h / 2 }, { w - 2, h / 2 } },
             { { w / 2, 0 }, { w / 2, 1 } }, { { 0, h - 1 }, { 1, h - 2 } } }) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(outer.x()).arg(outer.y()).toStdString());
        // The mask drops the alpha byte, so just red, green and blue are compared.
        EXPECT_EQ(drawn.pixel(outer) & 0xFFFFFF, edge & 0xFFFFFF);
        EXPECT_EQ(drawn.pixel(inner) & 0xFFFFFF, white & 0xFFFFFF);
    }
}

TEST_F(RecentItemsRendererTest, SeparatorIsThickerOnlyOnTheLargestDensity)
{
    for (const auto &[density, thickness] : QList<std::pair<QString, int>> {
             { "LOW", 1 }, { "HIGH", 1 }, { "VERY_HIGH", 1 }, { "VERY_VERY_HIGH", 2 } }) {
        model.deviceRes = density;
        // Lives on the stack with the screen as parent: it leaves the screen at the end of each
        // pass, before the screen could try to delete it. No data is set, as the separator is
        // there from construction.
        RecentItemsRenderer section(home());
        EXPECT_EQ(section.separator()->height(), thickness) << density.toStdString();
    }
}

TEST_F(RecentItemsRendererTest, ShowAllTurnsGreyOnlyWhileTheFingerIsOnIt)
{
    RecentItemsRenderer *section = card("NOTE", { noteRow("N1", "Groceries") });
    QPushButton *button = section->showAllButton();
    // Two pixels in from the left at half height, clear of the centred text, so it shows the
    // button's ground colour.
    const QPoint edge(2, button->height() / 2);
    // Going through QColor gives the constant a full alpha byte, which the grabbed pixel has too;
    // compared bare, the two could differ in alpha alone.
    const QRgb accent = QColor::fromRgb(RecentItemsRenderer::ACCENT_COLOR).rgb();
    const QRgb grey = QColor::fromRgb(RecentItemsRenderer::PRESSED_COLOR).rgb();

    EXPECT_EQ(pixelIn(button, edge), accent);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(pixelIn(button, edge), grey);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    QCoreApplication::processEvents();
    // The button's screen is now covered by the pushed one, but grab() paints a widget whether or
    // not it is on view.
    EXPECT_EQ(pixelIn(button, edge), accent);
    EXPECT_EQ(stage->screens()->activeScreenName(), "ShowAllView");
    stage->screens()->popScreen();
    QCoreApplication::processEvents();

    // Sliding off the button lifts the grey and the tap goes nowhere.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // A drag with the left button held, sent straight to the button with a point 40 pixels outside
    // it.
    QMouseEvent away(QEvent::MouseMove, QPointF(-40, -40), button->mapToGlobal(QPointF(-40, -40)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &away);
    EXPECT_EQ(pixelIn(button, edge), accent);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-40, -40));
    QCoreApplication::processEvents();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
}

// The longest time a note row shows (another year, a two-digit hour) reads
// whole beside its item icons at every density, upright and turned, and so
// does a title that may wrap. Where the icons and the time do not fit side
// by side, the icons take a line of their own, still on the row.
TEST_F(RecentItemsRendererTest, ANoteRowShowsItsWholeTime)
{
    // One phone size per density, upright; the inner loop turns it with transposed(), so { 480,
    // 800 } becomes { 800, 480 }.
    const QList<std::pair<const char *, QSize>> profiles { { "LOW", { 480, 800 } },
        { "MEDIUM", { 800, 1280 } }, { "HIGH", { 600, 1024 } }, { "VERY_HIGH", { 720, 1280 } },
        { "VERY_VERY_HIGH", { 1080, 1920 } } };
    QVariantMap note
        = noteRow("N1", "Groceries and a longer title that needs a second line to fit");
    note["LastModifiedDateTime"] = QDateTime(QDate(2024, 11, 25), QTime(22, 58), Clock::zone());
    // Two, four and six icons, from a group that may fit beside the time to one that is likely to
    // need its own line.
    const QList<QStringList> itemSets { { "AudioCount", "FileCount" },
        { "EventCount", "FileCount", "ReminderCount", "TodoCount" },
        { "EventCount", "AudioCount", "FileCount", "ReminderCount", "VideoCount", "TodoCount" } };
    for (const QStringList &items : itemSets) {
        QVariantMap withItems = note;
        // A count of 1 under each key brings up one icon, which is why the number of labels must
        // equal the number of keys.
        for (const QString &count : items)
            withItems[count] = 1;
        for (const auto &[density, size] : profiles) {
            for (const QSize stageSize : { size, size.transposed() }) {
                SCOPED_TRACE(std::string(density) + (stageSize == size ? " upright" : " turned")
                    + ", icons: " + std::to_string(items.size()));
                // Density and stage size are set before the card is built, so it is laid out for
                // this profile from the start.
                model.deviceRes = density;
                stage->resize(stageSize);
                QCoreApplication::processEvents();
                // The pointer deletes the card at the end of each pass, which takes it off the
                // screen before the next profile.
                std::unique_ptr<RecentItemsRenderer> section(card("NOTE", { withItems }));
                // value(0) gives null for an empty list, which the ASSERT then reports, where
                // first() would need an item.
                auto *row = qobject_cast<NotesListRenderer *>(section->itemRenderers().value(0));
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->timeLineText(), "Nov 25 2024, 10:58 pm");
                EXPECT_TRUE(readsWhole(row->timeLabel()));
                EXPECT_TRUE(readsWhole(row->titleLabel()));
                // Every icon shows, inside the row and clear of the time.
                const QWidget *icons = row->iconGroup();
                EXPECT_TRUE(icons->isVisible());
                EXPECT_EQ(icons->findChildren<QLabel *>().size(), items.size());
                // Both boxes are mapped into the row's coordinates, since the group and the label
                // need not share a parent and their own positions could not be compared.
                const QRect iconBox(icons->mapTo(row, QPoint()), icons->size());
                const QRect timeBox(
                    row->timeLabel()->mapTo(row, QPoint()), row->timeLabel()->size());
                EXPECT_TRUE(row->rect().contains(iconBox))
                    << iconBox.x() << ',' << iconBox.y() << ' ' << iconBox.width() << 'x'
                    << iconBox.height() << " in " << row->width() << 'x' << row->height();
                EXPECT_FALSE(iconBox.intersects(timeBox));
            }
        }
    }
}

TEST_F(RecentItemsRendererTest, NoteRowOnTheCardOpensTheNote)
{
    RecentItemsRenderer *section = card("NOTE", { noteRow("N7", "  Groceries  ") });
    auto *row = qobject_cast<NotesListRenderer *>(section->itemRenderers().first());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isHomeForm());
    // The home form of a row offers no selection, so its check box must stay out of sight.
    EXPECT_FALSE(row->checkBox()->isVisible());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QCoreApplication::processEvents();
    ASSERT_EQ(stage->screens()->activeScreenName(), "CreateNoteView");
    // If the pushed data were of another type, value() would return a default object, and the
    // comparisons with "OPEN_NOTE" and "N7" would catch it.
    const auto nav = stage->screens()->activeScreen()->data().value<NoteNavigationDataClass>();
    EXPECT_EQ(nav.Action, "OPEN_NOTE");
    EXPECT_EQ(nav.noteID, "N7");
}

} // namespace

// At LOW the button has to fill the minimum target in both directions, even where its painted face
// is shorter. The space above and below that face belongs to the button, so a tap there must work
// like one on the face.
TEST_F(RecentItemsRendererTest, ShowAllIsAFingersTargetAtLowAndItsMarginOpensTheList)
{
    model.deviceRes = "LOW";
    RecentItemsRenderer *section = card("NOTE", { noteRow("N1", "Groceries") });
    QPushButton *button = section->showAllButton();
    EXPECT_GE(button->width(), ReadableSize::LOW_TARGET_PX);
    EXPECT_GE(button->height(), ReadableSize::LOW_TARGET_PX);

    // A tap at the top edge, above the drawn face, is the button's.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(stage->screens()->activeScreenName(), "ShowAllView");

    // Every later card's button is as tall, with the same look.
    RecentItemsRenderer *next = card("EVENT_REMINDER", {});
    EXPECT_EQ(next->showAllButton()->height(), button->height());
    EXPECT_EQ(next->showAllButton()->size(), button->size());
    // Comparing the whole pictures covers face, text and margin at once; images of different sizes
    // would count as unequal.
    EXPECT_EQ(next->showAllButton()->grab().toImage(), button->grab().toImage());
}

// The card's button is painted by the card. It must look as the style sheet
// it stands for drew it over the app's skins, pressed or not, at every
// density: a button given that sheet, at the same size, is the reference.
TEST_F(RecentItemsRendererTest, ShowAllLooksAsItsStyleSheetDrewIt)
{
    // setStyle() does not take ownership, so the style is declared before the loop and outlives
    // the buttons that use it.
    SkinStyle skins;
    // As on the card, which shows through where the button paints nothing.
    const auto overCard = [](QWidget *button) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // DrawChildren without DrawWindowBackground keeps render() from filling in the widget's
        // background, so spots the button leaves unpainted stay white, as they would on the card.
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The measures of the style sheet at one density. A target of 0 means that no smallest height
    // applies.
    struct Look
    {
        const char *density;
        int padding; // across; half of it up and down
        int fontPx;
        int target; // the smallest height, grown by a clear margin
    };
    for (const Look &look : { Look { "LOW", 6, 13, ReadableSize::LOW_TARGET_PX },
             Look { "MEDIUM", 8, 14, 0 }, Look { "HIGH", 10, 17, 0 },
             Look { "VERY_HIGH", 12, 20, 0 }, Look { "VERY_VERY_HIGH", 16, 26, 0 } }) {
        SCOPED_TRACE(look.density);
        model.deviceRes = look.density;
        // Declared before the two buttons that have it as parent: they are destroyed first and
        // detach themselves, so the card never tries to delete objects on the stack.
        std::unique_ptr<RecentItemsRenderer> section(card("NOTE", { noteRow("N1", "Groceries") }));
        QPushButton *button = section->showAllButton();

        // At LOW this gives a padding of 3px up and down and 6px across, with 13px text.
        QString sheet = QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                       "padding: %2px %3px; font-size: %4px; }"
                                       "QPushButton:pressed { background: %5; }")
                            .arg(QColor::fromRgb(RecentItemsRenderer::ACCENT_COLOR).name())
                            .arg(look.padding / 2)
                            .arg(look.padding)
                            .arg(look.fontPx)
                            .arg(QColor::fromRgb(RecentItemsRenderer::PRESSED_COLOR).name());
        // Used for its height alone: what the sheet asks for before any margin is added.
        QPushButton measured(QStringLiteral("Show All"), section.get());
        measured.setStyle(&skins);
        measured.setStyleSheet(sheet);
        // The missing height becomes a clear margin, with the odd pixel below: a spare of 15 gives
        // 7 above and 8 below. With a target of 0 the spare is negative and the sheet stays as it
        // is.
        if (const int spare = look.target - measured.sizeHint().height(); spare > 0)
            sheet += QStringLiteral("QPushButton { margin: %1px 0px %2px 0px; }")
                         .arg(spare / 2)
                         .arg(spare - spare / 2);
        QPushButton reference(QStringLiteral("Show All"), section.get());
        // Keeps the reference from taking the keyboard focus when shown, which could add a focus
        // mark to its picture.
        reference.setFocusPolicy(Qt::NoFocus);
        reference.setStyle(&skins);
        reference.setStyleSheet(sheet);
        EXPECT_EQ(button->sizeHint(), reference.sizeHint());
        // The size hints are compared first; then both get one size, without which the pictures
        // could not be equal.
        reference.resize(button->size());
        reference.show();

        for (const bool pressed : { false, true }) {
            SCOPED_TRACE(pressed ? "pressed" : "up");
            // setDown() changes the look without a click, so no screen is pushed while the
            // pictures are taken.
            button->setDown(pressed);
            reference.setDown(pressed);
            const QImage drawn = overCard(button);
            const QImage expected = overCard(&reference);
            EXPECT_EQ(drawn, expected);
        }
        button->setDown(false);
    }
}
