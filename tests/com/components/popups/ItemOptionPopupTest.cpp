/*
 * Checks a pop-up that lists what can be done with an attachment or a clue: the options it offers,
 * its heading, and what a pick sets off. The static helpers are called directly with row maps,
 * while other tests open the pop-up on a named screen through openOn and then select a label or
 * tap a row. The outcome of a pick is caught in one of three places: a broadcast in sent, a
 * browser address in opened, or a follow-up pop-up on top of the model's stack. The model, the
 * event bus and the browser opener are shared by the whole process, so SetUp and TearDown put
 * state back around each test.
 */
#include "com/components/popups/ItemOptionPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/ItemOptionRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/SelectedDateDataClass.h"
#include "storage/StorageLocations.h"
#include "support/CutParts.h"
#include "support/TempAppDir.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// An attachment row whose defaults the tests override field by field. The stored FileName starts
// with "th_", which answers for media leave out ("pic.jpg"). ItemSize 2048 reads as "2 KB" in a
// heading, and with ServerFileID 0 a view is answered without looking for a local file.
QVariantMap item(const QString &kind, const QString &title = {})
{
    return { { "AttachmentType", kind }, { "UNoteID", "N1" }, { "UNoteAttachmentID", "A7" },
        { "AttachmentTitle", title }, { "OriginalFileName", "IMG_0001.jpg" },
        { "FileName", "th_pic.jpg" }, { "ItemSize", 2048 }, { "ServerFileID", 0 },
        { "isSynced", 1 }, { "CreatedDateTime", QDateTime(QDate(2024, 3, 5), QTime(15, 7)) } };
}

// A clue is known by URecommendationID and has no UNoteAttachmentID. It carries no address, so a
// test that needs one adds it.
QVariantMap clue(const QString &type)
{
    return { { "AttachmentType", "RECOMMENDATION" }, { "UNoteID", "N1" },
        { "URecommendationID", "R3" }, { "RecommendationType", type }, { "isSynced", 0 },
        { "CreatedDateTime", QDateTime(QDate(2024, 3, 5), QTime(15, 7)) } };
}

// One broadcast, with the state of the stack at the moment it arrived. That has to be noted inside
// the listener, since by the time select returns the pop-up has left the stack anyway.
struct Sent
{
    OptionDataClass data;
    bool optionsOnStack;
};

class ItemOptionPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        model.clearPopups();
        // Cleared because the editor's "View" reads its address from this shared row, and one left
        // by another test would be opened instead.
        model.oRecommendationData.clear();
        PopupStackBinding::bind(stage);
        stage.show();
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                // dataAs gives null for a payload of another type, so such events are passed over.
                // The payload is copied, as the event need not outlive this call.
                if (const auto *data = e.dataAs<OptionDataClass>())
                    sent.append({ *data, popup && model.popupArray.contains(popup.data()) });
            });
        // Takes the place of a browser: the address is recorded and true reports it as opened.
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened.append(url.toString());
            return true;
        });
    }

    void TearDown() override
    {
        // The opener holds this, so it has to be dropped before the fixture is destroyed.
        SystemBrowser::setOpener(nullptr);
        model.clearPopups();
        model.oRecommendationData.clear();
    }

    // Makes the screen active before the pop-up is constructed, because the pop-up decides then
    // whether it is in the editor. The reference is good until the pop-up is deleted; the popup
    // member turns null at that point and can be tested.
    ItemOptionPopup &openOn(
        const QString &screen, const QVariantMap &row, const QString &optType = {})
    {
        // A screen that is already active is not pushed again, so loops on one screen don't pile
        // up copies of it.
        if (stage.screens()->activeScreenName() != screen)
            stage.screens()->pushScreen(UiRegistry::screen(screen));
        auto *p = new ItemOptionPopup(
            { { "dataObj", ItemRow(row).toVariant() }, { "optType", optType } });
        p->open(stage.screens()->activeScreen(), true);
        popup = p;
        return *p;
    }

    // Closed and off the stack; the object itself goes later.
    bool optionsGone() const
    {
        return (!popup || !popup->isOpen()) && !model.popupArray.contains(popup.data());
    }

    // qobject_cast gives null for a pop-up of any other class, so callers assert on the result
    // before using it.
    PlaceholderPopup *topPlaceholder() const
    {
        return qobject_cast<PlaceholderPopup *>(model.topPopup());
    }

    AppModel &model = AppModel::getInstance();
    // Declared ahead of stage, so it is built first and destroyed after it.
    TempAppDir dir;
    Stage stage { DeviceProfile::byName("phone-low") };
    QObject listener;
    QPointer<ItemOptionPopup> popup;
    QList<Sent> sent;
    QStringList opened;
};

