#pragma once

#include "com/components/controls/DropdownSupport.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;

// One entry of the chat menu: its picture and caption, with the word a tap
// sends and a separator line under it.
class ChatMenuEntry : public QAbstractButton
{
    Q_OBJECT
public:
    ChatMenuEntry(const QString &name, const QString &caption, const QString &iconKey,
        const QString &word, QWidget *parent);

    QString word() const { return m_word; }
    QString iconKey() const { return m_iconKey; }
    QLabel *picture() const { return m_picture; }
    QLabel *caption() const { return m_caption; }
    void setSeparatorLength(int length);
    int separatorLength() const { return m_separatorLength; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_word;
    QString m_iconKey;
    QLabel *m_picture = nullptr;
    QLabel *m_caption = nullptr;
    int m_separatorLength = 0;
};

// The chat screen's menu, anchored below the header's menu button. Which
// entries show follows the conversation (setEntries); a tap on one closes
// the menu and sends its word on the app bus as an option click
// ("OPTION_CLICKED" / "NOTE_EDIT"). A touch outside the menu and its anchor,
// and a turn of the device, close it too.
class ChatScreenDropdownMenu : public QFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView OPTION_CLICKED { "OPTION_CLICKED" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr QLatin1StringView VIEW_PROFILE { "View_Profile" };
    static constexpr QLatin1StringView CLEAR_CONVERSATION { "Clear_Conversation" };
    static constexpr QLatin1StringView FRIEND { "Friend" };
    static constexpr QLatin1StringView UNFRIEND { "Unfriend" };
    static constexpr QLatin1StringView WALLPAPER { "Wallpaper" };
    static constexpr QLatin1StringView REMOVE_WALLPAPER { "Remove_Wallpaper" };
    static constexpr QLatin1StringView VIEW_GROUP_INFO { "View Group Info" };

    // Closed, every entry shown, sizes of AppModel.deviceRes now.
    explicit ChatScreenDropdownMenu(QWidget *host);
    ~ChatScreenDropdownMenu() override;

    // The entries for the conversation: Friend or Unfriend one-to-one (by
    // whether the partner is a buddy), neither in a group, whose view entry
    // reads "View Group Info"; change and remove while a wallpaper is set,
    // the plain wallpaper entry while none is.
    void setEntries(bool group, bool partnerIsBuddy, bool wallpaperSet);

    // The control the menu hangs from; a touch on it does not close the menu.
    void setAnchor(QWidget *anchor);
    // Places the menu's right edge at x and its top at y (host coordinates).
    void placeRightAligned(int right, int top);

    void open();
    void close();
    bool isOpen() const { return m_open; }

    // What a tap on an entry does.
    void menuItem_clickHandler(const QString &word);

    // Remembers the orientation; closes the open menu on a turn since the
    // previous pass. Runs on opening and whenever the stage changes size.
    void updateLayout();

    // "hView", "hClear", "hFriend", "hUnfriend", "hWallpaper",
    // "hChangeWallpaper", "hRemoveWallpaper".
    static QStringList entryNames();
    ChatMenuEntry *entry(const QString &name) const;
    // The entries that show, from top to bottom.
    QStringList shownEntries() const;

    struct Sizes
    {
        int textSize;
        int rowHeight;
        int separator;
    };
    static Sizes sizesFor(const QString &density);

private:
    void fitToContent();
    void followStage();

    QVBoxLayout *m_column = nullptr;
    QList<ChatMenuEntry *> m_entries;
    OutsideTouchWatch *m_outside = nullptr;
    OrientationMemory m_orientation;
    QPointer<Stage> m_followedStage;
    bool m_open = false;
};
