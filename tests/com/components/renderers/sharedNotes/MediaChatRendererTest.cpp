/*
 * Builds picture and video chat bubbles from hand-made rows and checks what they show, what a tap
 * does and how they answer a refresh. Most tests put files on the device, bind a bubble, then
 * click it. A file found at binding sends the tap to shown, a missing one opens a download popup
 * at top() and starts a wait, which the RefreshChatMedia event ends. The later tests cover
 * selection, long presses and layout, where audio, file and group bubbles join in. Files, host
 * rows, popups and the AppModel settings are shared state, so the loops clear what an earlier case
 * left.
 */
#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatMediaFixture.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"
#include "com/model/icon/DDIconModel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Gives a complete row for a received, untitled, unselected attachment, so a test names just the
// fields it cares about. Entries in more win over the defaults: passing FileSize 5000 replaces the
// 2048.
QVariantMap media(const QString &kind, const QString &fileName, QVariantMap more = {})
{
    QVariantMap row { { "NotificationType", kind }, { "FileName", fileName }, { "FileSize", 2048 },
        { "DbName", "77" }, { "ShareType", "RECEIVED" }, { "NoteTitle", "" },
        { "isSelected", false } };
    // Inserting under a key that is already there replaces its value, so this loop has to run
    // after the defaults are set.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// All four expected areas are four by three. A phone gets half the stage width, 480 giving 240 by
// 180 and 800 giving 400 by 300. Tablets get a smaller share, and 550 wide gives a height of
// 412.5, expected as 413.
TEST(ChatMediaSizes, PictureAreaFollowsDeviceAndOrientation)
{
    struct Case
    {
        const char *name;
        QSize stage;
        const char *type;
        QSize area;
    };
    const Case cases[] {
        { "phone upright", { 480, 800 }, "PHONE", { 240, 180 } },
        { "phone turned", { 800, 480 }, "PHONE", { 400, 300 } },
        { "tablet upright", { 800, 1280 }, "TABLET", { 376, 282 } },
        { "tablet turned", { 1280, 800 }, "TABLET", { 550, 413 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatMediaView::pictureAreaFor(c.stage, c.type), c.area);
    }
}

using MediaChatRendererTest = ChatMediaFixture;

using Place = ChatMediaFixture::Place;

// What binding finds decides the look; the tap then shows or downloads.
TEST_F(MediaChatRendererTest, StatesByWhatIsOnTheDevice)
{
    struct Case
    {
        const char *name;
        QString kind;
        QList<QPair<Place, QString>> files;
        bool dimmed;
        bool thumbDownloaded;
        bool picture; // something drawn in the area
        QString popupType; // when dimmed
    };
    // A bubble is undimmed when both the thumbnail and the full file are found, and the two may
    // lie under different roots. A file in app storage counts beside a thumbnail but not by
    // itself. A picture file alone on the external root is drawn yet stays dimmed, while a video
    // file alone has nothing to draw.
    const Case cases[] {
        { "picture: thumbnail and file", "PICTURE",
            { { Place::InternalThumbs, "th_a.jpg" }, { Place::ExternalMedia, "a.jpg" } }, false,
            true, true, {} },
        { "picture: thumbnail on the external root, file in app storage", "PICTURE",
            { { Place::ExternalThumbs, "th_a.jpg" }, { Place::InternalMedia, "a.jpg" } }, false,
            true, true, {} },
        { "picture: thumbnail only", "PICTURE", { { Place::InternalThumbs, "th_a.jpg" } }, true,
            true, true, "" },
        { "picture: nothing", "PICTURE", {}, true, false, false, "DOWNLOAD_THUMB_ALSO" },
        { "picture: file only, shown dimmed", "PICTURE", { { Place::ExternalMedia, "a.jpg" } },
            true, false, true, "DOWNLOAD_THUMB_ALSO" },
        { "picture: file only in app storage counts as missing", "PICTURE",
            { { Place::InternalMedia, "a.jpg" } }, true, false, false, "DOWNLOAD_THUMB_ALSO" },
        { "video: thumbnail and file", "VIDEO",
            { { Place::InternalThumbs, "th_a.jpg" }, { Place::ExternalMedia, "a.mp4" } }, false,
            true, true, {} },
        { "video: file only draws nothing", "VIDEO", { { Place::ExternalMedia, "a.mp4" } }, true,
            false, false, "DOWNLOAD_THUMB_ALSO" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own app directory. Otherwise the a.jpg and th_a.jpg of the first case
        // would still be found by the case that expects nothing.
        TempAppDir fresh;
        const QString name = c.kind == "VIDEO" ? "a.mp4" : "a.jpg";
        for (const auto &[place, file] : c.files)
            put(place, file);
        // The size differs from the default 2048, so the 5000 checked in the popup data must have
        // come from this row.
        auto *bubble = bubbleFor<MediaChatRenderer>(media(c.kind, name, { { "FileSize", 5000 } }));
        const ChatMediaView *view = bubble->media();
        EXPECT_EQ(view->isDimmed(), c.dimmed);
        EXPECT_EQ(view->hasBadge(), c.dimmed);
        EXPECT_EQ(view->isThumbDownloaded(), c.thumbDownloaded);
        EXPECT_EQ(!view->shownFile().isEmpty(), c.picture);
        EXPECT_EQ(view->hasPlayMark(), c.kind == "VIDEO");

        // Show events pile up across cases, so the list is emptied for the count of one below to
        // belong to this tap.
        shown.clear();
        click(bubble);
        if (c.dimmed) {
            EXPECT_TRUE(shown.isEmpty());
            ASSERT_NE(top(), nullptr);
            EXPECT_EQ(top()->popupName(), "DownloadingServerFilePopup");
            const QVariantMap d = topData();
            // The id asked for is the row's DbName, "77".
            EXPECT_EQ(d["ServerFileID"], 77);
            EXPECT_EQ(d["ServerFileSize"].toLongLong(), 5000);
            EXPECT_EQ(d["Action"], "SHOW_CHAT_MEDIA");
            EXPECT_EQ(d["Mode"], c.kind);
            EXPECT_EQ(d["FileName"], name);
            // The type tells the download whether the thumbnail is wanted too. It is empty in the
            // one dimmed case where binding found a thumbnail.
            EXPECT_EQ(d["Type"], c.popupType);
            EXPECT_TRUE(view->isWaiting());
            // An undimmed case may follow and expects top() to be null, so no popup may stay open.
            closePopups();
        } else {
            EXPECT_EQ(top(), nullptr);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].Action, "SHOW_ATTACHMENT_ITEM");
            EXPECT_EQ(shown[0].Mode, c.kind);
            EXPECT_EQ(shown[0].Type, "");
            EXPECT_EQ(shown[0].FileName, name);
            EXPECT_FALSE(view->isWaiting());
        }
        delete bubble;
    }
}

// The thumbnail's name is th_ put before the file name as it stands, so th_b.jpg is looked up as
// th_th_b.jpg. Requests to download or show drop the prefix and ask for b.jpg.
TEST_F(MediaChatRendererTest, AThumbnailPrefixIsDroppedFromWhatIsAskedFor)
{
    put(Place::InternalThumbs, "th_th_b.jpg");
    auto *bubble = bubbleFor<MediaChatRenderer>(media("PICTURE", "th_b.jpg"));
    click(bubble);
    EXPECT_EQ(topData()["FileName"], "b.jpg");
    closePopups();

    put(Place::ExternalMedia, "th_b.jpg");
    // Files are looked for at binding, so the bubble sees the new file once the same row is bound
    // again.
    bubble->setData(host.rows.last());
    click(bubble);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].FileName, "b.jpg");
}