// optionsFor works from its three arguments, so no pop-up is opened. "DELETE_ONLY" leaves just
// "Delete", and a "Maps" clue gets no options. Otherwise "Open Note" leads outside the editor and
// is dropped inside it. For voice, picture, file and video rows an empty title gives "Add Comment"
// and a filled one "Edit Comment".
TEST_F(ItemOptionPopupTest, OptionsFollowTheKindTheCommentAndTheEditor)
{
    struct Case
    {
        QVariantMap row;
        const char *optType;
        bool inEditor;
        QStringList options;
    };
    const QList<Case> cases {
        { clue("Web"), "", true, { "View", "Delete" } },
        { clue("RelatedSearch"), "", false, { "Open Note", "View", "Delete" } },
        { clue("Maps"), "", false, {} },
        { item("QuickNote", "hi"), "DELETE_ONLY", false, { "Delete" } },
        { item("QuickNote", "hi"), "", false, { "Open Note", "Delete" } },
        { item("VOICE"), "", true, { "Play", "Add Comment", "Delete" } },
        { item("VOICE", "talk"), "", true, { "Play", "Edit Comment", "Delete" } },
        { item("VOICE"), "", false, { "Open Note", "Play", "Add Comment", "Delete" } },
        { item("VOICE", "talk"), "", false, { "Open Note", "Play", "Edit Comment", "Delete" } },
        { item("Weblink", "site"), "", true, { "View", "Edit", "Delete" } },
        { item("Weblink"), "", false, { "Open Note", "View", "Edit", "Delete" } },
        { item("PICTURE"), "", true, { "View", "Add Comment", "Delete" } },
        { item("FILE", "doc"), "", true, { "View", "Edit Comment", "Delete" } },
        { item("VIDEO"), "", false, { "Open Note", "View", "Add Comment", "Delete" } },
        { item("PICTURE", "x"), "", false, { "Open Note", "View", "Edit Comment", "Delete" } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ItemOptionPopup::optionsFor(c.row, QString::fromLatin1(c.optType), c.inEditor),
            c.options)
            << qPrintable(c.row.value("AttachmentType").toString()) << " editor " << c.inEditor;
    }
}

TEST_F(ItemOptionPopupTest, TheEditorIsTheActiveScreenWhenThePopupIsMade)
{
    ItemOptionPopup &inEditor = openOn("CreateNoteView", item("VOICE"));
    EXPECT_EQ(inEditor.options(), QStringList({ "Play", "Add Comment", "Delete" }));
    // The labels of the rows on show are compared with options(), so the list and its widgets
    // can't drift apart.
    QStringList shown;
    for (ItemOptionRenderer *row : inEditor.optionRows())
        shown.append(row->label());
    EXPECT_EQ(shown, inEditor.options());
    inEditor.close();

    // The editor was pushed first and this screen goes on after it, so "Open Note" coming back
    // shows that the active screen is what counts.
    ItemOptionPopup &elsewhere = openOn("ShowAllView", item("VOICE"));
    EXPECT_EQ(elsewhere.options().first(), "Open Note");
}

