/*
 * Checks the notebook card: the texts it draws from a row, its text sizes on several device
 * profiles, what a tap on it opens, and how it is made by name. One helper builds the rows, so the
 * cases differ in title, count and date alone. The first two tests use bare cards without a stage;
 * the other two run on a fixture with a database and a stage whose lowest screen is the home
 * screen. A tap is judged by the screen that is on top afterwards and by the data that screen
 * carries.
 */
#include "com/components/renderers/NotebookRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/views/BrowseFrame.h"
#include "support/MainDbFixture.h"
#include "ui/DeviceProfile.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <memory>

namespace {

QVariantMap notebookRow(const QString &title, const QVariant &count, const QDateTime &modified)
{
    QVariantMap row { { "UBookID", "nb-7" }, { "NotebookTitle", title },
        { "LastModifiedDateTime", modified }, { "AttachmentType", "Notebook" } };
    // An invalid count leaves the key out of the row, which is a different input from a count of
    // 0.
    if (count.isValid())
        row.insert("NotebooksNoteCount", count);
    return row;
}

TEST(NotebookRendererTest, DrawsTitleCountAndDayOfTheLastChange)
{
    struct Case
    {
        const char *title;
        QVariant count;
        QDateTime modified;
        const char *titleLine;
        const char *dateLine;
    };
    // A count of 0 and a missing count both read as "(0) ", and the title line keeps its trailing
    // space. The times 23:45 and 0:00 lie at the two ends of a day, so a small shift between time
    // zones would show up as the wrong date.
    const Case cases[] {
        { "Trip", 3, QDateTime(QDate(2023, 4, 2), QTime(23, 45)), "Trip (3) ",
            "Last modified on - Sun Apr 2 2023" },
        { "Empty", 0, QDateTime(QDate(2024, 12, 25), QTime(0, 0)), "Empty (0) ",
            "Last modified on - Wed Dec 25 2024" },
        { "No count", QVariant(), QDateTime(QDate(2025, 1, 10), QTime(8, 0)), "No count (0) ",
            "Last modified on - Fri Jan 10 2025" },
    };
    const QLocale before;
    // With German as the default locale, a date formatted through that default would not read "Sun
    // Apr 2 2023". The English day and month names must come out whatever the default is.
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        NotebookRenderer card;
        card.setData(ItemRow(notebookRow(c.title, c.count, c.modified)).toVariant());
        EXPECT_EQ(card.titleText(), QString(c.titleLine));
        EXPECT_EQ(card.dateText(), QString(c.dateLine));
        // A null value has to clear the card, or one that is used again would keep the title of
        // its last notebook.
        card.setData(QVariant());
        EXPECT_TRUE(card.titleText().isEmpty());
    }
    QLocale::setDefault(before);
}

// The card reads at its density class's size, as the other cards of a month
// row do, and its texts fit inside it.
TEST(NotebookRendererTest, TextsReadAtTheDensityClasssSize)
{
    struct Case
    {
        const char *profile;
        int smallestText;
    };
    const Case cases[] = {
        { "phone-low", ReadableSize::LOW_TEXT_PX },
        { "phone-high", 16 },
        { "phone-very-high", 22 },
        { "phone-very-very-high", 28 },
        { "tablet-medium", 14 },
    };
    const QString before = AppModel::getInstance().deviceRes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        ResolutionManager resolution(DeviceProfile::byName(c.profile));
        NotebookRenderer card;
        card.setData(ItemRow(notebookRow("Travel plans for the long summer by the sea", 4,
                                 QDateTime(QDate(2025, 1, 10), QTime(8, 0))))
                         .toVariant());
        // The card gets the profile's full width but just the height it asks for, so a size hint
        // too small for the texts shows up below as a cut label.
        card.resize(DeviceProfile::byName(c.profile).size.width(), card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        for (const char *name : { "title", "date" }) {
            auto *label = card.findChild<QLabel *>(name);
            ASSERT_NE(label, nullptr);
            EXPECT_GE(QFontInfo(label->font()).pixelSize(), c.smallestText) << name;
            EXPECT_GE(label->height(), QFontMetrics(label->font()).height()) << name;
            EXPECT_TRUE(card.rect().contains(label->geometry())) << name;
        }
    }
    AppModel::getInstance().deviceRes = before;
}

// A browse screen of the frame with nothing of its own.
class FrameOnly : public BrowseScreen
{
public:
    // The result of the lookup is dereferenced at once, so the name must be one that has browse
    // settings.
    explicit FrameOnly(const QString &name)
        : BrowseScreen(*BrowseFrameSettings::of(name))
    {
        childrenBuilt();
    }
};

class NotebookRendererTapTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel::getInstance().coachContext = true;
        stage = std::make_unique<Stage>();
        stage->resize(360, 640);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
    }

    void TearDown() override
    {
        // The stage and its screens go while the database is still there. The loading flag lives
        // in the shared model and would otherwise carry over into the next test.
        stage.reset();
        settle();
        AppModel::getInstance().isScreenLoading = false;
        MainDbFixture::TearDown();
    }
};

TEST_F(NotebookRendererTapTest, OpensTheNotebooksNotesOnlyWhereTheScreenOnTopDoes)
{
    struct Case
    {
        const char *onTop;
        bool opens;
    };
    const Case cases[] {
        { "ShowAllView", true },
        { "NotebookContextView", false },
        { "LocationsView", false },
        { "DayWeekView", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.onTop);
        const QString name = c.onTop;
        stage->screens()->pushScreen([name] { return new FrameOnly(name); });
        Screen *top = stage->screens()->activeScreen();
        auto *card = new NotebookRenderer(top);
        card->setData(notebookRow("Trip", 3, QDateTime(QDate(2023, 4, 2), QTime(9, 0))));
        // The card is placed by hand. A click without a position hits the widget's centre, here
        // (150, 40) within the card.
        card->setGeometry(0, 100, 300, 80);
        card->show();

        QTest::mouseClick(card, Qt::LeftButton);
        Screen *after = stage->screens()->activeScreen();
        ASSERT_TRUE(after);
        if (c.opens) {
            // The screen below already bears this name, so the name alone would match without a
            // working tap. The mode and the notebook's id and name in the data prove that a new
            // screen was opened.
            EXPECT_EQ(after->screenName(), "ShowAllView");
            const auto data = after->data().value<OptionDataClass>();
            EXPECT_EQ(data.Mode, "SHOW_NOTEBOOKS_CONTENT");
            EXPECT_EQ(data.selContextID, "nb-7");
            EXPECT_EQ(data.selContextName, "Trip");
        } else {
            EXPECT_EQ(after, top);
            EXPECT_FALSE(after->data().value<OptionDataClass>().Mode == "SHOW_NOTEBOOKS_CONTENT");
        }
        stage->screens()->popToFirstScreen();
        settle();
    }
}

TEST_F(NotebookRendererTapTest, MadeByNameWithItsRow)
{
    // Registration has to come before the widget is asked for by name.
    NotebookRenderer::registerWithUi();
    std::unique_ptr<QWidget> made(UiRegistry::createWidget(
        "NotebookRenderer", notebookRow("Trip", 3, QDateTime(QDate(2023, 4, 2), QTime(9, 0)))));
    auto *card = qobject_cast<NotebookRenderer *>(made.get());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleText(), "Trip (3) ");
}

} // namespace
