// Picture, video, voice and file bubbles of a conversation: own and buddy
// bubbles whose files are on the device, dimmed ones with the download badge,
// one with nothing on the device, voice clips and files present and missing,
// the group forms with the sender before the time, and selected bubbles.
// The pictures are drawn here at run time; the clock is fixed.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"
#include "com/model/AppModel.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Ties the user's identity together: column() stores it as the model's registered address and
// groupRow() writes it as the sender's address for "Me", so the two match because both read this
// one constant.
constexpr const char *ME = "me@example.org";

// Paints the sky over the upper two thirds, the ground over the rest, and a sun centred at 70% of
// the width and 30% of the height. For h = 240 that is 160 rows of sky, 80 of ground and a sun
// radius of 33.6. A new QImage has undefined pixels, so the two rectangles together have to cover
// it all.
QImage scene(int w, int h, QColor sky, QColor ground, QColor sun)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, w, h * 2 / 3, sky);
    // The ground takes whatever the sky left, not h / 3, so that integer division leaves no row
    // unpainted: h = 320 gives 213 and 107, whereas 320 / 3 = 106 would miss one.
    p.fillRect(0, h * 2 / 3, w, h - h * 2 / 3, ground);
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), h * 0.14, h * 0.14);
    return img;
}

// The bubbles look their files up in the user's folders; the shots use a
// folder tree of their own while the bubbles are bound.
class ShotFolders
{
public:
    // Works in a fixed order: remember the environment, point it at the temporary folder, ask for
    // the app's folders, create them, then fill them. The change to the environment is
    // process-wide and lasts until the destructor runs.
    ShotFolders()
    {
        for (const char *name : { "HOME", "XDG_DATA_HOME" })
            m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        // Both variables are set before the folder functions are called below, so that paths
        // worked out from them fall inside m_dir and not in the real home.
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        const QString thumbs = MediaFolder::thumbnailFolder();
        const QString media = StorageLocations::externalMediaFolder();
        // QImage::save() and QFile do not create folders, so both have to exist before the first
        // write.
        QDir().mkpath(thumbs);
        QDir().mkpath(media);
        const QImage harbour = scene(
            320, 240, QColor(0x87, 0xCE, 0xEB), QColor(0x6F, 0xAC, 0x62), QColor(0xFF, 0xD7, 0x00));
        const QImage sunset
            = scene(320, 180, QColor(0xFA, 0x73, 0x81), QColor(0x3D, 0x5A, 0x80), Qt::white);
        const QImage forest = scene(
            240, 320, QColor(0xB0, 0xE0, 0xA0), QColor(0x2E, 0x8B, 0x57), QColor(0xFF, 0xFF, 0xE0));
        // harbour: thumbnail and picture; sunset: thumbnail only; forest:
        // picture only; clip.mp4 with its thumbnail; far.mp4 nothing.
        harbour.save(thumbs + "/th_harbour.jpg", "JPG");
        harbour.save(media + "/harbour.jpg", "JPG");
        sunset.save(thumbs + "/th_sunset.jpg", "JPG");
        forest.save(media + "/forest.jpg", "JPG");
        sunset.save(thumbs + "/th_clip.jpg", "JPG");
        // One byte is enough for a file to be present. The sizes in the rows are separate values:
        // clip.mp4 is listed there with 5767168 bytes.
        for (const char *name : { "clip.mp4", "memo.m4a", "plan.pdf" }) {
            QFile f(media + u'/' + QLatin1String(name));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
    }

    // The body runs before the members are destroyed, so the environment is back to its former
    // state by the time m_dir deletes its tree.
    ~ShotFolders()
    {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        // Borrowed, not copied: it points to a string literal from the constructor's list, which
        // lives as long as the program.
        const char *name;
        // qgetenv() returns an empty array both for an unset variable and for an empty one. The
        // flag keeps them apart, so an unset variable is removed again instead of being left
        // empty.
        bool wasSet;
        QByteArray value;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};

// Counts back from the clock's date and keeps the clock's time zone. With the clock of column() on
// 14 May 2026, at(1, 9, 5) is 13 May at 09:05. Calling it before that clock is set would date the
// rows by another day.
QDateTime at(int daysAgo, int hour, int minute)
{
    const QDateTime now = Clock::now();
    return QDateTime(now.date().addDays(-daysAgo), QTime(hour, minute), now.timeZone());
}

// Whose bubble it is goes into ShareType: SHARED for own rows, RECEIVED for the buddy's. The rowid
// is absent here because BubbleColumn numbers the rows by their position. QVariant turns the char
// pointers into QString values.
QVariantMap row(const char *kind, const char *file, qint64 size, bool own, const char *title,
    const QDateTime &when, bool selected = false)
{
    return { { "NotificationType", kind }, { "FileName", file }, { "FileSize", size },
        { "DbName", "41" }, { "ShareType", own ? "SHARED" : "RECEIVED" }, { "NoteTitle", title },
        { "SharedDateTime", when }, { "isSelected", selected } };
}

// ShareType is GROUP_MESSAGE for every sender here, so ownership shows only in SentByEmail: "Me"
// gets the user's address, any other name gets Ann's. The text travels as Message, where row()
// uses NoteTitle.
QVariantMap groupRow(const char *kind, const char *file, qint64 size, const char *by,
    const char *message, const QDateTime &when, bool selected = false)
{
    // The wrappers compare the characters; comparing the two char pointers directly would compare
    // addresses.
    const bool own = QLatin1String(by) == QLatin1String("Me");
    return { { "NotificationType", kind }, { "FileName", file }, { "FileSize", size },
        { "DbName", "41" }, { "ShareType", "GROUP_MESSAGE" },
        { "SentByEmail", own ? QString::fromLatin1(ME) : QStringLiteral("ann@example.org") },
        { "SentByName", by }, { "Message", message }, { "SharedDateTime", when },
        { "isSelected", selected } };
}

// A chat screen's list as the bubbles see it.
class BubbleColumn : public Screen, public ChatBubbleHost
{
public:
    // Hands itself to the bubbles as their host while still under construction. That works because
    // m_rows and m_group are set in the initialiser list, before the first bubble exists, and
    // calls made from here on reach this class's overrides.
    BubbleColumn(const QList<QVariantMap> &rows, bool group)
        : Screen(QStringLiteral("UserChatView"))
        , m_rows(rows)
        , m_group(group)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xE6E6E6));
        setPalette(pal);
        QVBoxLayout *layout = scrollingColumn(this);
        // The bubbles need the widget that the scrolling layout arranges as their parent, not the
        // screen itself.
        QWidget *column = layout->parentWidget();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            // Numbers start at 1, so the first row gets rowid 1. The number is written into m_rows
            // itself before setData(), so the bubble and chatRows() show the same row.
            m_rows[i].insert(QStringLiteral("rowid"), i + 1);
            const QString kind = m_rows[i].value(QStringLiteral("NotificationType")).toString();
            const bool media = kind == QLatin1String("PICTURE") || kind == QLatin1String("VIDEO");
            ChatBubble *bubble = nullptr;
            // Voice clips and files share one renderer in both kinds of chat, so this test comes
            // first and the group flag matters only for pictures and videos. In groupMixed(),
            // plan.pdf takes this branch while far.mp4 gets a GroupMediaRenderer.
            if (!media)
                bubble = new AudioFileChatRenderer(this, column);
            else if (group)
                bubble = new GroupMediaRenderer(this, column);
            else
                bubble = new MediaChatRenderer(this, column);
            bubble->setData(m_rows[i]);
            layout->addWidget(bubble);
        }
        layout->addStretch(1);
    }

    // Returns a reference to the screen's own rows, so a change made through it stays in m_rows.
    QList<QVariantMap> &chatRows() override { return m_rows; }
    bool isGroupChat() const override { return m_group; }
    // The selection calls do nothing, since a shot fixes its selection beforehand through the
    // rows' isSelected values.
    void setChatSelectionOn() override { }
    QString selectedChatText() const override { return {}; }
    void setSelectedChatText(const QString &) override { }
    void setCopyButtonShown(bool) override { }
    QWidget *popupOwner() override { return this; }