// Sizes are cut down, not rounded: 2047 bytes is 1 KB. Megabytes start above 1024 KB, so 1024 *
// 1024 bytes still reads 1024 KB, while 1025 * 1024 gives 1025 / 1024 = 1 MB. No larger unit
// follows, and five gigabytes read 5120 MB.
TEST_F(ItemOptionPopupTest, SizeTextInBytesKilobytesAndMegabytes)
{
    struct Case
    {
        qint64 bytes;
        const char *text;
    };
    // The 5 is widened to qint64 first, since 5 * 1024 * 1024 * 1024 is 5368709120 and does not
    // fit a 32-bit int.
    for (const Case &c : { Case { 0, " (0 bytes)" }, Case { 1023, " (1023 bytes)" },
             Case { 1024, " (1 KB)" }, Case { 2047, " (1 KB)" }, Case { 1024 * 1024, " (1024 KB)" },
             Case { 1025 * 1024, " (1 MB)" },
             Case { qint64(5) * 1024 * 1024 * 1024, " (5120 MB)" } })
        EXPECT_EQ(ItemOptionPopup::sizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(ItemOptionPopupTest, HeadNamesTheItemAndIsCutAfterFiftyFiveCharacters)
{
    // The name falls back in steps, with an empty string counting as absent: the title, then
    // OriginalFileName, then FileName without its "th_".
    QVariantMap row = item("PICTURE");
    EXPECT_EQ(ItemOptionPopup::headFor(row), "IMG_0001.jpg (2 KB)");
    row["AttachmentTitle"] = "Beach";
    EXPECT_EQ(ItemOptionPopup::headFor(row), "Beach (2 KB)");
    row["AttachmentTitle"] = "";
    row["OriginalFileName"] = "";
    EXPECT_EQ(ItemOptionPopup::headFor(row), "th_pic.jpg (2 KB)");

    // A web link's heading is its title alone, with no size, although the row has an ItemSize.
    QVariantMap link = item("Weblink", "My site");
    EXPECT_EQ(ItemOptionPopup::headFor(link), "My site");

    // The date text is taken from a real heading instead of being written out, so the test does
    // not fix a date format. The clue rows share the same CreatedDateTime, which lets this one
    // string serve for them too.
    const QString date = ItemOptionPopup::headFor(item("QuickNote")).section("added on - ", 1);
    EXPECT_FALSE(date.isEmpty());
    EXPECT_EQ(
        ItemOptionPopup::headFor(item("QuickNote", "text")), "QuickText \nadded on - " + date);
    EXPECT_EQ(ItemOptionPopup::headFor(clue("News")), "News Clue \nadded on - " + date);

    // The limit itself is the edge: 55 characters stay whole, while 56 become the first 55 plus
    // three dots, 58 in all.
    const QString exact(55, QLatin1Char('h'));
    EXPECT_EQ(ItemOptionPopup::cutHead(exact), exact);
    EXPECT_EQ(ItemOptionPopup::cutHead(exact + "j"), exact + "...");

    ItemOptionPopup &shown = openOn("ShowAllView", item("Weblink", QString(56, QLatin1Char('w'))));
    EXPECT_EQ(shown.headText(), QString(55, QLatin1Char('w')) + "...");
}

TEST_F(ItemOptionPopupTest, TheHeadShowsEveryLineItWrapsTo)
{
    struct Case
    {
        QVariantMap row;
        const char *screen;
        const char *optType;
    };
    const Case cases[] {
        { item("QuickNote", "text"), "ShowAllView", "" },
        // One option below a two-line head.
        { item("QuickNote", "text"), "CreateNoteView", "DELETE_ONLY" },
        { clue("RelatedSearch"), "ShowAllView", "" },
        { item("PICTURE", "A comment long enough to wrap over two lines"), "ShowAllView", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.value("AttachmentType").toString().toStdString() + " " + c.optType);
        ItemOptionPopup &shown = openOn(c.screen, c.row, c.optType);
        // Gives the event loop time to lay the pop-up out, as the sizes mean nothing before that.
        QTest::qWait(20);
        const QLabel *head = shown.findChild<QLabel *>("itemOptionHead");
        ASSERT_TRUE(head);
        // heightForWidth is the height the wrapped text needs at the width it was given, so a
        // lower label would lose a line.
        EXPECT_GE(head->height(), head->heightForWidth(head->width())) << "the head is cut";
        EXPECT_TRUE(shown.rect().contains(head->geometry()));
        const QScrollArea *list = shown.findChild<QScrollArea *>();
        ASSERT_TRUE(list);
        EXPECT_GT(list->geometry().top(), head->geometry().bottom()) << "the list covers the head";
        // The parts are joined into one string, so a failure prints which of them stick out.
        EXPECT_EQ(partsOutside(&shown).join(", ").toStdString(), "");
        shown.close();
        // Empties the stack for the next case, even if the close has not yet finished.
        model.clearPopups();
    }
}

// The pop-up must leave the stack before it broadcasts, so a listener that opens a pop-up of its
// own does not find the options still there.
TEST_F(ItemOptionPopupTest, DeletesAnswerOffTheStackWithTheRowsFields)
{
    ItemOptionPopup &picture = openOn("ShowAllView", item("PICTURE"));
    picture.select("Delete");
    ASSERT_EQ(sent.size(), 1);
    const OptionDataClass &d = sent[0].data;
    EXPECT_FALSE(sent[0].optionsOnStack);
    EXPECT_EQ(d.Action, "DELETE_ATTACHMENT_ITEM");
    EXPECT_EQ(d.Mode, "PICTURE");
    EXPECT_EQ(d.selContextID, "A7");
    EXPECT_EQ(d.isSynced, 1);
    // The fields don't go over by name: ItemSize travels in totalScrollSize as a floating-point
    // number and OriginalFileName in EvtRemName, while FileName loses its "th_".
    EXPECT_EQ(d.totalScrollSize, 2048.0);
    EXPECT_EQ(d.EvtRemName, "IMG_0001.jpg");
    EXPECT_EQ(d.FileName, "pic.jpg");
    EXPECT_TRUE(optionsGone());

    sent.clear();
    openOn("ShowAllView", clue("Images")).select("Delete");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].optionsOnStack);
    EXPECT_EQ(sent[0].data.Action, "DELETE_RECOMMENDATION");
    EXPECT_EQ(sent[0].data.Mode, "RECOMMENDATION");
    EXPECT_EQ(sent[0].data.selContextID, "R3");

    sent.clear();
    openOn("ShowAllView", clue("Web")).select("Attach to note");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data.Action, "ATTACH_RECOMMENDATION");
    // Unlike the delete above, this answer leaves selContextID empty although the row has a
    // URecommendationID.
    EXPECT_TRUE(sent[0].data.selContextID.isEmpty());
}

