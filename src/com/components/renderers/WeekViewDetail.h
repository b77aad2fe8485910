#pragma once

#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QLatin1StringView>
#include <QVariantMap>
#include <functional>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class WeekItemBlock;

// One line of the week list: the day column (filled on a day's first line)
// and a block coloured by the item's kind with its picture, title, time or
// status and due text. A tap on the block asks for the item's edit pop-up.
// The line draws no background of its own.
class WeekViewDetail : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView EVENT { "Event" };
    static constexpr QLatin1StringView REMINDER { "Reminder" };
    static constexpr QLatin1StringView TODO { "TODO" };
    static constexpr QLatin1StringView EXPIRED { "Expired" };
    static constexpr QLatin1StringView ELLIPSIS { ".." };

    static constexpr quint32 TEXT_COLOR = 0xFFFFFF;
    static constexpr quint32 PRESSED_COLOR = 0x00CED1;
    static constexpr quint32 EXPIRED_COLOR = 0xC4D5DE;
    static constexpr quint32 EXPIRED_TITLE_COLOR = 0xF9FAFB;
    static constexpr qreal EXPIRED_OPACITY = 0.65;

    // The look of a kind; an unknown kind has no colours (invalid) and the
    // catalogue's fallback picture.
    struct KindLook
    {
        QColor color;
        QColor releasedColor;
        QLatin1StringView iconKey;
    };
    static KindLook lookFor(const QString &eventType);

    // 25 on "LOW", else 35.
    static int titleLimit(const QString &deviceRes);
    // The first `limit` characters and ".." when longer, else the whole title.
    static QString cutTitle(const QString &title, const QString &deviceRes);
    // Space below the last line of a day.
    static int dayEndSpace(const QString &deviceRes);

    // How a tapped line opens its item: events and reminders by their
    // UEventReminderID, to-do lists by their UTodoID. The week query is
    // another module's, so the app sets these once at start; unset, a tap
    // does nothing.
    using ItemOpener = std::function<void(const QString &id)>;
    static void setItemOpeners(ItemOpener openEvtRem, ItemOpener openTodo);

    explicit WeekViewDetail(QWidget *parent = nullptr);
    ~WeekViewDetail() override;

    void setData(const QVariant &data) override;
    QSize sizeHint() const override;

    // What the line shows.
    QLabel *dayNumber() const { return m_dayNumber; }
    QLabel *weekday() const { return m_weekday; }
    QLabel *title() const { return m_title; }
    QLabel *timeOrStatus() const { return m_left; }
    QLabel *due() const { return m_due; }
    QLabel *picture() const { return m_picture; }
    QWidget *block() const;
    QColor blockColor() const;
    QColor titleColor() const { return m_titleColor; }
    qreal pictureOpacity() const;
    int dayEndSpacing() const { return m_dayEnd; }
    bool isExpired() const { return m_expired; }
    // Left and right shares of the second line.
    std::pair<int, int> secondLineShares() const;

private:
    friend class WeekItemBlock;
    void applySizes(const QString &deviceRes);
    void showLook(bool afterRelease);
    void press();
    void release();
    void tap();
    void setTitleColor(const QColor &color);

    WeekItemBlock *m_block = nullptr;
    QWidget *m_dayColumn = nullptr;
    QLabel *m_dayNumber = nullptr;
    QLabel *m_weekday = nullptr;
    QLabel *m_picture = nullptr;
    QGraphicsOpacityEffect *m_pictureFade = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_left = nullptr;
    QLabel *m_due = nullptr;
    QHBoxLayout *m_secondLine = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QVariantMap m_row;
    QColor m_titleColor;
    bool m_expired = false;
    int m_dayEnd = 0;
    int m_lineHeight = 0;
};
