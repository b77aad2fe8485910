/*
 * Checks how a card turns one row into texts, a picture and an answer to a tap. The first tests
 * call the card's static functions directly and need no window. The later ones share a fixture
 * whose open() builds a new stage, puts a card on the top screen and fills it. A click then leads
 * to a message on the event bus, gathered in a list, or to a pop-up or another screen. Density and
 * the editing flag live in the AppModel singleton, so a test sets them before open() and the
 * fixture puts them back afterwards.
 */
#include "com/components/renderers/MultimediaItemRenderer.h"

#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "storage/StorageLocations.h"
#include "support/TempAppDir.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Card = MultimediaItemRenderer;
using Kind = MultimediaItemRenderer::Kind;

// Builds a recommendation row with enough columns to be shown. Entries of `more` are inserted last
// and replace a default of the same key, so passing UNoteID "Sample_2" turns the row into one of a
// sample note while the title stays "Clue title".
QVariantMap clue(const QString &type, QVariantMap more = {})
{
    QVariantMap row { { "AttachmentType", "RECOMMENDATION" }, { "RecommendationType", type },
        { "Title", "Clue title" }, { "URecommendationID", "R1" }, { "UNoteID", "N1" } };
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The counterpart of clue() for attachments. It sets no title and no file name, so a case that
// expects a text has to bring the column the text comes from.
QVariantMap attachment(const QString &type, QVariantMap more = {})
{
    QVariantMap row { { "AttachmentType", type }, { "UNoteID", "N1" },
        { "UNoteAttachmentID", "A1" } };
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// --- Texts, cuts and sizes ---

TEST(MultimediaItemRendererTexts, TitleAndSecondLineByKind)
{
    struct Case
    {
        const char *name;
        QVariantMap row;
        QString title;
        QString second;
    };
    // The rows pin which column wins when several could serve. AttachmentTitle beats
    // OriginalFileName for a voice row, BingUrl beats SourceUrl for a related search, and a link
    // without FileName shows its address on both lines. The news date "2014-03-05T10:00:00ZTZ" has
    // its first T turned into a blank and its first Z dropped, which leaves "2014-03-05
    // 10:00:00TZ": the later T and Z stay.
    const Case cases[] {
        { "voice with comment",
            attachment(
                "VOICE", { { "AttachmentTitle", "Meeting" }, { "OriginalFileName", "a.wav" } }),
            "Meeting", "" },
        { "file: runs of %20 are one blank",
            attachment("FILE", { { "OriginalFileName", "two%20%20words%20here.pdf" } }),
            "two words here.pdf", "" },
        { "file without original name", attachment("FILE", { { "FileName", "th_x.pdf" } }),
            "th_x.pdf", "" },
        { "web link",
            attachment(
                "Weblink", { { "FileName", "Docs" }, { "OriginalFileName", "http://d.example" } }),
            "Docs", "http://d.example" },
        { "web link without a name",
            attachment("Weblink", { { "OriginalFileName", "http://d.example" } }),
            "http://d.example", "http://d.example" },
        { "web clue", clue("Web", { { "Url", "http://w" }, { "Description", "About" } }),
            "Clue title", "http://w\nAbout" },
        { "related search",
            clue("RelatedSearch", { { "BingUrl", "http://b" }, { "SourceUrl", "http://s" } }),
            "Clue title", "http://b" },
        { "related search without its own address",
            clue("RelatedSearch", { { "SourceUrl", "http://s" } }), "Clue title", "http://s" },
        { "news: first T and first Z only",
            clue("News",
                { { "Source", "Daily" }, { "PostedOnDate", "2014-03-05T10:00:00ZTZ" },
                    { "Description", "Story" } }),
            "Clue title", "Daily 2014-03-05 10:00:00TZ\nStory" },
        { "images", clue("Images", { { "DisplayUrl", "d.example" }, { "SourceUrl", "s" } }),
            "Clue title", "d.example" },
        { "images without display address", clue("Images", { { "SourceUrl", "s.example" } }),
            "Clue title", "s.example" },
        { "videos", clue("Videos", { { "MediaUrl", "http://v" }, { "DisplayUrl", "d" } }),
            "Clue title", "http://v" },
        { "clue of another type", clue("Maps"), "Clue title", "" },
        { "person",
            QVariantMap { { "AttachmentType", "Contacts" }, { "Name", "Ann Lee" },
                { "Email", "ann@x.org" }, { "isFriend", "NO" } },
            "Ann Lee", "ann@x.org" },
        { "a single video row", attachment("VIDEO", { { "OriginalFileName", "v.mp4" } }), "v.mp4",
            "" },
    };
    for (const Case &c : cases) {
        // Adds the case's name to each failure message, since the two expectations below are the
        // same lines for every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Card::titleFor(c.row), c.title);
        EXPECT_EQ(Card::secondLineFor(c.row), c.second);
    }
}

TEST(MultimediaItemRendererTexts, GenericSecondLineIsTheCreationTime)
{
    // The clock is fixed because the text is formed in local time. 09:37 UTC is 15:07 in Kolkata,
    // five and a half hours ahead, which gives "at 3:07 pm". The fixed now, 15:30 there, falls on
    // the same local day.
    const QDateTime now(QDate(2014, 3, 5), QTime(10, 0), Qt::UTC);
    ScopedClock clock(now, "Asia/Kolkata");
    const QVariantMap row = attachment("VOICE",
        { { "OriginalFileName", "a.wav" },
            { "CreatedDateTime", QDateTime(QDate(2014, 3, 5), QTime(9, 37), Qt::UTC) } });
    EXPECT_EQ(Card::secondLineFor(row), "at 3:07 pm");
}

TEST(MultimediaItemRendererTexts, HomeCutsByDensity)
{
    // Only the lowest and the highest class differ from the others: LOW cuts both lines at 70,
    // VERY_VERY_HIGH allows 150 and 350, and the three between share 80 and 120.
    const struct
    {
        const char *density;
        int title;
        int second;
        int width = 480;
    } cases[] { { "VERY_VERY_HIGH", 150, 350 }, { "LOW", 70, 70 }, { "HIGH", 80, 120 },
        { "MEDIUM", 80, 120 }, { "VERY_HIGH", 80, 120 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.density);
        EXPECT_EQ(Card::homeCuts(c.density).title, c.title);
        EXPECT_EQ(Card::homeCuts(c.density).secondLine, c.second);
    }
    // The limit is inclusive. Eighty characters pass unchanged; the eighty-first is dropped and
    // three dots are added, so a cut text is 83 characters long, not 80.
    const QString eighty(80, QLatin1Char('a'));
    EXPECT_EQ(Card::cut(eighty, 80), eighty);
    EXPECT_EQ(Card::cut(eighty + "b", 80), eighty + "...");
}

TEST(MultimediaItemRendererSizes, ThumbnailSizes)
{
    // At HIGH a picture keeps its proportions while it is brought to card size: 480 by 360 becomes
    // 120 by 90, a quarter, and 200 by 150 shrinks to 160 by 120. A side of 0 means unknown and
    // gets its own default, so 0 by 80 gives 140 by 80. LOW ignores the given size and answers 120
    // by 90, on the home screen or off it.
    const struct
    {
        double w, h;
        const char *density;
        bool home;
        QSizeF size;
    } cases[] {
        { 480, 360, "HIGH", false, { 120, 90 } },
        { 300, 225, "HIGH", false, { 150, 112.5 } },
        { 200, 150, "HIGH", false, { 160, 120 } },
        { 1000, 800, "HIGH", false, { 125, 100 } },
        { 0, 0, "HIGH", false, { 140, 100 } },
        { 0, 0, "VERY_VERY_HIGH", false, { 210, 150 } },
        { 0, 80, "HIGH", false, { 140, 80 } },
        { 300, 225, "LOW", true, { 120, 90 } },
        { 1000, 10, "LOW", true, { 120, 90 } },
        { 300, 225, "LOW", false, { 120, 90 } },
        { 300, 225, "HIGH", true, { 150, 112.5 } },
        { 150, 150, "HIGH", false, { 150, 150 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.w << "x" << c.h << " " << c.density << " home " << c.home);
        EXPECT_EQ(Card::thumbnailSize(c.w, c.h, c.density, c.home), c.size);
    }
    // The corner and the person's picture step at different classes: VERY_HIGH has a larger corner
    // than HIGH, 15 against 10, yet shares its picture side of 80.
    EXPECT_EQ(Card::clipCorner("HIGH"), 10);
    EXPECT_EQ(Card::clipCorner("VERY_HIGH"), 15);
    EXPECT_EQ(Card::clipCorner("VERY_VERY_HIGH"), 20);
    EXPECT_EQ(Card::personPictureSide("VERY_VERY_HIGH"), 96);
    EXPECT_EQ(Card::personPictureSide("HIGH"), 80);
    EXPECT_EQ(Card::personPictureSide("VERY_HIGH"), 80);
    EXPECT_EQ(Card::personPictureSide("LOW"), 64);
    EXPECT_EQ(Card::personPictureSide("MEDIUM"), 64);
}

TEST(MultimediaItemRendererFiles, StoredNamesLoseOnlyALeadingThumbnailPrefix)
{
    // The prefix counts only at the very start. "month_report.pdf" holds "th_" from its fourth
    // letter on and must come through whole, so removing the letters wherever they occur would
    // damage real names. A name that is nothing but the prefix becomes empty.
    EXPECT_EQ(Card::mediaNameOf("th_photo.jpg"), "photo.jpg");
    EXPECT_EQ(Card::mediaNameOf("month_report.pdf"), "month_report.pdf");
    EXPECT_EQ(Card::mediaNameOf("th_"), "");
}

// --- The card on a stage ---

// A stage whose screen stack holds screens of the names given; the card sits
// on the top one. Pop-ups are placeholders that keep what they were opened
// with; the bus's item messages are kept.
class MultimediaItemRendererTest : public testing::Test
{
protected:
    // AppModel and the event bus are singletons shared by the tests of one process, so the old
    // density and editing flag are saved before they are overwritten. Messages that carry
    // something other than OptionDataClass give a null pointer here and are left out of `shown`.
    void SetUp() override
    {
        AppModel &m = AppModel::getInstance();
        savedDensity = m.deviceRes;
        savedEditable = m.bNoteEditable;
        m.deviceRes = QStringLiteral("HIGH");
        m.bNoteEditable = false;
        m.oRecommendationData.clear();
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *d = e.dataAs<OptionDataClass>())
                    shown.append(*d);
            });
        thumbs = MediaFolder::thumbnailFolder();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test writes
        // pictures into a folder that could not be made. TearDown still runs.
        ASSERT_TRUE(QDir().mkpath(thumbs));
    }

    // The stage goes first, and with it the screens and the card, so no widget is left when the
    // shared settings change back. The sample folder is static state of the card class and would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        card = nullptr;
        stage.reset();
        Card::setSampleFolder(QString());
        AppModel &m = AppModel::getInstance();
        m.deviceRes = savedDensity;
        m.bNoteEditable = savedEditable;
        m.oRecommendationData.clear();
    }

    // Builds a new stage on every call, so one test can open many cards in a loop; the earlier
    // stage and its card are destroyed by the assignment. The names are pushed in order and the
    // last becomes the active screen, the card's parent. Density and the editing flag have to be
    // set before the call.
    void open(const QStringList &screens, const QVariantMap &row, int width = 480)
    {
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        for (const QString &name : screens)
            stage->screens()->pushScreen([name] { return new Screen(name); });
        stage->show();
        card = new Card(stage->screens()->activeScreen());
        // The row goes in before the height is asked for, because heightForWidth() is to measure
        // this row's texts and picture, not an empty card.
        card->setData(ItemRow(row).toVariant());
        card->setGeometry(0, 100, width, card->heightForWidth(width));
        // Qt does not show a child added to a parent that is already visible, so the card needs
        // its own show(); without it the visibility and click checks would meet a hidden widget.
        card->show();
    }

    void click() { QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20)); }

    Popup *top() const { return stage->popups()->topPopup(); }
    // Gives an empty map both when no pop-up is open and when the top one is of another class, as
    // qobject_cast answers null in either case. Tests therefore check top() first and read the
    // data afterwards.
    QVariantMap topData() const
    {
        auto *p = qobject_cast<PlaceholderPopup *>(top());
        return p ? p->data().toMap() : QVariantMap();
    }

    // Writes a picture of one colour whose size serves as its mark: a test recognises the file
    // that was loaded by its width and height. The format is named outright, so even "ann.jpg"
    // holds PNG data. A fatal check here ends only this helper, not the test that called it.
    void writePicture(const QString &folder, const QString &name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(image.save(QDir(folder).filePath(name), "PNG"));
    }

    TempAppDir home;
    ScriptedNativeBridge bridge;
    // The context object under which the fixture listens on the bus.
    QObject listener;
    QList<OptionDataClass> shown;
    std::unique_ptr<Stage> stage;
    // Does not own the card, which belongs to its parent screen. The pointer turns null by itself
    // when a stage is destroyed.
    QPointer<Card> card;
    QString thumbs;
    QString savedDensity;
    bool savedEditable = false;
};

