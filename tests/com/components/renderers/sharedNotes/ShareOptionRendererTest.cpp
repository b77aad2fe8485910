/*
 * Tests the option tabs at the top of a shared notes or contacts screen against a fake screen that
 * records what the tabs ask of it. A tap on an unselected tab moves the selection in the records
 * and on the buttons, sets the screen's action, shows or hides parts of the screen and sends one
 * OPTION_CLICKED event, which the fixture collects in heard. Labels are read in the light of the
 * screen's mode, so the same strip can lead to different requests. Tab widths and density metrics
 * are checked directly and after a turn of the stage.
 */
#include "com/components/renderers/sharedNotes/ShareOptionRenderer.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "support/TempAppDir.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using Tab = ShareOptionRenderer;

// Share Central as its tabs see it: the mode, the Action written, the strip
// and the two parts a tap shows or hides.
class FakeShareCentral : public Screen, public ShareOptionHost
{
public:
    // Record i and tab i describe the same option, so both lists must be filled in the same order.
    // A selected index of i marks that record alone.
    FakeShareCentral(const QString &mode, const QStringList &labels, int selected)
        : Screen(u"SharedNoteView"_s)
        , mode(mode)
    {
        auto *strip = new QHBoxLayout(this);
        for (int i = 0; i < labels.size(); ++i) {
            records.append(QVariantMap { { "label", labels[i] }, { "selected", i == selected } });
            auto *tab = new Tab(this);
            tab->setData(records.at(i));
            strip->addWidget(tab);
            tabs.append(tab);
        }
    }
    QString screenMode() const override { return mode; }
    void setScreenAction(const QString &a) override { action = a; }
    ObservableList<QVariant> &optionRecords() override { return records; }
    QList<ShareOptionRenderer *> optionButtons() const override { return tabs; }
    // Calls are appended, not just the last value kept, so a test can tell "never called" from
    // "called with false" and notices a repeated call.
    void setShareButtonShown(bool shown) override { share.append(shown); }
    void setNoDataShown(bool shown) override { noData.append(shown); }

    QString mode;
    QString action;
    ObservableList<QVariant> records;
    QList<ShareOptionRenderer *> tabs;
    QList<bool> share;
    QList<bool> noData;
};

const QStringList kNotesTabs { "Received", "Sent", "All Notes" };
const QStringList kChatTabs { "Buddies", "Requests", "Suggestions", "Phone Book" };

class ShareOptionRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        stage->show();
        // Keeps only events that carry an OptionDataClass and ignores other payloads. The data is
        // copied into heard, so it can be read after the event has gone.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *data = e.dataAs<OptionDataClass>())
                    heard.append(*data);
            });
    }
    // Members are destroyed in reverse order, which would take listener and heard before the
    // stage. Resetting here ends the stage and its screens while both still exist.
    void TearDown() override { stage.reset(); }

    // The screen is built inside the function handed to pushScreen, which therefore has to run
    // before pushScreen returns for the captured pointer to be set.
    FakeShareCentral *open(const QString &mode, const QStringList &labels, int selected)
    {
        FakeShareCentral *screen = nullptr;
        stage->screens()->pushScreen([&] {
            screen = new FakeShareCentral(mode, labels, selected);
            return screen;
        });
        return screen;
    }

    // Reads the selection from the records, not from the buttons, so that the two can be checked
    // against each other.
    static QList<bool> selectedRecords(FakeShareCentral *screen)
    {
        QList<bool> out;
        for (const QVariant &r : std::as_const(screen->records))
            out.append(r.toMap()["selected"].toBool());
        return out;
    }

    static QString textColour(const Tab *tab)
    {
        return tab->labOption->palette().color(QPalette::WindowText).name();
    }

    TempAppDir home;
    std::unique_ptr<Stage> stage;
    QObject listener;
    QList<OptionDataClass> heard;
};

