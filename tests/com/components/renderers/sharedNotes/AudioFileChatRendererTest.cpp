/*
 * Binds AudioFileChatRenderer bubbles to hand-made chat rows and checks their name line, icon,
 * side, and what a tap does. A row from clip or groupClip goes through bubbleFor, which gives it a
 * rowid, adds it to host.rows and binds the bubble; click then plays the tap. The effect shows up
 * in one of two places: a download pop-up on top of the stage, or an entry in shown. Because shown
 * keeps growing within a test, it is emptied before a tap whose requests are counted. Files are
 * placed with put before the bubble that should find them is bound or refreshed.
 */
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/sharedNotes/ChatMediaFixture.h"
#include "com/utils/MediaFolder.h"

#include <optional>

namespace {

// A received one-to-one row with working defaults. Keys in more win, because insert replaces a
// value that is already there.
QVariantMap clip(const QString &kind, const QString &fileName, QVariantMap more = {})
{
    QVariantMap row { { "NotificationType", kind }, { "FileName", fileName }, { "FileSize", 2000 },
        { "DbName", "31" }, { "ShareType", "RECEIVED" }, { "NoteTitle", "Memo" },
        { "isSelected", false } };
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// A group row has no NoteTitle unless more brings one, which is what lets the tests see where the
// title comes from.
QVariantMap groupClip(const QString &sender, QVariantMap more = {})
{
    QVariantMap row { { "NotificationType", "VOICE" }, { "FileName", "v.m4a" },
        { "FileSize", 2000 }, { "DbName", "31" }, { "ShareType", "GROUP_MESSAGE" },
        { "SentByEmail", sender }, { "SentByName", "Ann" }, { "Message", "Hello" },
        { "isSelected", false } };
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

using AudioFileChatRendererTest = ChatMediaFixture;
using Place = ChatMediaFixture::Place;

// The number is cut, not rounded: 2000 / 1024 is 1.95 and reads 1 KB. The last two cases sit on
// the edges: 1023 still counts in bytes, and exactly 1048576 still reads as 1024 KB, not 1 MB.
TEST_F(AudioFileChatRendererTest, NameLineCarriesTheSizeText)
{
    const QPair<qint64, QString> cases[] { { 2000, "Memo ( 1 KB ) " },
        { 500, "Memo ( 500 bytes ) " }, { 3500000, "Memo ( 3 MB ) " },
        { 1023, "Memo ( 1023 bytes ) " }, { 1048576, "Memo ( 1024 KB ) " } };
    auto *bubble = bubbleFor<AudioFileChatRenderer>(clip("VOICE", "m.m4a"));
    for (const auto &[bytes, line] : cases) {
        SCOPED_TRACE(bytes);
        // One bubble is bound again and again, so each line must fully replace the one before. The
        // rowid 1 is the one bubbleFor gave the first row.
        bubble->setData(clip("VOICE", "m.m4a", { { "FileSize", bytes }, { "rowid", 1 } }));
        EXPECT_EQ(bubble->nameLine(), line);
    }
}

// Present rows play or open; missing ones download.
TEST_F(AudioFileChatRendererTest, PresenceDecidesTheIconAndTheTap)
{
    // An empty place means the file is written nowhere. The missing flag then decides both the
    // icon and which branch of the tap is checked.
    struct Case
    {
        const char *name;
        QString kind;
        QString fileName;
        std::optional<Place> place;
        QString icon;
        bool missing;
    };
    const Case cases[] {
        { "voice on the external root", "VOICE", "v.m4a", Place::ExternalMedia, "Card_Audio_Black",
            false },
        { "file only in app storage is present", "FILE", "d.pdf", Place::InternalMedia,
            "Card_Attach_Black", false },
        { "voice missing", "VOICE", "v.m4a", std::nullopt, "Card_Audio_Black", true },
        { "file missing, stored with a thumbnail prefix", "FILE", "th_d.pdf", std::nullopt,
            "Card_Attach_Black", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The third case looks for the same v.m4a that the first one wrote, so every case needs an
        // application folder of its own.
        TempAppDir fresh;
        if (c.place)
            put(*c.place, c.fileName);
        auto *bubble = bubbleFor<AudioFileChatRenderer>(clip(c.kind, c.fileName));
        EXPECT_EQ(bubble->kindIcon(), c.icon);
        EXPECT_EQ(bubble->hasDownloadIcon(), c.missing);
        // The icon widget is there once whether the file is present or not, so finding the child
        // says nothing about a missing file; hasDownloadIcon does.
        EXPECT_EQ(bubble->findChildren<QWidget *>("downloadIcon").size(), 1);

        shown.clear();
        click(bubble);
        if (c.missing) {
            EXPECT_TRUE(shown.isEmpty());
            ASSERT_NE(top(), nullptr);
            EXPECT_EQ(top()->popupName(), "DownloadingServerFilePopup");
            const QVariantMap d = topData();
            // DbName is the string "31" in the row and reaches the pop-up as the number 31.
            EXPECT_EQ(d["ServerFileID"], 31);
            EXPECT_EQ(d["ServerFileSize"].toLongLong(), 2000);
            EXPECT_EQ(d["Action"], "SHOW_CHAT_MEDIA");
            EXPECT_EQ(d["Mode"], c.kind);
            // The download asks for the name that mediaNameOf makes of the stored one, while a
            // present file is shown under its stored name.
            EXPECT_EQ(d["FileName"], MediaFolder::mediaNameOf(c.fileName));
            EXPECT_EQ(d["Type"], "") << "no thumbnail is fetched";
            EXPECT_TRUE(bubble->isWaiting());
            closePopups();
        } else {
            EXPECT_EQ(top(), nullptr);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].Action, "SHOW_ATTACHMENT_ITEM");
            EXPECT_EQ(shown[0].Mode, c.kind);
            EXPECT_EQ(shown[0].Type, "");
            EXPECT_EQ(shown[0].FileName, c.fileName) << "unchanged";
        }
        delete bubble;
    }
}

// Both clips start missing and both are tapped; one refresh event then reaches both bubbles.
// Waiting has to end for each, but only the one whose file is on disk may lose its icon.
TEST_F(AudioFileChatRendererTest, RefreshDropsTheIconOnlyWhenTheFileArrived)
{
    auto *failed = bubbleFor<AudioFileChatRenderer>(clip("FILE", "a.pdf"));
    auto *fetched = bubbleFor<AudioFileChatRenderer>(clip("VOICE", "b.m4a"));
    click(failed);
    closePopups();
    click(fetched);
    closePopups();
    // The pop-ups above download nothing, so this put plays the arrival of the second file.
    put(Place::ExternalMedia, "b.m4a");
    AppModel::getInstance().dispatchEvent(QStringLiteral("RefreshChatMedia"));

    EXPECT_FALSE(fetched->hasDownloadIcon());
    EXPECT_TRUE(failed->hasDownloadIcon()) << "a failed or cancelled download keeps the icon";
    EXPECT_FALSE(failed->isWaiting());
    EXPECT_FALSE(fetched->isWaiting());

    shown.clear();
    click(failed);
    EXPECT_NE(top(), nullptr) << "and the tap that downloads";
    closePopups();
    click(fetched);
    // Exactly one request after two taps also proves that the tap on the failed clip showed
    // nothing.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].FileName, "b.m4a");
}

TEST_F(AudioFileChatRendererTest, UnsafeNamesAreMissingAndATapFetchesNothing)
{
    // With this file in the media folder, "../tovra/x.pdf" would lead to a real file. Reporting it
    // as missing therefore shows that the name itself is refused, not that the file was not found.
    put(Place::ExternalMedia, "x.pdf");
    for (const char *name : { "../tovra/x.pdf", "a\\x.pdf", "" }) {
        SCOPED_TRACE(name);
        auto *bubble = bubbleFor<AudioFileChatRenderer>(clip("FILE", name));
        EXPECT_TRUE(bubble->hasDownloadIcon());
        shown.clear();
        click(bubble);
        EXPECT_EQ(top(), nullptr);
        EXPECT_TRUE(shown.isEmpty());
        // An ordinary missing file leaves the bubble waiting after a tap; here no download starts,
        // so there is nothing to wait for.
        EXPECT_FALSE(bubble->isWaiting());
        delete bubble;
    }
}

TEST_F(AudioFileChatRendererTest, GroupRowsTakeTheirNameFromMessageAndNameTheSender)
{
    host.group = true;
    const QDateTime now(QDate(2014, 3, 5), QTime(10, 0), Qt::UTC);
    // The zone must be set before toLocalTime below. Kolkata is 5:30 ahead of UTC, so 9:37 becomes
    // 15:07 on the same local day and reads "at 3:07 pm".
    ScopedClock clock(now, "Asia/Kolkata");
    const QDateTime sent = QDateTime(QDate(2014, 3, 5), QTime(9, 37), Qt::UTC).toLocalTime();

    auto *buddy
        = bubbleFor<AudioFileChatRenderer>(groupClip("ann@x.org", { { "SharedDateTime", sent } }));
    EXPECT_EQ(buddy->nameLine(), "Hello ( 1 KB ) ");
    EXPECT_EQ(host.rows[0]["NoteTitle"], "Hello") << "written back into the row";
    EXPECT_EQ(buddy->timeLine(), "Ann - at 3:07 pm");

    // This row brings its own NoteTitle, so Message does not replace it. Sent by the signed-in
    // address, it also shows no sender name and stands further right.
    auto *own = bubbleFor<AudioFileChatRenderer>(groupClip("me@x.org",
        { { "NoteTitle", "Song" }, { "NotificationType", "FILE" }, { "SharedDateTime", sent } }));
    EXPECT_EQ(own->nameLine(), "Song ( 1 KB ) ");
    EXPECT_EQ(host.rows[1]["Message"], "Hello");
    EXPECT_EQ(own->timeLine(), "at 3:07 pm");
    EXPECT_GT(
        own->findChild<QWidget *>("fileBody")->x(), buddy->findChild<QWidget *>("fileBody")->x());

    // Stored as "FILES", handed over as "FILE": opened like any file.
    put(Place::InternalMedia, "v.m4a");
    // The bubble was first bound while v.m4a was missing. It is bound again now that the file
    // exists, so the tap shows it instead of downloading.
    own->setData(host.rows[1]);
    EXPECT_EQ(own->kindIcon(), "Card_Attach_Black");
    click(own);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Mode, "FILE");
    EXPECT_EQ(shown[0].FileName, "v.m4a");
}

// The host has two rows, the text at index 0 and the clip at index 1, both selected at the start.
// Each click flips only the clip, and Copy has a text only while exactly one row is selected.
TEST_F(AudioFileChatRendererTest, SelectionCopiesTheTitleOrAGroupMessageAndOpensNothing)
{
    host.group = true;
    // A group text row keeps its text in Message.
    host.rows.append(
        { { "rowid", 100 }, { "NotificationType", "TEXT" }, { "ShareType", "GROUP_MESSAGE" },
            { "Message", "Hi all" }, { "NoteTitle", "" }, { "isSelected", true } });
    auto *bubble = bubbleFor<AudioFileChatRenderer>(
        groupClip("ann@x.org", { { "NoteTitle", "Memo" }, { "isSelected", true } }));
    AppModel::getInstance().isChatSelectionModeOn = true;

    click(bubble); // deselects the clip: the text row is the one left
    EXPECT_EQ(host.copyText, "Hi all");
    EXPECT_EQ(host.copyShown, true);
    click(bubble);
    EXPECT_EQ(host.copyText, "") << "two selected";
    EXPECT_EQ(host.copyShown, false);

    // The text row is changed behind the bubble's back, so the next click leaves nothing selected
    // and the one after it leaves the clip alone. The clip's text is then its NoteTitle "Memo",
    // not its Message "Hello".
    host.rows[0]["isSelected"] = false;
    click(bubble);
    EXPECT_EQ(host.copyText, "");
    click(bubble);
    EXPECT_EQ(host.copyText, "Memo");
    EXPECT_EQ(host.copyShown, true);
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(bubble->isWaiting());
}

// Each density takes a fixed number of pixels off the stage width: on the 480 wide stage HIGH
// leaves 480 - 212 = 268. A title of 200 wide letters is far longer than any of these limits, so
// the line has to be held back.
TEST_F(AudioFileChatRendererTest, NameLineIsBoundByTheScreenWidth)
{
    const QPair<const char *, int> cases[] { { "LOW", 132 }, { "MEDIUM", 163 }, { "HIGH", 212 },
        { "VERY_HIGH", 235 }, { "VERY_VERY_HIGH", 306 } };
    for (const auto &[density, less] : cases) {
        SCOPED_TRACE(density);
        AppModel::getInstance().deviceRes = density;
        auto *bubble = bubbleFor<AudioFileChatRenderer>(
            clip("VOICE", "m.m4a", { { "NoteTitle", QString(200, u'w') } }));
        EXPECT_EQ(bubble->nameWidthLimit(), stage->width() - less);
        EXPECT_LE(bubble->findChild<QWidget *>("nameLine")->width(), stage->width() - less);
        delete bubble;
    }
}

} // namespace
