/*
 * Runs the web link editor on a stage over a home screen, from filling its two fields to the link
 * it sends. openEditor() sets the popup up and opens it; Save or Enter checks the fields, and
 * either a toast refuses them or the link goes out on the bus with its tags, where the fixture
 * collects it and links() reads it. The answers pile up within a test, so loops clear them before
 * the next case. Density, stage size and stop words live in the shared AppModel and are put back
 * after each test.
 */
#include "com/components/popups/AddWebLinkPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/model/ResolutionManager.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

// A stage over the home screen; the link editor hands its link to the bus,
// where the fixture hears it.
class AddWebLinkPopupTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        useProfile("phone-low", Qt::Vertical);
    }

    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        model.acStopWords.assign(savedStopWords);
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
        MainDbFixture::TearDown();
    }

    // Replaces the whole stage, so a popup that was open on the old one is gone and its pointer
    // must not be used again.
    void useProfile(const QString &name, Qt::Orientation orientation)
    {
        const DeviceProfile profile = DeviceProfile::byName(name);
        // The old stage goes before the new one is made; a bare assignment would build the new one
        // while the old still stood.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        stage->setProfile(profile, orientation);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        ResolutionManager resolution(profile);
        // The model holds the shorter side as width and the longer as height, whichever way the
        // stage is turned.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // The set-up runs before open(), so the popup already has its link and edit mode when it comes
    // up. Without one the editor is for a new link.
    AddWebLinkPopup *openEditor(const std::function<void(AddWebLinkPopup &)> &setUp = {})
    {
        auto *popup = new AddWebLinkPopup;
        if (setUp)
            setUp(*popup);
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    static void editLink(AddWebLinkPopup &p)
    {
        p.editMode = true;
        p.itemID = "A-7";
        p.linkName = "Old name";
        p.linkURL = "old.example.org";
    }

    QList<Answer> links() const { return answersFor(QString(), "WEBLINK"); }
    bool isOpen() const { return stage->popups()->hasPopups(); }

    AppModel &model = AppModel::getInstance();
    // These are read when the fixture is built, before SetUp() changes the stage size, so they
    // hold the values from before the test.
    const QList<QString> savedStopWords = model.acStopWords.items();
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    std::unique_ptr<Stage> stage;
};

// The name is judged as typed and the address after trimming: a name of blanks passes while an
// address of blanks does not. Text equal to a field's hint counts as nothing entered, in capitals
// or not, so " uRL " is trimmed to "uRL" and refused.
TEST_F(AddWebLinkPopupTest, SaveChecksTheNameFirstThenTheAddress)
{
    struct Case
    {
        const char *what;
        QString name;
        QString url;
        QString toast; // empty: the link is sent
        QString urlAfter;
    };
    const Case cases[] = {
        { "empty name", "", "example.org", AddWebLinkPopup::NO_NAME, "example.org" },
        { "the name hint in mixed capitals", "WebLink NAME", "example.org",
            AddWebLinkPopup::NO_NAME, "example.org" },
        { "both hints: the name is tested first", "weblink name", "url", AddWebLinkPopup::NO_NAME,
            "url" },
        { "address of blanks", "Docs", "   ", AddWebLinkPopup::NO_URL, "" },
        { "the address hint, trimmed", "Docs", " uRL ", AddWebLinkPopup::NO_URL, "uRL" },
        { "name of blanks passes", "   ", "example.org", "", "" },
        { "address trimmed, name as typed", " Docs ", "  https://example.org/a  ", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        bridge.clearCalls();
        AddWebLinkPopup *popup = openEditor();
        popup->txtWebLink()->setText(c.name);
        popup->txtWebURL()->setText(c.url);
        QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
        if (!c.toast.isEmpty()) {
            // One toast at most: when both fields are bad, the name's toast alone is shown.
            EXPECT_EQ(toasts(), QStringList { c.toast });
            EXPECT_TRUE(links().isEmpty());
            ASSERT_TRUE(isOpen());
            EXPECT_EQ(popup->txtWebURL()->text(), c.urlAfter);
            EXPECT_EQ(popup->txtWebLink()->text(), c.name);
            // A refused link leaves the editor open, so it is closed by hand before the next case
            // opens its own.
            popup->close();
        } else {
            EXPECT_TRUE(toasts().isEmpty());
            ASSERT_EQ(links().size(), 1);
            EXPECT_EQ(links().first().data.EvtRemName, c.name);
            EXPECT_EQ(links().first().data.selContextName, c.url.trimmed());
            EXPECT_FALSE(isOpen());
        }
    }
}

// Both cases save the same text, so the results differ only in the mode and the id: an edited link
// returns the id it was opened with, and a new one an empty id.
TEST_F(AddWebLinkPopupTest, NewAndEditedLinksCarryTheirModeAndId)
{
    struct Case
    {
        const char *what;
        std::function<void(AddWebLinkPopup &)> setUp;
        QString heading;
        QString nameShown;
        QString urlShown;
        QString mode;
        QString id;
    };
    const Case cases[] = {
        { "new", {}, AddWebLinkPopup::NEW_HEADING, "", "", "SAVE_NEW_WEBLINK", "" },
        { "edited", editLink, AddWebLinkPopup::EDIT_HEADING, "Old name", "old.example.org",
            "SAVE_OLD_WEBLINK", "A-7" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        AddWebLinkPopup *popup = openEditor(c.setUp);
        EXPECT_EQ(popup->labHead()->text(), c.heading);
        EXPECT_EQ(popup->txtWebLink()->text(), c.nameShown);
        EXPECT_EQ(popup->txtWebURL()->text(), c.urlShown);
        popup->txtWebLink()->setText("Release notes");
        popup->txtWebURL()->setText("www.qt.io");
        QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
        ASSERT_EQ(links().size(), 1);
        const OptionDataClass d = links().first().data; // a copy: links() is a new list
        EXPECT_EQ(links().first().type, "Tovra_Event");
        EXPECT_EQ(d.Option, "NOTE_EDIT");
        EXPECT_EQ(d.Mode, c.mode);
        EXPECT_EQ(d.selContextID, c.id);
        EXPECT_EQ(d.EvtRemName, "Release notes");
        EXPECT_EQ(d.selContextName, "www.qt.io");
        QStringList tags;
        for (const TagClass &t : TagClass::fromVariantList(d.acTags)) {
            tags << t.TagDescription;
            EXPECT_EQ(t.ContextualTrait, 3);
        }
        EXPECT_EQ(tags, (QStringList { "release", "notes", "qt" }));
    }
}

TEST_F(AddWebLinkPopupTest, TagsComeFromTheNameAndTheAddresssMiddlePart)
{
    struct Case
    {
        QString address;
        QString middle;
    };
    const Case middles[] = {
        { "a.b.c.d", "b.c" },
        { "https://www.example.co.uk/x", "example.co" },
        { "example.org", "" },
        { "localhost", "" },
        { "", "" },
        { "..", "" },
    };
    for (const Case &c : middles)
        EXPECT_EQ(AddWebLinkPopup::middlePart(c.address), c.middle) << c.address.toStdString();

    struct TagCase
    {
        const char *what;
        QString name;
        QString address;
        QStringList tags;
    };
    const QStringList stopWords { "the", "www" };
    const TagCase cases[] = {
        { "one dot: the name alone", "Garden Plans", "plans.org", { "garden", "plans" } },
        { "no dot: the name alone", "Garden", "localhost", { "garden" } },
        { "a word in both gives one tag", "Garden news", "https://www.garden.example.com",
            { "garden", "news", "example" } },
        { "stop words, digits and long words give none",
            "The 2024 supercalifragilisticexpialidocious", "http://www.the.site.org", { "site" } },
        { "the middle part's words", "Shop", "x.my-garden.y", { "shop", "my", "garden" } },
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList tags;
        for (const TagClass &t : AddWebLinkPopup::tagsFor(c.name, c.address, stopWords))
            tags << t.TagDescription;
        EXPECT_EQ(tags, c.tags);
    }

    // The editor takes the app's stop words.
    model.acStopWords.assign({ "notes" });
    AddWebLinkPopup *popup = openEditor();
    popup->txtWebLink()->setText("Notes Daily");
    popup->txtWebURL()->setText("daily.example");
    QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
    ASSERT_EQ(links().size(), 1);
    // "notes" is a stop word and "daily.example" has a single dot, so the one tag left is "daily"
    // from the name.
    EXPECT_EQ(TagClass::fromVariantList(links().first().data.acTags).size(), 1);
}

TEST_F(AddWebLinkPopupTest, CancelAndOutsideTapSendNothing)
{
    AddWebLinkPopup *popup = openEditor(editLink);
    QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(isOpen());

    openEditor();
    // The popup is centred and narrower than the stage, so a point this near the corner lies
    // outside it.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(links().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(AddWebLinkPopupTest, EnterInEitherFieldSavesAsSaveDoes)
{
    AddWebLinkPopup *popup = openEditor();
    popup->txtWebLink()->setText("Docs");
    // Enter in the name field does not move on to the address; it saves at once, so the empty
    // address is refused.
    QTest::keyClick(popup->txtWebLink(), Qt::Key_Return);
    EXPECT_EQ(toasts(), QStringList { AddWebLinkPopup::NO_URL });
    popup->txtWebURL()->setText("doc.example.org ");
    QTest::keyClick(popup->txtWebURL(), Qt::Key_Return);
    ASSERT_EQ(links().size(), 1);
    EXPECT_EQ(links().first().data.selContextName, "doc.example.org");
    EXPECT_FALSE(isOpen());
}

// The width is 90 percent of the stage in portrait and 70 in landscape, while fonts and heights go
// by the density. The buttons' font stays at 28 throughout.
TEST_F(AddWebLinkPopupTest, SizesFollowTheDensityClassAndTheTurn)
{
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        int widthPercent;
        int fieldFont;
        int fieldHeight; // 0: as laid out
        int groupHeight; // 0: as laid out
        int buttonRow;
        int divider;
    };
    const Case cases[] = {
        { "phone-low", Qt::Vertical, 90, 22, 0, 0, 50, 1 },
        { "phone-low", Qt::Horizontal, 70, 22, 0, 0, 50, 1 },
        { "tablet-medium", Qt::Vertical, 90, 22, 0, 0, 60, 1 },
        { "phone-high", Qt::Vertical, 90, 24, 65, 67, 65, 1 },
        { "phone-very-high", Qt::Horizontal, 70, 30, 75, 77, 75, 1 },
        { "phone-very-very-high", Qt::Vertical, 90, 36, 100, 105, 90, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            std::string(c.profile) + (c.orientation == Qt::Vertical ? " portrait" : " landscape"));
        useProfile(c.profile, c.orientation);
        AddWebLinkPopup *popup = openEditor();
        EXPECT_EQ(popup->width(), stage->width() * c.widthPercent / 100);
        EXPECT_EQ(popup->txtWebURL()->font().pixelSize(), c.fieldFont);
        // At the lower densities the height is left to the layout, so there is no fixed number to
        // compare.
        if (c.fieldHeight) {
            EXPECT_EQ(popup->txtWebLink()->height(), c.fieldHeight);
            EXPECT_EQ(popup->txtWebURL()->parentWidget()->height(), c.groupHeight);
        }
        EXPECT_EQ(popup->btnSave()->parentWidget()->height(), c.buttonRow);
        EXPECT_EQ(popup->divider()->width(), c.divider);
        EXPECT_EQ(popup->btnCancel()->font().pixelSize(), 28);
        EXPECT_EQ(QFontInfo(popup->txtWebLink()->font()).family(), "Carlito");
        // centre points are whole pixels, so an odd difference in width or height can put them one
        // apart.
        EXPECT_NEAR(popup->geometry().center().x(), stage->rect().center().x(), 1);
        EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);
    }
    // A turn of the device sizes and centres it again.
    AddWebLinkPopup *popup = stage->popups()->topPopup()
        ? qobject_cast<AddWebLinkPopup *>(stage->popups()->topPopup())
        : nullptr;
    ASSERT_NE(popup, nullptr);
    // The last case left its editor open in portrait, so this turn takes it from 90 to 70 percent.
    stage->setOrientation(Qt::Horizontal);
    EXPECT_EQ(popup->width(), stage->width() * 70 / 100);
    EXPECT_NEAR(popup->geometry().center().x(), stage->rect().center().x(), 1);
    EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);
}

TEST_F(AddWebLinkPopupTest, OpenedByNameForAnEditedLink)
{
    // The registry can build the popup by name only after it has been registered.
    AddWebLinkPopup::registerWithUi();
    // The map's keys are the names of the members that editLink() sets directly, so both ways lead
    // to the same state.
    Popup *popup = UiRegistry::createPopup(AddWebLinkPopup::NAME,
        QVariantMap { { "editMode", true }, { "itemID", "A-9" }, { "linkName", "Docs" },
            { "linkURL", "doc.example.org" } });
    auto *editor = qobject_cast<AddWebLinkPopup *>(popup);
    ASSERT_NE(editor, nullptr);
    editor->open(stage->screens()->activeScreen());
    EXPECT_EQ(editor->labHead()->text(), "Edit Weblink");
    EXPECT_EQ(editor->txtWebURL()->text(), "doc.example.org");
    // Saved with the fields untouched, the link comes back with the name and id it was opened
    // with.
    QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
    ASSERT_EQ(links().size(), 1);
    EXPECT_EQ(links().first().data.selContextID, "A-9");
    EXPECT_EQ(links().first().data.EvtRemName, "Docs");
}

} // namespace