// White space at the ends is trimmed before the length is measured. The third text has 154
// characters, trims to 150 and passes whole, while 151 without any space are cut to 150 plus three
// dots.
TEST_F(ItemOptionPopupTest, QuickTextDeleteCarriesTheTextCutAfterOneHundredFifty)
{
    struct Case
    {
        QString text;
        QString passed;
    };
    const QString exact(150, QLatin1Char('q'));
    for (const Case &c : { Case { exact, exact }, Case { exact + "r", exact + "..." },
             Case { "  " + exact + " \n", exact } }) {
        sent.clear();
        openOn("NotebookContextView", item("QuickNote", c.text), "DELETE_ONLY").select("Delete");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_FALSE(sent[0].optionsOnStack);
        EXPECT_EQ(sent[0].data.Mode, "QuickNote");
        EXPECT_EQ(sent[0].data.selContextID, "A7");
        EXPECT_EQ(sent[0].data.EvtRemName, c.passed);
    }
    // An option it does not know leaves it open.
    ItemOptionPopup &open = openOn("NotebookContextView", item("QuickNote", "x"));
    // "View" is not among a quick note's options, so nothing is chosen and the pop-up has no
    // reason to close.
    open.select("View");
    EXPECT_TRUE(popup);
    EXPECT_TRUE(open.isOpen());
}

TEST_F(ItemOptionPopupTest, ViewShowsTheItemUnderItsMediaNameAndSampleType)
{
    QVariantMap sample = item("PICTURE");
    // The note's ID sets Type: "Sample_2" gives "Sample", while the "N1" used further down leaves
    // it empty.
    sample["UNoteID"] = "Sample_2";
    openOn("ShowAllView", sample).select("View");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].optionsOnStack);
    EXPECT_EQ(sent[0].data.Action, "SHOW_ATTACHMENT_ITEM");
    EXPECT_EQ(sent[0].data.Mode, "PICTURE");
    EXPECT_EQ(sent[0].data.FileName, "pic.jpg");
    EXPECT_EQ(sent[0].data.Type, "Sample");

    sent.clear();
    // Link rows use these fields in another way: OriginalFileName holds the address and FileName
    // the link's name. "View" therefore puts OriginalFileName into the answer's FileName.
    QVariantMap link = item("Weblink", "site");
    link["OriginalFileName"] = "https://example.org/a";
    openOn("ShowAllView", link).select("View");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data.Mode, "Weblink");
    EXPECT_EQ(sent[0].data.FileName, "https://example.org/a");
    EXPECT_TRUE(sent[0].data.Type.isEmpty());
}

