#pragma once

#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"

#include <QLatin1StringView>
#include <QStringList>
#include <QVariantMap>

class QColor;
class MonthRowPager;
class QFrame;
class QLabel;
class QTimer;
class Screen;

// One month of a browse screen's month list: the heading ("March 2024"), the
// month's item count and a horizontal strip of the month's tiles, paged by
// MonthRowPager as the user scrolls the strip to its end.
//
// The record is { Month, Year, Data }; the kind of the month (and so its tile
// and its paged reader) is that of its first row. The reader is chosen when
// a page is asked for, from the screen active then: the locations and
// notebook screens page the place or notebook they show now
// (currentLocationID / currentNotebookID properties of the screen), a
// show-all screen of one notebook pages its data's selContextID.
//
// A strip whose tiles all fit cannot be scrolled; when it holds fewer rows
// than the month's Count it asks by itself once paging is idle, so every
// item can be reached. It asks once per number of rows held: a page that
// comes back empty does not make it ask again and again.
class NoteScrollRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView LOCATIONS_SCREEN { "LocationsView" };
    static constexpr QLatin1StringView NOTEBOOK_SCREEN { "NotebookContextView" };
    static constexpr QLatin1StringView SHOW_ALL_SCREEN { "ShowAllView" };
    static constexpr QLatin1StringView SHOW_NOTEBOOKS_CONTENT { "SHOW_NOTEBOOKS_CONTENT" };
    static constexpr quint32 ACCENT_COLOR = 0x0094A7;

    enum class Kind { Pictures, Voice, EventsReminders, Todos, Clues, Notes };
    // The kind of a month, from its first row.
    static Kind kindOf(const QVariantMap &firstRow);

    // The paged reader of a month and its leading arguments (before the month
    // text and the offset), e.g. {"getNoteOfNotebook", {"nb-2"}}.
    struct PageSource
    {
        QString reader;
        QStringList arguments;
        bool operator==(const PageSource &) const = default;
    };
    static PageSource pageSourceFor(const QVariantMap &firstRow, const Screen *activeScreen);
    // Calls the reader of `source` for the page of `monthText` from `offset`;
    // `lastHeld`, the last row held, lets a reader that keys its pages on it
    // read on from there.
    static void readPage(const PageSource &source, const QString &monthText, int offset,
        const QVariantMap &lastHeld = {});

    // "January 2025" from "01" and "2025".
    static QString headingFor(const QString &month, const QString &year);
    static int separatorThickness(const QString &deviceRes);
    // Height of a row with its strip, for a month list of equal rows.
    // Note, picture and to-do tiles are taller than the other kinds' cards,
    // so their months have taller rows; a picture tile follows the stage.
    static int rowHeightFor(const QString &deviceRes, Kind kind = Kind::EventsReminders);
    static int stripHeightFor(const QString &deviceRes, Kind kind);
    // The same for a month holding `rows`, measured inside `host`: a to-do
    // card grows with its wrapped texts, and its strip with the tallest card.
    static int rowHeightFor(
        const QString &deviceRes, Kind kind, const QVariantList &rows, QWidget *host);
    static int stripHeightFor(
        const QString &deviceRes, Kind kind, const QVariantList &rows, QWidget *host);
    // Height of the tallest row of `months` (month records), for a month
    // list of equal rows.
    static int tallestRowHeight(
        const QString &deviceRes, Kind kind, const QVariantList &months, QWidget *host);
    // Makes the tiles of one kind; each tile is handed an ItemRow.
    static ListRenderer::RendererFactory tileFactoryFor(Kind kind);

    explicit NoteScrollRenderer(QWidget *parent = nullptr);
    ~NoteScrollRenderer() override;

    void setData(const QVariant &data) override;
    QSize sizeHint() const override;

    QString heading() const;
    // The month's total; empty when the record has no rows.
    QString countText() const;
    bool hasStrip() const;
    Kind kind() const { return m_kind; }
    ListRenderer *strip() const { return m_strip; }
    // While the strip runs past the row, its cut end is marked, fading into
    // `ground`: what the row's list shows behind the strip.
    void markCutEnds(const QColor &ground);
    // Month rows for `list`, each marking its cut ends over the list's own
    // ground.
    static ListRenderer::RendererFactory markedRowsFor(const ListRenderer *list);
    MonthRowPager *pager() const { return m_pager; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Asks for the next page when the strip cannot scroll, the month has
    // more, paging is idle and this number of rows was not asked from yet.
    void askIfAllFit();
    void scheduleFitCheck();
    // Strip height and tile spacing from the tiles of the row's kind.
    void fitStripToTiles();
    // Measures the to-do cards of the rows held from `from` on (all of
    // them when 0) for the strip's height.
    void measureCards(qsizetype from);

    QLabel *m_heading = nullptr;
    QLabel *m_count = nullptr;
    QFrame *m_separator = nullptr;
    ListRenderer *m_strip = nullptr;
    MonthRowPager *m_pager = nullptr;
    QTimer *m_fitCheck = nullptr;
    Kind m_kind = Kind::Notes;
    int m_fitAskedAt = -1;
    // The tallest to-do card held, 0 for the other kinds, and the width it
    // was measured at.
    int m_tallestCard = 0;
    int m_measuredWidth = 0;
};
