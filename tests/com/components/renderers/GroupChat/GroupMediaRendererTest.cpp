/*
 * Checks what a group media bubble does differently from a one-to-one chat: the caption comes from
 * Message and a buddy's time line begins with the sender's name. Download, display and copying are
 * run through the shared media fixture with its host switched to group mode.
 */
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/sharedNotes/ChatMediaFixture.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"

namespace {

// Gives a full row in which the extra fields replace the defaults of the same name. NoteTitle is
// filled on purpose, so a bubble that took its caption from there would be caught.
QVariantMap groupMedia(const QString &kind, const QString &sender, QVariantMap more = {})
{
    QVariantMap row { { "NotificationType", kind }, { "FileName", "g.jpg" }, { "FileSize", 600 },
        { "DbName", "9" }, { "ShareType", "GROUP_MESSAGE" }, { "SentByEmail", sender },
        { "SentByName", sender == "me@x.org" ? "Me" : "Ann" }, { "Message", "" },
        { "NoteTitle", "not the caption" }, { "isSelected", false } };
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

class GroupMediaRendererTest : public ChatMediaFixture
{
protected:
    void SetUp() override
    {
        // The base class prepares the host first; the group flag is set on top of that.
        ChatMediaFixture::SetUp();
        host.group = true;
    }
};

TEST_F(GroupMediaRendererTest, CaptionIsTheMessageAndABuddysTimeLineNamesTheSender)
{
    const QDateTime now(QDate(2014, 3, 5), QTime(10, 0), Qt::UTC);
    ScopedClock clock(now, "Asia/Kolkata");
    // Kolkata is five and a half hours ahead of UTC, so 9:37 becomes 3:07 pm.
    const QDateTime sent = QDateTime(QDate(2014, 3, 5), QTime(9, 37), Qt::UTC).toLocalTime();

    auto *buddy = bubbleFor<GroupMediaRenderer>(
        groupMedia("PICTURE", "ann@x.org", { { "Message", "Lake" }, { "SharedDateTime", sent } }));
    EXPECT_EQ(buddy->media()->captionText(), "Lake");
    EXPECT_EQ(buddy->media()->timeLineText(), "Ann - at 3:07 pm");
    EXPECT_FALSE(buddy->media()->isOwnSide());

    auto *own = bubbleFor<GroupMediaRenderer>(
        groupMedia("VIDEO", "me@x.org", { { "SharedDateTime", sent } }));
    EXPECT_FALSE(own->media()->hasCaption()) << "NoteTitle is no group caption";
    EXPECT_EQ(own->media()->timeLineText(), "at 3:07 pm");
    EXPECT_TRUE(own->media()->isOwnSide());
    EXPECT_GT(own->media()->x(), buddy->media()->x());
}

TEST_F(GroupMediaRendererTest, DownloadsAndShowsAsTheOneToOneBubble)
{
    auto *bubble = bubbleFor<GroupMediaRenderer>(groupMedia("PICTURE", "ann@x.org"));
    EXPECT_TRUE(bubble->media()->isDimmed());
    EXPECT_EQ(bubble->media()->badgeText(), "600 bytes");
    click(bubble);
    const QVariantMap d = topData();
    // The row holds this id as the text "9" in DbName.
    EXPECT_EQ(d["ServerFileID"], 9);
    EXPECT_EQ(d["Type"], "DOWNLOAD_THUMB_ALSO");
    closePopups();

    put(Place::InternalThumbs, "th_g.jpg");
    put(Place::InternalMedia, "g.jpg");
    // Both files are in place before the event goes out, so the bubble finds them when it looks
    // again; the next tap then shows the picture instead of downloading.
    AppModel::getInstance().dispatchEvent(QStringLiteral("RefreshChatMedia"));
    EXPECT_FALSE(bubble->media()->isDimmed());
    click(bubble);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Mode, "PICTURE");
    EXPECT_EQ(shown[0].FileName, "g.jpg");
}

TEST_F(GroupMediaRendererTest, CopyTextIsTheMessageOrTheKind)
{
    auto *untitled = bubbleFor<GroupMediaRenderer>(groupMedia("PICTURE", "ann@x.org"));
    auto *titled = bubbleFor<GroupMediaRenderer>(
        groupMedia("VIDEO", "me@x.org", { { "Message", "Party" } }));
    AppModel::getInstance().isChatSelectionModeOn = true;
    click(titled);
    EXPECT_EQ(host.copyText, "Party");
    // A second tap unselects the video, so the copy text that follows speaks for the picture
    // alone. Its message is empty, hence the kind.
    click(titled);
    click(untitled);
    EXPECT_EQ(host.copyText, "PICTURE");
    EXPECT_EQ(host.copyShown, true);
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