TEST_F(MediaChatRendererTest, RefreshAfterADownloadUndimsOnlyWhenTheFileArrived)
{
    struct Case
    {
        const char *name;
        QString kind;
        QList<QPair<Place, QString>> before;
        QList<QPair<Place, QString>> fetched; // by the download, before the refresh
        bool dimmedAfter;
    };
    // A refresh is more lenient than binding for pictures: the file alone undims the bubble,
    // though binding with the same file leaves it dimmed. A video still needs its thumbnail as
    // well, and a thumbnail without the file undims neither.
    const Case cases[] {
        { "picture fetched with its thumbnail", "PICTURE", {},
            { { Place::InternalThumbs, "th_a.jpg" }, { Place::ExternalMedia, "a.jpg" } }, false },
        { "picture file only, no thumbnail fetched", "PICTURE", {},
            { { Place::ExternalMedia, "a.jpg" } }, false },
        { "video fetched with its thumbnail", "VIDEO", {},
            { { Place::InternalThumbs, "th_a.jpg" }, { Place::ExternalMedia, "a.mp4" } }, false },
        { "video whose thumbnail never came", "VIDEO", {}, { { Place::ExternalMedia, "a.mp4" } },
            true },
        { "failed: the thumbnail alone does not undim", "PICTURE",
            { { Place::InternalThumbs, "th_a.jpg" } }, {}, true },
        { "failed: nothing arrived", "PICTURE", {}, {}, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempAppDir fresh;
        const QString name = c.kind == "VIDEO" ? "a.mp4" : "a.jpg";
        for (const auto &[place, file] : c.before)
            put(place, file);
        auto *bubble = bubbleFor<MediaChatRenderer>(media(c.kind, name));
        const ChatMediaView *view = bubble->media();
        click(bubble);
        // A refresh passes over bubbles that are not waiting, so without this wait the checks
        // after the event would prove nothing.
        ASSERT_TRUE(view->isWaiting());
        closePopups();
        for (const auto &[place, file] : c.fetched)
            put(place, file);
        // The files must be in place before this event, because the bubble looks for them when it
        // arrives.
        AppModel::getInstance().dispatchEvent(QStringLiteral("RefreshChatMedia"));
        EXPECT_FALSE(view->isWaiting()) << "every refresh ends the wait";
        EXPECT_EQ(view->isDimmed(), c.dimmedAfter);
        EXPECT_EQ(view->hasBadge(), c.dimmedAfter);
        EXPECT_EQ(view->hasPlayMark(), c.kind == "VIDEO");

        shown.clear();
        click(bubble);
        EXPECT_EQ(top() != nullptr, c.dimmedAfter) << "a bubble still dimmed downloads again";
        // The second tap does exactly one of two things: a dimmed bubble opens the popup and shows
        // nothing, an undimmed one shows once and opens no popup.
        EXPECT_EQ(shown.size(), c.dimmedAfter ? 0 : 1);
        closePopups();
        // The second tap leaves a dimmed bubble waiting again, so it has to be gone before the
        // next case sends its refresh.
        delete bubble;
    }
}

TEST_F(MediaChatRendererTest, ARefreshReachesOnlyTheBubbleThatWaits)
{
    auto *tapped = bubbleFor<MediaChatRenderer>(media("PICTURE", "a.jpg"));
    auto *other = bubbleFor<MediaChatRenderer>(media("PICTURE", "b.jpg"));
    click(tapped);
    closePopups();
    // These are the files of the bubble that was not tapped. It ignores the refresh although they
    // are there, while the tapped one hears it and stays dimmed because a.jpg is still missing.
    put(Place::InternalThumbs, "th_b.jpg");
    put(Place::ExternalMedia, "b.jpg");
    AppModel::getInstance().dispatchEvent(QStringLiteral("RefreshChatMedia"));
    EXPECT_TRUE(other->media()->isDimmed()) << "binding decides until the next bind";
    EXPECT_TRUE(tapped->media()->isDimmed());
}

TEST_F(MediaChatRendererTest, BindingTheSameMessageAgainKeepsItsWaitAndItsMissingThumbnail)
{
    auto *bubble = bubbleFor<MediaChatRenderer>(media("PICTURE", "a.jpg"));
    click(bubble);
    closePopups();
    // The thumbnail turns up between two binds of one message. The bubble still remembers that it
    // was missing, so the next tap asks for it again.
    put(Place::InternalThumbs, "th_a.jpg");
    bubble->setData(host.rows.last());
    EXPECT_TRUE(bubble->media()->isWaiting());
    EXPECT_FALSE(bubble->media()->isThumbDownloaded()) << "once missing, always fetched too";
    click(bubble);
    EXPECT_EQ(topData()["Type"], "DOWNLOAD_THUMB_ALSO");
    closePopups();

    // Row id and file name both differ here, so this bind stands for a bubble reused for another
    // message.
    QVariantMap other = media("PICTURE", "b.jpg", { { "rowid", 9 } });
    bubble->setData(other);
    EXPECT_FALSE(bubble->media()->isWaiting()) << "another message waits for nothing";
}

TEST_F(MediaChatRendererTest, PlayMarkSizeByDensity)
{
    const DDIconModel &icons = DDIconModel::getInstance();
    // Five densities share three images, and not in order of size: LOW takes the 240 image while
    // MEDIUM and HIGH take the 160 one.
    const QPair<const char *, const QImage *> cases[] { { "LOW", &icons.play240() },
        { "MEDIUM", &icons.play160() }, { "HIGH", &icons.play160() },
        { "VERY_HIGH", &icons.play320() }, { "VERY_VERY_HIGH", &icons.play320() } };
    for (const auto &[density, image] : cases) {
        SCOPED_TRACE(density);
        // The density is set before the bubble is made, so no case depends on a live bubble
        // noticing the change.
        AppModel::getInstance().deviceRes = density;
        auto *bubble = bubbleFor<MediaChatRenderer>(media("VIDEO", "a.mp4"));
        const auto *mark = bubble->media()->findChild<QLabel *>("playMark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->pixmap().size(), image->size());
        EXPECT_EQ(mark->pos(), QPoint(25, 25));
        delete bubble;
    }
}

TEST_F(MediaChatRendererTest, BadgeShowsTheSizeText)
{
    // The two limits differ: 1024 bytes is already 1 KB, but 1048576 is still 1024 KB and it takes
    // one byte more to reach 1 MB. Fractions are cut, not rounded: 5767168 is 5.5 MB and reads 5
    // MB.
    const QPair<qint64, QString> cases[] { { 0, "0 bytes" }, { 1023, "1023 bytes" },
        { 1024, "1 KB" }, { 1048576, "1024 KB" }, { 1048577, "1 MB" }, { 5767168, "5 MB" } };
    auto *bubble = bubbleFor<MediaChatRenderer>(media("PICTURE", "a.jpg"));
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        // All binds in this loop carry the same row id, so the badge must follow the size even
        // when the message stays the same.
        bubble->setData(media("PICTURE", "a.jpg", { { "FileSize", bytes }, { "rowid", 1 } }));
        EXPECT_EQ(bubble->media()->badgeText(), text);
    }
}

// A name that is not a plain file name is refused before any lookup. The bubble looks like one
// with a missing file, but its tap opens no popup, unlike that of an ordinary missing picture.
TEST_F(MediaChatRendererTest, UnsafeNamesAreMissingAndATapFetchesNothing)
{
    // A file where an escaping name would lead.
    put(Place::ExternalMedia, "x.jpg");
    put(Place::InternalThumbs, "th_x.jpg");
    for (const char *name : { "../tovra/x.jpg", "sub/x.jpg", "..", "" }) {
        SCOPED_TRACE(name);
        auto *bubble = bubbleFor<MediaChatRenderer>(media("PICTURE", name));
        EXPECT_TRUE(bubble->media()->isDimmed());
        EXPECT_TRUE(bubble->media()->shownFile().isEmpty());
        shown.clear();
        click(bubble);
        EXPECT_EQ(top(), nullptr);
        EXPECT_TRUE(shown.isEmpty());
        // No download was started, so nothing would come to end a wait.
        EXPECT_FALSE(bubble->media()->isWaiting());
        delete bubble;
    }
}

TEST_F(MediaChatRendererTest, CaptionTimeLineAndSide)
{
    const QDateTime now(QDate(2014, 3, 5), QTime(10, 0), Qt::UTC);
    // The zone has to be set before toLocalTime() reads it. Kolkata is five and a half hours
    // ahead, so 09:37 UTC becomes 15:07 and the time line reads 3:07 pm.
    ScopedClock clock(now, "Asia/Kolkata");
    const QDateTime sent = QDateTime(QDate(2014, 3, 5), QTime(9, 37), Qt::UTC).toLocalTime();
    auto *captioned = bubbleFor<MediaChatRenderer>(media("PICTURE", "a.jpg",
        { { "NoteTitle", "Beach" }, { "ShareType", "SHARED" }, { "SharedDateTime", sent } }));
    EXPECT_TRUE(captioned->media()->hasCaption());
    EXPECT_EQ(captioned->media()->captionText(), "Beach");
    EXPECT_EQ(captioned->media()->timeLineText(), "at 3:07 pm");
    EXPECT_TRUE(captioned->media()->isOwnSide());

    auto *plain
        = bubbleFor<MediaChatRenderer>(media("VIDEO", "a.mp4", { { "SentByName", "Ann" } }));
    EXPECT_FALSE(plain->media()->hasCaption());
    EXPECT_FALSE(plain->media()->isOwnSide());
    EXPECT_FALSE(plain->media()->timeLineText().contains("Ann")) << "one-to-one: no sender";
    EXPECT_GT(captioned->media()->x(), plain->media()->x()) << "own on the right";
}

TEST_F(MediaChatRendererTest, SelectionTapsSelectAndCopyCaptionOrKind)
{
    auto *untitled = bubbleFor<MediaChatRenderer>(media("VIDEO", "a.mp4"));
    auto *titled
        = bubbleFor<MediaChatRenderer>(media("PICTURE", "b.jpg", { { "NoteTitle", "Cat" } }));
    // The mode is switched on after both bubbles were bound, so they have to read it at the tap.
    AppModel::getInstance().isChatSelectionModeOn = true;

    click(untitled);
    EXPECT_TRUE(host.rows[0]["isSelected"].toBool());
    // With no title to copy, the kind stands in for the caption.
    EXPECT_EQ(host.copyText, "VIDEO");
    EXPECT_EQ(host.copyShown, true);

    click(titled);
    EXPECT_EQ(host.copyShown, false) << "two selected rows hide Copy";
    EXPECT_EQ(host.copyText, "");
    // A second tap takes the row out of the selection again. One row is left, so Copy returns with
    // that row's caption and not with the text of the bubble just tapped.
    click(untitled);
    EXPECT_EQ(host.copyText, "Cat");
    EXPECT_EQ(host.copyShown, true);

    EXPECT_EQ(top(), nullptr) << "selecting never downloads";
    EXPECT_TRUE(shown.isEmpty()) << "nor shows";
    EXPECT_FALSE(untitled->media()->isWaiting());
}

// The bodies lie over almost all of a bubble: a press on them is the
// bubble's press.
TEST_F(MediaChatRendererTest, AHeldBodyTurnsSelectionOnAndItsReleaseSelects)
{
    const QVariantMap row = media("PICTURE", "a.jpg");
    // These are functions rather than finished bubbles, so that each bubble is made inside its own
    // round and deleted before the next.
    const std::function<ChatBubble *()> makers[] {
        [&] { return bubbleFor<MediaChatRenderer>(row); },
        [&] { return bubbleFor<GroupMediaRenderer>(row); },
        [&] { return bubbleFor<AudioFileChatRenderer>(media("VOICE", "v.m4a")); },
    };
    for (const auto &make : makers) {
        ChatBubble *bubble = make();
        SCOPED_TRACE(bubble->objectName().toStdString());
        // Selection is off and the count at zero in each round, so the single call counted below
        // comes from this bubble's hold.
        AppModel::getInstance().isChatSelectionModeOn = false;
        host.selectionOnCalls = 0;
        // childAt() passes over children that are transparent for mouse events, so null at the
        // centre means the press lands on the bubble itself.
        QWidget *body = bubble->childAt(bubble->rect().center());
        EXPECT_EQ(body, nullptr) << "the body takes no presses of its own";
        QTest::mousePress(bubble, Qt::LeftButton, {}, bubble->rect().center());
        // Time is moved by hand: at 999 the press is not yet a hold, and one step more, at 1000,
        // makes it one.
        StepTimer::advance(999);
        EXPECT_EQ(host.selectionOnCalls, 0);
        StepTimer::advance(1);
        EXPECT_EQ(host.selectionOnCalls, 1);
        QTest::mouseRelease(bubble, Qt::LeftButton, {}, bubble->rect().center());
        EXPECT_TRUE(bubble->row()["isSelected"].toBool());
        EXPECT_EQ(top(), nullptr) << "the release selects, it downloads nothing";
        delete bubble;
    }
}

TEST_F(MediaChatRendererTest, InAScrolledColumnWrappedLinesAreNeverCut)
{
    // As the chat screen holds its bubbles: a column in a scroll area.
    QScrollArea area(stage->screens()->activeScreen());
    area.setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString words = QStringLiteral("word ").repeated(40);
    struct Case
    {
        ChatBubble *bubble;
        const char *label;
    };
    // Gives each row the next free id and puts it in the host before binding. The bubble joins the
    // layout here too, and braces evaluate their entries in order, so the column has the order of
    // cases.
    const auto add = [&](ChatBubble *bubble, QVariantMap row, const char *label) {
        row.insert("rowid", host.rows.size() + 1);
        host.rows.append(row);
        bubble->setData(row);
        layout->addWidget(bubble);
        return Case { bubble, label };
    };
    const Case cases[] {
        add(new MediaChatRenderer(&host, column),
            media("PICTURE", "a.jpg", { { "NoteTitle", words }, { "ShareType", "SHARED" } }),
            "caption"),
        add(new AudioFileChatRenderer(&host, column),
            media("FILE", "f.pdf", { { "NoteTitle", words } }), "nameLine"),
        add(new AudioFileChatRenderer(&host, column),
            media("FILE", "f.pdf", { { "NoteTitle", words }, { "ShareType", "SHARED" } }),
            "nameLine"),
    };
    // The stretch takes up spare height, which would otherwise be shared among the bubbles.
    layout->addStretch(1);
    area.setWidget(column);
    area.setGeometry(0, 0, stage->width(), 800);
    area.show();
    // Heights and positions are settled by the layout, so pending events must run before anything
    // is measured.
    QCoreApplication::processEvents();

    int y = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bubble->objectName().toStdString() + (c.bubble->isOwn() ? " own" : ""));
        const auto *label = c.bubble->findChild<QLabel *>(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // Guards the check above: a text that fitted on one line would pass it without proving
        // anything.
        EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "wrapped";
        // Margins and spacing are zero, so each bubble must start exactly where the one before it
        // ends.
        EXPECT_EQ(c.bubble->y(), y);
        y += c.bubble->height();
    }
}

TEST_F(MediaChatRendererTest, TheBubbleFollowsTheStageWhenTurned)
{
    auto *bubble
        = bubbleFor<MediaChatRenderer>(media("PICTURE", "a.jpg", { { "NoteTitle", "x" } }));
    // The caption's width is taken before the turn for the last check, which makes sure that
    // turning really changed it.
    const int upright = bubble->media()->findChild<QWidget *>("caption")->width();
    stage->setOrientation(Qt::Horizontal);
    QCoreApplication::processEvents();
    EXPECT_EQ(bubble->media()->findChild<QWidget *>("caption")->width(),
        ChatMediaView::pictureAreaFor(stage->size(), "PHONE").width());
    EXPECT_NE(upright, bubble->media()->findChild<QWidget *>("caption")->width());
}

} // namespace
