#pragma once

#include <QTimeZone>

#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>
#include <QVariantList>

class QColor;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;

// One month group of a list of mixed rows (notes, notebooks, attachments,
// clues, contacts, events, reminders, to-do lists): the month heading, the
// group's row count, a thin line and a strip with a card for every row, the
// card chosen by the row's kind.
//
// A group is [{DateHeading: "March 2014"}, [rows, newest first]]; the
// screens build their groups with sortResultByMonthWeekDay. The strip makes
// all its cards at once and keeps them (a screen bounds the rows it shows),
// unless told to make them a few at a time (setCardsAtATime): then it makes
// more as the strip is scrolled near its end, or while they leave it unfilled.
class TagScrollRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "TagScrollRenderer" };
    static constexpr QLatin1StringView DATE_HEADING { "DateHeading" };
    static constexpr quint32 ACCENT_COLOR = 0x0094A7;
    // Over the home screen (in the voice result pop-up) the row is light.
    static constexpr quint32 ON_HOME_COLOR = 0xFEFEFE;

    enum class Card { Picture, Multimedia, EventReminder, Todo, Notebook, QuickNote, NoteTile };
    // The card of a row, by its AttachmentType; a missing kind is a note.
    static Card cardFor(const QVariantMap &row);

    // The rows grouped by the local month (in the clock's zone) of their
    // CreatedDateTime, newest month first, each group's rows newest first.
    static QVariantList sortResultByMonthWeekDay(const QVariantList &rows);
    // The same in a given zone; safe on any thread while nobody changes the
    // rows.
    static QVariantList sortResultByMonthWeekDay(const QVariantList &rows, const QTimeZone &zone);

    // Height of each of `groups` drawn `rowWidth` wide on `host` (whose
    // screen decides the cards' looks), in their order.
    static QList<int> groupHeights(const QVariantList &groups, QWidget *host, int rowWidth);

    // The widget registered under NAME, for screens that reach it by name.
    static void registerWithUi();

    explicit TagScrollRenderer(QWidget *parent = nullptr);
    ~TagScrollRenderer() override;

    void setData(const QVariant &data) override;
    QSize sizeHint() const override;

    // With n > 0 the next setData makes n cards, and n more each time the
    // strip is scrolled near its end or while they leave it unfilled; 0 (the
    // default) makes them all at once.
    void setCardsAtATime(int n) { m_cardsAtATime = n; }

    QString heading() const;
    QString countText() const;
    bool hasStrip() const;
    // The cards of the strip, in row order.
    QList<ListItemRenderer *> cards() const;
    // While the strip runs past the row, its cut end is marked, fading into
    // `ground`: what the row's list shows behind the see-through strip.
    void markCutEnds(const QColor &ground);
    quint32 textColor() const { return m_color; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void clearStrip();
    void addCards(qsizetype count);
    // The next few cards of a strip made a few at a time; false when all are
    // made.
    bool moreCards();
    // Each card at its own size, the strip as tall as the tallest; an event
    // card that would run past the row's end is narrowed to end at it.
    void fitCards();

    QLabel *m_heading = nullptr;
    QLabel *m_count = nullptr;
    QFrame *m_line = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_stripContent = nullptr;
    QHBoxLayout *m_strip = nullptr;
    QList<ListItemRenderer *> m_cards;
    quint32 m_color = ACCENT_COLOR;
    int m_headingHeight = 40;
    int m_cardsAtATime = 0;
    QVariantList m_rows; // the group's rows, of which m_cards are made
};
