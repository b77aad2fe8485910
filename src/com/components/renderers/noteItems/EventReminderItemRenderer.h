#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QImage>
#include <QLatin1StringView>
#include <QPointer>

class QLabel;
class QFrame;

// The card of one event or reminder in any list: the kind's coloured square
// with its picture, the title whole and word-wrapped, and the start date or
// the place of a location item, broken over lines where the card is narrow.
// Its look follows the active screen: the home screen's form has no border. A
// tap opens the edit pop-up on the card's own row and goes no further.
class EventReminderItemRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr quint32 REMINDER_COLOR = 0xFA7381;
    static constexpr quint32 EVENT_COLOR = 0x6FAC62;
    static constexpr quint32 HOME_BACKGROUND = 0xEDEDEE;
    static constexpr quint32 CARD_BACKGROUND = 0xFEFEFE;
    static constexpr quint32 BORDER_COLOR = 0xAFAAAA;
    static constexpr int CORNER_RADIUS = 10;
    static constexpr QLatin1StringView HOME_SCREEN { "Homescreen" };
    static constexpr QLatin1StringView LOCATION_PREFIX { "Location : " };
    // The width of a card no list has laid out yet: a month group's strip
    // sizes its cards by what they ask for.
    static constexpr int UNSIZED_WIDTH = 400;

    explicit EventReminderItemRenderer(QWidget *parent = nullptr);

    // The row as an ItemRow variant (a plain map becomes a row of its own);
    // an invalid variant clears the card.
    void setData(const QVariant &data) override;
    ItemRow row() const { return m_row; }

    bool isReminder() const { return m_reminder; }
    QColor kindColor() const;
    QString iconKey() const;
    QImage kindPicture() const { return m_picture; }
    bool isHomeForm() const { return m_homeForm; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    int squareSide() const { return m_side; }

    // "Location : " and the place, or the start's display text.
    static QString dateLineOf(const QVariantMap &row);
    // The card's width at that density class that shows the widest start
    // date and time on one line.
    static int widthForOneLineDate(const QString &density);
    // The least width that keeps this card's own date or place on one line.
    int leastWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyForm();
    void applyDensity();
    int textWidth(int cardWidth) const;
    static int wrappedHeight(const QLabel *label, int textWidth);
    void placeTexts();
    QString activeScreenName() const;

    ItemRow m_row;
    bool m_reminder = false;
    bool m_homeForm = false;
    bool m_pressed = false;
    QImage m_picture;
    int m_side = 60;
    int m_margin = 10;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
    QPointer<QWidget> m_stage;
};
