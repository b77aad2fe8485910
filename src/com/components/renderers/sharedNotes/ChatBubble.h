#pragma once

#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QFont>
#include <QLatin1StringView>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <utility>

class ChatBubbleHost;
class QPainter;
class StepTimer;

// What every chat bubble shares: the row it is bound to, the own or buddy
// side, the time text, the 1000 ms press that turns selection mode on, the
// tap that selects while it is on (with the walk that sets the copy text and
// the Copy button) and the selected look. A bubble detaches every listener
// (press timer and "isScrolling" included) when it leaves the screen.
//
// The bubble finds its row in the host's list by rowid, so rows put in front
// by an older page do not confuse it.
class ChatBubble : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr int PRESS_MS = 1000;
    static constexpr QLatin1StringView SELECTION_MODE_ON { "Selection Mode On" };
    static constexpr QLatin1StringView IS_SCROLLING { "isScrolling" };
    static constexpr quint32 SELECTED_COLOR = 0xBFE0E2;
    static constexpr quint32 OWN_COLOR = 0xFFFFFF;
    static constexpr quint32 BUDDY_COLOR = 0x9FF2F7;
    static constexpr quint32 TEXT_COLOR = 0x6B6868;
    static constexpr quint32 HEADING_COLOR = 0x0094A7;
    static constexpr quint32 OUTLINE_COLOR = 0xB0A5A5; // drawn at half opacity

    ChatBubble(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~ChatBubble() override;

    // A chat row (QVariantMap); binds it at once. Invalid clears the bubble.
    void setData(const QVariant &data) override;
    QVariantMap row() const { return m_row; }
    // The row, let go of by a bubble that is leaving the screen, with every
    // copy of it the bubble held: it stays drawn as it is, and row() is
    // empty from now on.
    virtual QVariantMap takeRow() { return std::exchange(m_row, {}); }
    qint64 rowId() const;

    // The own side: ShareType "SHARED"; or ShareType "GROUP_MESSAGE" with
    // SentByEmail the signed-in address.
    static bool isOwnRow(const QVariantMap &row);
    bool isOwn() const { return isOwnRow(m_row); }
    bool isSelected() const;
    // The selected look (#BFE0E2 behind the row) or none. The screen calls it
    // for the rows it deselects.
    void setSelectedLook(bool selected);
    bool hasSelectedLook() const { return m_selectedLook; }

    // GetDateTimeDetails of SharedDateTime with its first " at " made ", ".
    static QString timeText(const QVariant &sharedDateTime);

    // The press being timed (tests step it).
    bool isPressTiming() const;
    StepTimer *pressTimer() const { return m_press; }
    // Listening for "isScrolling" (only while a press is timed).
    bool isListeningForScroll() const { return m_scrollListener != 0; }

    // Where a bubble's tail points: towards its own side, or none (a centred
    // information line).
    enum class Tail { None, Left, Right };
    // The bubble's body with rounded corners, the corner under the tail
    // square, and the tail as a right triangle of `tailSize` outside the body
    // at its top; filled, then outlined in OUTLINE_COLOR at half opacity.
    static void drawBubble(QPainter &painter, const QRectF &body, Tail tail, qreal radius,
        qreal tailSize, const QColor &fill);
    // The chat texts' family at a pixel size.
    static QFont chatFont(int pixelSize, bool bold = false);

protected:
    // Draws the bubble from the row (selection look already applied).
    virtual void bindRow(const QVariantMap &row) = 0;
    // Rows of this class that a selection tap ignores.
    virtual bool canSelect(const QVariantMap &row) const;
    // The copy text of the first selected row, by the tapped class's rule.
    virtual QString copyTextOf(const QVariantMap &row) const = 0;
    // A tap on the bubble while selection mode is off.
    virtual void onRectClick() { }

    ChatBubbleHost *host() const { return m_host; }
    // Writes a field into this bubble's row in the host's list and in row().
    void writeRowField(const QString &key, const QVariant &value);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Paints the selected look; subclasses paint over it.
    void paintEvent(QPaintEvent *event) override;

private:
    void pressDown();
    // Up or away: the timer and the "isScrolling" listener stop.
    void pressEnd();
    // The finger came up over the bubble.
    void release(bool over);
    void stopScrollListening();
    void pressFired();
    void selectionTap();
    void walkSelection();

    ChatBubbleHost *m_host = nullptr;
    QVariantMap m_row;
    StepTimer *m_press = nullptr;
    quint64 m_scrollListener = 0;
    bool m_selectedLook = false;
    bool m_pressed = false;
};