private:
    QList<QVariantMap> m_rows;
    bool m_group;
};

// Takes a function and not a finished list, because the rows' times come from at() and must be
// worked out after the clock is set. Clock and folders are locals, so both end when this returns.
void column(Stage &s, QList<QVariantMap> (*rows)(), bool group)
{
    ScopedClock clock(QDateTime(QDate(2026, 5, 14), QTime(16, 0), Qt::UTC), "Europe/London");
    ShotFolders folders;
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = QString::fromLatin1(ME);
    // The model is shared by all shots, so both values are set each time instead of relying on
    // what an earlier shot left.
    model.isChatSelectionModeOn = false;
    const QList<QVariantMap> list = rows();
    // The stack builds the screen at once: its bubbles look their files up
    // while the folders exist.
    s.screens()->pushScreen([list, group] { return new BubbleColumn(list, group); });
}

// Covers picture and thumbnail, thumbnail alone, video with thumbnail, and nothing on the device,
// alternating between own and received where possible. The 5767168 bytes are exactly 5.5 times
// 1024 * 1024.
QList<QVariantMap> oneToOneMedia()
{
    return { row("PICTURE", "harbour.jpg", 845000, true, "The harbour this morning", at(1, 9, 5)),
        row("PICTURE", "sunset.jpg", 3500000, false, "", at(0, 8, 40)),
        row("VIDEO", "clip.mp4", 5767168, false, "Boat trip", at(0, 9, 12)),
        row("VIDEO", "far.mp4", 12000000, true, "", at(0, 10, 30)) };
}