TEST_F(ShareOptionRendererTest, TapSelectsAdjustsTheScreenAndAsksForTheList)
{
    struct Case
    {
        const char *mode;
        QStringList labels;
        int tapped;
        const char *option;
        const char *action;
        QList<bool> share; // calls made
        QList<bool> noData;
    };
    // An empty mode and NOTES both lead to the notes options, which set the share button and leave
    // the no-data part alone; SHOW_CONTACTS does the reverse. The event's option and the screen's
    // action match for notes but differ for contacts: "Phone Book" sends Show_Phonebook and writes
    // Phonebook.
    const Case cases[] {
        { "", kNotesTabs, 1, "Shared Notes", "Shared Notes", { false }, {} },
        { "", kNotesTabs, 2, "Show All Notes", "Show All Notes", { true }, {} },
        { "NOTES", kNotesTabs, 0, "Received Notes", "Received Notes", { false }, {} },
        { "SHOW_CONTACTS", kChatTabs, 0, "My_Contacts", "Buddies", {}, { false } },
        { "SHOW_CONTACTS", kChatTabs, 1, "My_Requests", "Requests", {}, { false } },
        { "SHOW_CONTACTS", kChatTabs, 2, "Buddy_Suggestions", "Suggestions", {}, { false } },
        { "SHOW_CONTACTS", kChatTabs, 3, "Show_Phonebook", "Phonebook", {}, { false } },
        // The chats' labels mean nothing in the notes view: the all-notes tab.
        { "", kChatTabs, 0, "Show All Notes", "Show All Notes", { true }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.labels[c.tapped].toStdString());
        heard.clear();
        // Another tab than the tapped one starts selected.
        const int start = c.tapped == 0 ? 1 : 0;
        FakeShareCentral *screen = open(QString::fromLatin1(c.mode), c.labels, start);
        QTest::mouseClick(screen->tabs[c.tapped], Qt::LeftButton, {}, QPoint(4, 4));

        ASSERT_EQ(heard.size(), 1);
        EXPECT_EQ(heard[0].Action, u"OPTION_CLICKED"_s);
        EXPECT_EQ(heard[0].Mode, u"NOTE_EDIT"_s);
        EXPECT_EQ(heard[0].Option, QString::fromLatin1(c.option));
        EXPECT_EQ(screen->action, QString::fromLatin1(c.action));
        EXPECT_EQ(screen->share, c.share);
        EXPECT_EQ(screen->noData, c.noData);
        // Exactly the tapped tab may be selected, both in its record and on its button, so the one
        // that started selected must have been cleared.
        for (int i = 0; i < c.labels.size(); ++i) {
            const bool selected = i == c.tapped;
            EXPECT_EQ(selectedRecords(screen)[i], selected) << i;
            EXPECT_EQ(screen->tabs[i]->isSelected(), selected) << i;
            // Selection swaps the look: light text on #0094a7 when selected, #0094a7 text on grey
            // when not.
            EXPECT_EQ(textColour(screen->tabs[i]), selected ? u"#fefefe"_s : u"#0094a7"_s) << i;
            // A pixel next to the corner shows the background rather than the label's text.
            EXPECT_EQ(screen->tabs[i]->grab().toImage().pixelColor(1, 1).name(),
                selected ? u"#0094a7"_s : u"#d6d0d0"_s)
                << i;
        }
        // Removes this case's screen, so the next one is not pushed on top of it.
        stage->screens()->popScreen();
    }
}

// The selected tab must not ask for its list again: no event, no action, no call to the share
// button, and the same record stays selected.
TEST_F(ShareOptionRendererTest, TapOnTheSelectedTabDoesNothing)
{
    FakeShareCentral *screen = open(QString(), kNotesTabs, 1);
    QTest::mouseClick(screen->tabs[1], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(screen->action.isEmpty());
    EXPECT_TRUE(screen->share.isEmpty());
    EXPECT_EQ(selectedRecords(screen), (QList<bool> { false, true, false }));
}

// The active screen here is a plain Screen that is not a ShareOptionHost. The tab has to cope with
// finding no host and send no event.
TEST_F(ShareOptionRendererTest, TabWithoutItsScreenSendsNothing)
{
    stage->screens()->pushScreen([] { return new Screen(u"Home"_s); });
    auto *tab = new Tab(stage->screens()->activeScreen());
    tab->setData(QVariantMap { { "label", "Sent" }, { "selected", false } });
    tab->show();
    tab->onClick();
    EXPECT_TRUE(heard.isEmpty());
}

TEST(ShareOptionRendererSizes, WidthByModeAndOrientation)
{
    struct Case
    {
        const char *mode;
        QSize screen;
        int width;
    };
    // Fractions are cut off. Upright contacts tabs take 0.28 of the width less 9, so 471 * 0.28 =
    // 131.88 gives 131; turned, 791 / 4 gives 197. Notes tabs take a third of the width less 6 in
    // both positions: 158 and 264.
    const Case cases[] {
        { "SHOW_CONTACTS", { 480, 800 }, int((480 - 9) * 0.28) },
        { "SHOW_CONTACTS", { 800, 480 }, (800 - 9) / 4 }, { "", { 480, 800 }, (480 - 6) / 3 },
        { "", { 800, 480 }, (800 - 6) / 3 },
        { "SHOW_CONTACTS", { 500, 500 }, int((500 - 9) * 0.28) }, // square is portrait
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tab::widthFor(QString::fromLatin1(c.mode), c.screen), c.width) << c.mode;

    // An unknown density falls back to the values of HIGH, 75 and 25.
    const std::pair<const char *, Tab::Metrics> heights[] {
        { "LOW", { 50, 21 } },
        { "MEDIUM", { 60, 23 } },
        { "HIGH", { 75, 25 } },
        { "VERY_HIGH", { 85, 28 } },
        { "VERY_VERY_HIGH", { 110, 35 } },
        { "unknown", { 75, 25 } },
    };
    for (const auto &[density, m] : heights) {
        EXPECT_EQ(Tab::metricsFor(QString::fromLatin1(density)).height, m.height) << density;
        EXPECT_EQ(Tab::metricsFor(QString::fromLatin1(density)).labelFont, m.labelFont) << density;
    }
}

TEST_F(ShareOptionRendererTest, TurningTheScreenResizesEveryTab)
{
    FakeShareCentral *screen = open(u"SHOW_CONTACTS"_s, kChatTabs, 0);
    QCoreApplication::processEvents();
    for (Tab *tab : screen->tabs)
        EXPECT_EQ(tab->width(), int((480 - 9) * 0.28));
    // Contacts tabs follow different formulas in the two positions, so each one must grow from 131
    // to 197 without being bound again.
    stage->setOrientation(Qt::Horizontal);
    QCoreApplication::processEvents();
    for (Tab *tab : screen->tabs)
        EXPECT_EQ(tab->width(), (800 - 9) / 4);
}

} // namespace