// A row with a ServerFileID is answered at once if its file is in the media folder. If not,
// nothing is broadcast, and the download pop-up is handed the same Action, Mode and FileName that
// the broadcast would have carried.
TEST_F(ItemOptionPopupTest, ServerFileIsShownWhenHereElseDownloaded)
{
    QVariantMap shared = item("VOICE");
    shared["FileName"] = "th_talk.m4a";
    shared["ServerFileID"] = 88;
    shared["ItemSize"] = 4096;
    openOn("ShowAllView", shared).select("Play");
    EXPECT_TRUE(sent.isEmpty());
    PlaceholderPopup *download = topPlaceholder();
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->popupName(), "DownloadingServerFilePopup");
    // A single entry shows that the options left the stack and are not waiting underneath the
    // download.
    EXPECT_EQ(model.popupArray.size(), 1);
    const QVariantMap handed = download->data().toMap();
    EXPECT_EQ(handed.value("ServerFileID").toLongLong(), 88);
    EXPECT_EQ(handed.value("ServerFileSize").toLongLong(), 4096);
    EXPECT_EQ(handed.value("Action").toString(), "SHOW_ATTACHMENT_ITEM");
    EXPECT_EQ(handed.value("Mode").toString(), "VOICE");
    EXPECT_EQ(handed.value("FileName").toString(), "talk.m4a");
    download->close();

    // The folder is made first, since opening a file for writing does not create its directories.
    // The file goes in without "th_", the name the pop-up looks for.
    QDir().mkpath(StorageLocations::internalMediaFolder());
    QFile file(QDir(StorageLocations::internalMediaFolder()).filePath("talk.m4a"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte against a row that says 4096: being there is what counts, not the size.
    file.write("x");
    file.close();
    openOn("ShowAllView", shared).select("Play");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data.Action, "SHOW_ATTACHMENT_ITEM");
    EXPECT_EQ(sent[0].data.FileName, "talk.m4a");
}

// The follow-up must be the sole entry on the stack, so the options have to be gone before it
// opens. The maps are compared whole, so a key too many fails as well.
TEST_F(ItemOptionPopupTest, FollowUpsOpenOnTopOnceTheOptionsHaveGone)
{
    struct Case
    {
        QVariantMap row;
        const char *label;
        const char *followUp;
        QVariantMap handed;
    };
    // For a link's "Edit", linkName is the stored FileName unchanged, "th_" included, because it
    // is the link's name and not a media file's.
    const QList<Case> cases {
        { item("PICTURE"), "Add Comment", "AttachCommentPopup",
            { { "comment", "" }, { "itemID", "A7" }, { "itemType", "PICTURE" } } },
        { item("VOICE", "talk"), "Edit Comment", "AttachCommentPopup",
            { { "comment", "talk" }, { "itemID", "A7" }, { "itemType", "VOICE" } } },
        { item("Weblink", "site"), "Edit", "AddWebLinkPopup",
            { { "itemID", "A7" }, { "linkName", "th_pic.jpg" }, { "linkURL", "IMG_0001.jpg" },
                { "editMode", true } } },
    };
    for (const Case &c : cases) {
        openOn("CreateNoteView", c.row).select(QString::fromLatin1(c.label));
        EXPECT_TRUE(optionsGone()) << c.label;
        PlaceholderPopup *next = topPlaceholder();
        ASSERT_NE(next, nullptr) << c.label;
        EXPECT_EQ(next->popupName(), c.followUp);
        EXPECT_EQ(model.popupArray.size(), 1) << c.label;
        EXPECT_EQ(next->data().toMap(), c.handed) << c.label;
        next->close();
    }
}

TEST_F(ItemOptionPopupTest, ClueViewOpensItsAddressWithASchemeAndCloses)
{
    struct Case
    {
        const char *type;
        QVariantMap fields;
        const char *opened; // nullptr: nothing
    };
    const QList<Case> cases {
        { "Web", { { "Url", "example.com/a" } }, "http://example.com/a" },
        // A scheme somewhere inside is not the address's own.
        { "News", { { "Url", "news.example/r?to=https://x.example" } },
            "http://news.example/r?to=https://x.example" },
        { "Web", { { "Url", "javascript:alert('http://x')" } }, nullptr },
        { "Videos", { { "MediaUrl", "http://v.example/1" } }, "http://v.example/1" },
        { "Images", { { "MediaUrl", "" }, { "SourceUrl", "img.example" } }, "http://img.example" },
        { "RelatedSearch", { { "BingUrl", "" }, { "SourceUrl", "https://s.example" } },
            "https://s.example" },
        { "Web", {}, nullptr },
    };
    for (const Case &c : cases) {
        opened.clear();
        QVariantMap row = clue(QString::fromLatin1(c.type));
        row.insert(c.fields);
        openOn("ShowAllView", row).select("View");
        EXPECT_EQ(opened, c.opened ? QStringList { QString::fromLatin1(c.opened) } : QStringList())
            << c.type;
        EXPECT_TRUE(optionsGone()) << c.type;
    }

    // In the note editor the addresses come from the card's shared row.
    opened.clear();
    // The shared row and the row handed to the pop-up hold different addresses, so the result
    // tells which one was read.
    model.oRecommendationData = clue("Web");
    model.oRecommendationData.insert("Url", "https://editor.example");
    QVariantMap row = clue("Web");
    row.insert("Url", "https://other.example");
    openOn("CreateNoteView", row).select("View");
    EXPECT_EQ(opened, QStringList { "https://editor.example" });
}