// Of these only forest.jpg and memo.m4a exist, and forest.jpg has no thumbnail. gone.jpg and
// minutes.pdf must not be added to ShotFolders, or their missing state is lost.
QList<QVariantMap> oneToOneMissing()
{
    return { row("PICTURE", "forest.jpg", 2048, false, "Picture only, no thumbnail", at(0, 11, 0)),
        row("PICTURE", "gone.jpg", 500, true, "", at(0, 11, 5)),
        row("VOICE", "memo.m4a", 2000, true, "Memo", at(0, 11, 20)),
        row("FILE", "minutes.pdf", 3500000, false, "Meeting minutes", at(0, 11, 30)) };
}

// memo.m4a and plan.pdf exist, song.m4a and budget.xlsx do not. The sizes sit at unit borders: 500
// is below 1024, 1024 is exactly on it, and 1048577 is one byte above 1024 * 1024.
QList<QVariantMap> oneToOneFiles()
{
    return { row("VOICE", "memo.m4a", 2000, true, "Memo", at(2, 14, 0)),
        row("VOICE", "song.m4a", 500, false, "Song for the road trip", at(1, 18, 45)),
        row("FILE", "plan.pdf", 1048577, false, "Plan", at(0, 9, 0)),
        row("FILE", "budget.xlsx", 1024, true, "Budget for the whole of next year, all teams",
            at(0, 12, 15)) };
}

QList<QVariantMap> groupMixed()
{
    return { groupRow("PICTURE", "harbour.jpg", 845000, "Ann", "Look at this", at(0, 8, 0)),
        groupRow("VIDEO", "far.mp4", 12000000, "Me", "", at(0, 8, 30)),
        groupRow("VOICE", "song.m4a", 2000, "Ann", "Song", at(0, 9, 0)),
        groupRow("FILE", "plan.pdf", 3500000, "Me", "Plan", at(0, 9, 15)),
        groupRow("PICTURE", "sunset.jpg", 1024, "Ann", "", at(0, 9, 40)) };
}

// clip.mp4 is left unselected, to stand beside the selected bubbles for comparison.
QList<QVariantMap> selected()
{
    return { row("PICTURE", "harbour.jpg", 845000, true, "Selected picture", at(0, 9, 5), true),
        row("VIDEO", "clip.mp4", 5767168, false, "", at(0, 9, 12)),
        row("VOICE", "memo.m4a", 2000, false, "Memo", at(0, 10, 0), true),
        row("FILE", "minutes.pdf", 3500000, true, "Minutes", at(0, 10, 5), true) };
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "chat-media-bubbles", Qt::Vertical, [](Stage &s) { column(s, oneToOneMedia, false); } },
        { "chat-media-bubbles-landscape", Qt::Horizontal,
            [](Stage &s) { column(s, oneToOneMedia, false); } },
        { "chat-media-bubbles-missing", Qt::Vertical,
            [](Stage &s) { column(s, oneToOneMissing, false); } },
        { "chat-file-bubbles", Qt::Vertical, [](Stage &s) { column(s, oneToOneFiles, false); } },
        { "chat-media-bubbles-group", Qt::Vertical, [](Stage &s) { column(s, groupMixed, true); } },
        { "chat-media-bubbles-selected", Qt::Vertical,
            [](Stage &s) { column(s, selected, false); } },
    };
} };

} // namespace