// Web clues and related searches share one picture, and a clue or attachment of a kind without an
// icon still gets a tile, only an empty one. None of these starts a fetch.
TEST_F(MultimediaItemRendererTest, PictureByKind)
{
    const QImage &audio = CardIconModel::getInstance().getIcon("Card_Audio");
    const QImage &attach = CardIconModel::getInstance().getIcon("Card_Attach");
    const QImage &link = CardIconModel::getInstance().getIcon("Weblink");
    const QImage &related = HeaderIconModel::getInstance().rltdSearch();
    const QImage &news = HeaderIconModel::getInstance().news();
    const struct
    {
        const char *name;
        QVariantMap row;
        QImage picture;
        bool tile;
    } cases[] {
        { "voice", attachment("VOICE"), audio, true },
        { "file", attachment("FILE"), attach, true },
        { "link", attachment("Weblink"), link, true },
        { "web clue", clue("Web"), related, true },
        { "related search", clue("RelatedSearch"), related, true },
        { "news", clue("News"), news, true },
        { "other clue: empty tile", clue("Maps"), QImage(), true },
        { "other kind: empty tile", attachment("VIDEO"), QImage(), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open({ "CreateNoteView" }, c.row);
        EXPECT_EQ(card->picture(), c.picture);
        EXPECT_EQ(card->showsTile(), c.tile);
        EXPECT_EQ(card->thumbnailFetch(), nullptr);
    }
    // Image clues are the other case: they draw no tile, and with an address but no LocalThumbnail
    // a fetch object exists right after the row is set.
    open({ "CreateNoteView" }, clue("Images", { { "ThumbMediaUrl", "ftp://x/y.jpg" } }));
    EXPECT_FALSE(card->showsTile());
    EXPECT_NE(card->thumbnailFetch(), nullptr) << "no cached copy: fetched";
}

// The name in LocalThumbnail comes from the row, so it may only lead to a file within the folder
// that belongs to the note. UNoteID picks that folder: "Sample_1" reads the packaged one and "N1"
// the user's own, which is why "th_S.png" is found for the first and not for the second.
TEST_F(MultimediaItemRendererTest, ACachedThumbnailIsReadOnlyFromInsideItsFolder)
{
    const QString samples = home.filePath("samples");
    Card::setSampleFolder(samples);
    writePicture(thumbs, "th_A.png", QSize(30, 20), Qt::red);
    writePicture(samples, "th_S.png", QSize(31, 21), Qt::blue);
    // This file has a size of its own, 32 by 22, which no case expects. If it were loaded, the
    // comparison with the fallback picture would fail.
    writePicture(home.path(), "outside.png", QSize(32, 22), Qt::green);
    const QImage &fallback = AppModel::getInstance().otherIcon();
    const struct
    {
        const char *name;
        const char *note;
        const char *local;
        QSize size; // of the picture shown; empty: the fallback
    } cases[] {
        { "own thumbnail", "N1", "th_A.png", { 30, 20 } },
        { "sample note: packaged folder", "Sample_1", "th_S.png", { 31, 21 } },
        { "sample name not in the own folder", "N1", "th_S.png", {} },
        { "missing", "N1", "th_none.png", {} },
        { "a way out of the folder", "N1", "../outside.png", {} },
        { "an absolute path", "N1", "/etc/hostname", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row also carries an address, which shows that a named copy rules out fetching even
        // when the file is missing or its name is refused; the card then shows the fallback.
        open({ "CreateNoteView" },
            clue("Images",
                { { "UNoteID", c.note }, { "LocalThumbnail", c.local },
                    { "ThumbMediaUrl", "http://127.0.0.1:9/x.jpg" } }));
        EXPECT_EQ(card->thumbnailFetch(), nullptr) << "a named copy is never fetched";
        // A default QSize is -1 by -1 and counts as empty, so the cases written with {} are the
        // ones that expect the fallback.
        if (c.size.isEmpty())
            EXPECT_EQ(card->picture(), fallback);
        else
            EXPECT_EQ(card->picture().size(), c.size);
    }
}

TEST_F(MultimediaItemRendererTest, PersonPictureAndMarker)
{
    writePicture(thumbs, "ann.jpg", QSize(33, 33), Qt::yellow);
    writePicture(home.path(), "evil.jpg", QSize(34, 34), Qt::cyan);
    const QImage &user = CardIconModel::getInstance().getIcon("User_Pic");
    const QImage &mine = DDIconModel::getInstance().getIcon("My_Contacts");
    const QImage &add = DDIconModel::getInstance().getIcon("Add_Contacts");
    const struct
    {
        const char *name;
        const char *email;
        const char *friendFlag;
        bool stored;
        QImage marker;
    } cases[] {
        { "buddy with a picture", "ann@x.org", "YES", true, mine },
        { "not a buddy never looks", "ann@x.org", "NO", false, add },
        { "buddy without a picture", "bob@x.org", "YES", false, mine },
        { "an address leading out", "../evil@x.org", "YES", false, mine },
        { "other flag looks, marks to add", "ann@x.org", "", true, add },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open({ "SearchView" },
            { { "AttachmentType", "Contacts" }, { "Name", "Ann" }, { "Email", c.email },
                { "isFriend", c.friendFlag } });
        if (c.stored)
            EXPECT_EQ(card->picture().size(), QSize(33, 33));
        else
            EXPECT_EQ(card->picture(), user);
        EXPECT_EQ(card->marker(), c.marker);
        EXPECT_FALSE(card->showsTile());
        EXPECT_EQ(card->pictureSize(), QSizeF(80, 80));
    }
}

TEST_F(MultimediaItemRendererTest, HomeScreenCutsClueLinesOnly)
{
    // One character past the title limit of 80 at HIGH, and one past the second line's limit of
    // 120 below, so both lines are cut by the smallest possible excess.
    const QString title81 = QString(80, QLatin1Char('t')) + "u";
    const QString line121 = QString(121, QLatin1Char('l'));
    open({ "Homescreen" },
        clue("Images",
            { { "Title", title81 }, { "DisplayUrl", line121 },
                { "LocalThumbnail", "th_none.png" } }));
    EXPECT_EQ(card->titleText(), QString(80, QLatin1Char('t')) + "...");
    EXPECT_EQ(card->secondLineText(), QString(120, QLatin1Char('l')) + "...");
    EXPECT_FALSE(card->drawsBorder());

    open({ "Homescreen" }, attachment("FILE", { { "AttachmentTitle", title81 } }));
    EXPECT_EQ(card->titleText(), title81) << "an attachment is never cut";

    open({ "CreateNoteView" }, clue("Images", { { "Title", title81 } }));
    EXPECT_EQ(card->titleText(), title81) << "off the home screen";
    EXPECT_TRUE(card->drawsBorder());
}

TEST_F(MultimediaItemRendererTest, TheScreenACardIsOnDecidesItsFormBeforeItIsActive)
{
    // A screen fills its list while it is being made, before it is active.
    open({ "CreateNoteView" }, attachment("VOICE"));
    // This screen is never pushed, so CreateNoteView stays the active one. The card must find
    // Homescreen through its parent: asking the stage would give it the wrong form and leave the
    // 90 letters uncut.
    Screen home(QStringLiteral("Homescreen"));
    // Declared after the screen, so it is destroyed first and leaves its parent's child list. In
    // the opposite order the screen would delete a card that lives on the stack.
    Card onHome(&home);
    onHome.setData(
        ItemRow(clue("Web", { { "Title", QString(90, QLatin1Char('w')) } })).toVariant());
    EXPECT_EQ(onHome.form(), Card::Form::Home);
    EXPECT_EQ(onHome.titleText(), QString(80, QLatin1Char('w')) + "...");

    Card inPopup(nullptr);
    inPopup.setData(ItemRow(attachment("VOICE")).toVariant());
    EXPECT_EQ(inPopup.form(), Card::Form::NoteScreen) << "outside a screen: the active one";
}

// The expected widths are written as sums so that each part can be seen. The voice card at HIGH
// has 480 - 62 - 85 = 333 for the title and 10 less for the second line. On the home screen the
// base is 0.92 of the stage, cut from 441.6 to 441, and the 150 is the width a 300 by 225 picture
// gets at HIGH. A card 300 wide is below 441, so its own width is the base.
TEST_F(MultimediaItemRendererTest, TextWidthsFollowTheScreenAndThePicture)
{
    const struct
    {
        const char *name;
        const char *density;
        const char *screen;
        QVariantMap row;
        int title;
        int second;
        // Cases that leave this out get the full stage width.
        int width = 480;
    } cases[] {
        // card width - k - tile
        { "note screen voice", "HIGH", "CreateNoteView", attachment("VOICE"), 480 - 62 - 85,
            480 - 62 - 85 - 10 },
        // 0.92 x stage width - k - picture width - m
        { "home picture clue", "HIGH", "Homescreen",
            clue("Images", { { "ThumbWidth", 300 }, { "ThumbHeight", 225 } }),
            int(0.92 * 480) - 62 - 150 - 30, int(0.92 * 480) - 62 - 150 - 30 - 10 },
        // never past a card narrower than that (the voice search pop-up)
        { "home card in a narrow column", "HIGH", "Homescreen", attachment("VOICE"),
            300 - 62 - 85, 300 - 62 - 85 - 10, 300 },
        { "low link is 20 narrower", "LOW", "SearchView", attachment("Weblink"), 480 - 50 - 60,
            480 - 50 - 60 - 20 },
        { "low voice is 10 narrower", "LOW", "SearchView", attachment("VOICE"), 480 - 50 - 60,
            480 - 50 - 60 - 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to precede open(), since the card takes its measures from the density while it is
        // filled.
        AppModel::getInstance().deviceRes = c.density;
        open({ c.screen }, c.row, c.width);
        EXPECT_EQ(card->titleWidth(), c.title);
        EXPECT_EQ(card->secondLineWidth(), c.second);
    }
}

// A person's name and address end before the buddy marker at the right,
// however long they are.
TEST_F(MultimediaItemRendererTest, APersonsTextsEndBeforeTheBuddyMarker)
{
    for (const char *density : { "LOW", "HIGH", "VERY_VERY_HIGH" }) {
        SCOPED_TRACE(density);
        AppModel::getInstance().deviceRes = density;
        open({ "SearchView" },
            QVariantMap { { "AttachmentType", "Contacts" }, { "isFriend", "NO" },
                { "Name", QString(60, QLatin1Char('m')) },
                { "Email", QString(60, QLatin1Char('e')) + "@example.org" } });
        // Found by object name, so renaming the marker label in the card breaks this lookup.
        const auto *marker = card->findChild<QLabel *>("buddyMarker");
        ASSERT_NE(marker, nullptr);
        ASSERT_TRUE(marker->isVisible());
        int texts = 0;
        for (const QLabel *label : card->findChildren<QLabel *>()) {
            if (label == marker || label->text().isEmpty() || !label->isVisible())
                continue;
            ++texts;
            EXPECT_LT(label->geometry().right(), marker->geometry().left())
                << label->text().toStdString();
        }
        // Without this count the loop would also pass if both texts were hidden or empty, as it
        // would then compare nothing.
        EXPECT_EQ(texts, 2);
    }
}

// With editing off, a tap on the note screen sends one message and opens no pop-up. Mode holds the
// attachment type, Option the clue type, and FileName the address or stored name. For videos and
// images MediaUrl comes before SourceUrl; a clue of another type gets no address even though its
// row has one.
TEST_F(MultimediaItemRendererTest, NoteScreenTapShowsTheItem)
{
    const QString media = StorageLocations::internalMediaFolder();
    ASSERT_TRUE(QDir().mkpath(media));
    // Creates an empty file; the temporary closes it at the end of the statement. Its presence
    // makes the row with ServerFileID 7 count as already on the device, so it is shown at once.
    // The row's "th_held.wav" matches it only after the prefix is removed.
    QFile(QDir(media).filePath("held.wav")).open(QIODevice::WriteOnly);
    const struct
    {
        const char *name;
        QVariantMap row;
        const char *mode;
        const char *option;
        const char *type;
        const char *fileName;
    } cases[] {
        { "video clue", clue("Videos", { { "MediaUrl", "http://m" }, { "SourceUrl", "s" } }),
            "RECOMMENDATION", "Videos", "", "http://m" },
        { "image clue", clue("Images", { { "MediaUrl", "http://m" }, { "SourceUrl", "s" } }),
            "RECOMMENDATION", "Images", "", "http://m" },
        { "image clue without media", clue("Images", { { "SourceUrl", "http://s" } }),
            "RECOMMENDATION", "Images", "", "http://s" },
        { "related search", clue("RelatedSearch", { { "SourceUrl", "http://s" } }),
            "RECOMMENDATION", "RelatedSearch", "", "http://s" },
        { "web clue of a sample", clue("Web", { { "Url", "http://w" }, { "UNoteID", "Sample_2" } }),
            "RECOMMENDATION", "Web", "Sample", "http://w" },
        { "news", clue("News", { { "Url", "http://n" } }), "RECOMMENDATION", "News", "",
            "http://n" },
        { "other clue: no address", clue("Maps", { { "Url", "http://x" } }), "RECOMMENDATION",
            "Maps", "", "" },
        { "web link",
            attachment("Weblink", { { "OriginalFileName", "http://l" }, { "FileName", "Link" } }),
            "Weblink", "", "", "http://l" },
        { "server file on the device",
            attachment("VOICE", { { "ServerFileID", 7 }, { "FileName", "th_held.wav" } }), "VOICE",
            "", "", "held.wav" },
        { "local file", attachment("FILE", { { "FileName", "th_doc.pdf" } }), "FILE", "", "",
            "doc.pdf" },
        { "th_ inside a name stays", attachment("FILE", { { "FileName", "month_report.pdf" } }),
            "FILE", "", "", "month_report.pdf" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open({ "CreateNoteView" }, c.row);
        // Cleared after open() and right before the click, so the count below covers this tap
        // alone and not those of earlier cases.
        shown.clear();
        click();
        // Fatal on purpose of the index: the lines below read shown[0], which must not happen on
        // an empty list.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Action, "SHOW_ATTACHMENT_ITEM");
        EXPECT_EQ(shown[0].Mode, c.mode);
        EXPECT_EQ(shown[0].Option, c.option);
        EXPECT_EQ(shown[0].Type, c.type);
        EXPECT_EQ(shown[0].FileName, c.fileName);
        EXPECT_EQ(top(), nullptr);
    }
}

// The tap sends nothing yet. The pop-up instead receives what the later message needs, with the
// name already stripped from "th_far.pdf" to "far.pdf" and the type "Sample" taken from the note's
// id.
TEST_F(MultimediaItemRendererTest, AServerFileNotOnTheDeviceIsDownloadedFirst)
{
    open({ "CreateNoteView" },
        attachment("FILE",
            { { "ServerFileID", 12 }, { "ItemSize", 2048 }, { "FileName", "th_far.pdf" },
                { "UNoteID", "Sample_3" } }));
    click();
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->popupName(), "DownloadingServerFilePopup");
    const QVariantMap d = topData();
    EXPECT_EQ(d["ServerFileID"].toInt(), 12);
    EXPECT_EQ(d["ServerFileSize"].toInt(), 2048);
    EXPECT_EQ(d["Action"], "SHOW_ATTACHMENT_ITEM");
    EXPECT_EQ(d["Mode"], "FILE");
    EXPECT_EQ(d["FileName"], "far.pdf");
    EXPECT_EQ(d["Type"], "Sample");
    top()->close();

    // A name with a folder part is neither fetched nor shown: the tap ends without a message and
    // without a pop-up.
    open({ "CreateNoteView" },
        attachment("FILE", { { "ServerFileID", 12 }, { "FileName", "../far.pdf" } }));
    click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(top(), nullptr) << "a name that is no base name is not fetched";
}

// The editing flag overrides what a tap does for each kind tried here, so even a web clue with an
// address opens the options.
TEST_F(MultimediaItemRendererTest, WhileEditingEveryKindOffersItsOptions)
{
    AppModel::getInstance().bNoteEditable = true;
    const QVariantMap rows[] { clue("Web", { { "Url", "http://w" } }), attachment("Weblink"),
        attachment("VOICE", { { "FileName", "a.wav" } }) };
    for (const QVariantMap &row : rows) {
        SCOPED_TRACE(row["AttachmentType"].toString().toStdString());
        open({ "CreateNoteView" }, row);
        click();
        EXPECT_TRUE(shown.isEmpty());
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->popupName(), "ItemOptionPopup");
        // The pop-up must work on the same shared record as the card, so that a change made
        // through one is seen by the other. Equal contents would not be enough.
        EXPECT_TRUE(ItemRow::of(topData()["dataObj"]).sameRecord(card->row()))
            << "the row itself, not a copy";
        // On the note screen the tapped row is also stored in AppModel, attachments included; the
        // home and search screens leave that field empty.
        EXPECT_EQ(AppModel::getInstance().oRecommendationData, row);
        top()->close();
    }
}

TEST_F(MultimediaItemRendererTest, ElsewhereATapOffersOptionsAndLeavesTheClueData)
{
    for (const char *screen : { "Homescreen", "SearchView" }) {
        SCOPED_TRACE(screen);
        open({ screen }, clue("Web", { { "Url", "http://w" } }));
        click();
        EXPECT_TRUE(shown.isEmpty()) << "the address is not opened";
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->popupName(), "ItemOptionPopup");
        EXPECT_TRUE(ItemRow::of(topData()["dataObj"]).sameRecord(card->row()));
        EXPECT_TRUE(AppModel::getInstance().oRecommendationData.isEmpty());
        top()->close();
    }
}

// Name and address are trimmed before use: "  Ann Lee " arrives as "Ann Lee". The chat data
// carries the address in Type and the name in Action, which the field names do not suggest.
TEST_F(MultimediaItemRendererTest, APersonTapChatsWithABuddyOrOffersToAddThem)
{
    open({ "Homescreen", "SearchView" },
        { { "AttachmentType", "Contacts" }, { "Name", "  Ann Lee " }, { "Email", " ann@x.org  " },
            { "isFriend", "YES" } });
    click();
    // Lets pending events run once, so a change of screen that waits in the event queue has
    // happened before the stack is examined. The length stays 2 because the chat takes the place
    // of SearchView above Homescreen.
    QTest::qWait(0);
    ScreenStack *screens = stage->screens();
    EXPECT_EQ(screens->length(), 2) << "the search screen gives way to the chat";
    EXPECT_EQ(screens->activeScreenName(), "UserChatView");
    const OptionDataClass chat = screens->activeScreen()->data().value<OptionDataClass>();
    EXPECT_EQ(chat.Type, "ann@x.org");
    EXPECT_EQ(chat.Action, "Ann Lee");

    open({ "SearchView" },
        { { "AttachmentType", "Contacts" }, { "Name", "Bob" }, { "Email", "bob@x.org" },
            { "isFriend", "NO" } });
    click();
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->popupName(), "AddContactsPopup");
    EXPECT_EQ(topData()["srchEmail"], "bob@x.org");
}

// A card is reused for other rows, so a value that is no row has to remove the old title and also
// disarm the tap; otherwise a click would still open "Memo".
TEST_F(MultimediaItemRendererTest, AnEmptyOrForeignValueClearsTheCard)
{
    open({ "CreateNoteView" }, attachment("VOICE", { { "AttachmentTitle", "Memo" } }));
    card->setData(QVariant());
    EXPECT_TRUE(card->row().isNull());
    EXPECT_EQ(card->titleText(), "");
    click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(top(), nullptr);
}

} // namespace

TEST_F(MultimediaItemRendererTest, ACardIsMeasuredAtTheWidthAskedBeforeItHasOne)
{
    // A list measures a card before it gives it its width.
    open({ "CreateNoteView" }, attachment("VOICE"), 480);
    // Qt starts a child widget at 100 by 30 pixels. A height worked out from the card's present
    // width instead of the argument would wrap the texts differently and not match the card that
    // is already 480 wide.
    Card fresh(stage->screens()->activeScreen());
    fresh.setData(ItemRow(attachment("VOICE")).toVariant());
    EXPECT_EQ(fresh.heightForWidth(480), card->heightForWidth(480));
    EXPECT_EQ(fresh.heightForWidth(480), card->height());
}