// One name climbs out of its folder, one holds a caret, and "th_" is empty once its prefix is cut.
// "View" needs the name, so it closes without an answer. "Delete" still goes out with an empty
// FileName, since selContextID is enough to say which item is meant.
TEST_F(ItemOptionPopupTest, UnsafeStoredNamesAreNeverPassedOn)
{
    for (const char *name : { "../../etc/passwd", "a^b.jpg", "th_" }) {
        sent.clear();
        QVariantMap row = item("FILE");
        row["FileName"] = name;
        openOn("ShowAllView", row).select("View");
        EXPECT_TRUE(sent.isEmpty()) << name;
        EXPECT_FALSE(model.hasPopups()) << name;

        openOn("ShowAllView", row).select("Delete");
        ASSERT_EQ(sent.size(), 1) << name;
        EXPECT_TRUE(sent[0].data.FileName.isEmpty()) << name;
        EXPECT_EQ(sent[0].data.selContextID, "A7");
    }
}

// A link's FileName is a name to show, not a file on disk, so a slash in it goes through. A caret
// empties the name but does not hold back the delete.
TEST_F(ItemOptionPopupTest, AWebLinkDeleteCarriesItsNameUnlessItHoldsACaret)
{
    for (const auto &[name, passed] :
        { std::pair { "News / today", "News / today" }, std::pair { "a^b", "" } }) {
        sent.clear();
        QVariantMap link = item("Weblink", "site");
        link["FileName"] = name;
        openOn("ShowAllView", link).select("Delete");
        ASSERT_EQ(sent.size(), 1) << name;
        EXPECT_EQ(sent[0].data.FileName, passed) << name;
        EXPECT_EQ(sent[0].data.Mode, "Weblink");
    }
}

// DATE_SELECTED can carry other payloads, so the event's name alone must not count as a pick. A
// bare string and an OptionDataClass that both say "Delete" are sent first and have to leave the
// pop-up as it was.
TEST_F(ItemOptionPopupTest, RowTapsSelectAndOtherPayloadsAreIgnored)
{
    ItemOptionPopup &options = openOn("ShowAllView", item("PICTURE"));
    TovraEvent::getInstance().broadcast(QString(TovraEvent::DATE_SELECTED), QString("Delete"));
    OptionDataClass notAPick;
    notAPick.Status = "Delete";
    TovraEvent::getInstance().broadcast(QString(TovraEvent::DATE_SELECTED), notAPick);
    EXPECT_TRUE(sent.isEmpty());
    // Fatal on purpose: the options reference is used below and would dangle if the pop-up had
    // been deleted.
    ASSERT_TRUE(popup);

    // Another listener still sees the options on top when the pick arrives.
    QObject other;
    QString topWhenPicked;
    TovraEvent::getInstance().addEventListener(QString(TovraEvent::DATE_SELECTED), &other,
        [&](const TovraAbstractEvent &) { topWhenPicked = model.topPopupName(); });
    // The last row of a picture's options is "Delete". Its tap is heard by other listeners while
    // the options are still on top, and the answer to it follows in the same call.
    options.optionRows().last()->tap();
    EXPECT_EQ(topWhenPicked, "ItemOptionPopup");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data.Action, "DELETE_ATTACHMENT_ITEM");
}

TEST_F(ItemOptionPopupTest, RegisteredByName)
{
    // Has to come before createPopup, which finds the class by this registered name.
    ItemOptionPopup::registerWithUi();
    // The row goes in as a plain map here, where openOn passes it through ItemRow first.
    Popup *made = UiRegistry::createPopup(
        "ItemOptionPopup", QVariantMap { { "dataObj", item("VOICE") }, { "optType", "" } });
    auto *options = qobject_cast<ItemOptionPopup *>(made);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->popupName(), "ItemOptionPopup");
    // No screen has been pushed in this test, so the pop-up is not in the editor and a voice row
    // gets "Open Note" besides its other three options.
    EXPECT_EQ(options->options().size(), 4);
    // This pop-up was not opened on a screen, so the test still owns it and deletes it.
    delete made;
}

} // namespace
