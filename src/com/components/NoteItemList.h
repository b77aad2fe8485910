#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <functional>
#include <map>
#include <vector>

class ListItemRenderer;

// The note's item list: rows of different kinds and heights, of which only
// those in view and about one view above and below have widgets. A note can
// hold thousands of items and every insert or delete reloads all of them, so
// the list builds, measures and places only that window.
//
// Heights: a built row is measured at the list's width (heightForWidth when
// it has one, else its size hint) and the height is kept per row index; a
// row not measured yet counts as the average of the measured ones. The
// position is kept as the first visible row and the pixels scrolled into it,
// so rows above that change from estimate to measure do not move what shows.
//
// Widgets are kept by kind (kindOf): a reload hands the widget of a row to
// the row now at its place when both have the same kind, and calls setData
// only when the row's data changed; rows equal at the start and at the end
// of both lists keep their heights and widgets, so one insert costs the rows
// it touches. A row widget that leaves the window is hidden and kept for a
// later row of its kind (a few per kind); more are deleted.
//
// Row widgets are children of the viewport, so disabling the list disables
// them. UI thread only.
class NoteItemList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Makes the widget for `row`; the list calls setData(row) on it after.
    using RowFactory = std::function<ListItemRenderer *(const QVariant &row, QWidget *parent)>;
    // Widgets are reused only between rows of the same kind.
    using KindOf = std::function<QString(const QVariant &row)>;

    // What an unmeasured row counts as before any row is measured.
    static constexpr int DEFAULT_ROW_HEIGHT = 60;
    // Hidden widgets kept per kind for rows still to come.
    static constexpr int SPARE_PER_KIND = 4;
    static constexpr QLatin1StringView PICTURE_ROW_KIND { "PicturePair" };

    explicit NoteItemList(QWidget *parent = nullptr);
    ~NoteItemList() override;

    // A list of pictures/videos is PICTURE_ROW_KIND, an item row its
    // AttachmentType.
    static QString defaultKindOf(const QVariant &row);

    // Every row widget from now on; widgets of an earlier factory go. An
    // empty kindOf means defaultKindOf.
    void setRowFactory(RowFactory factory, KindOf kindOf = {});

    // Display rows: item rows (QVariantMap) and lists of one or two
    // pictures/videos. The rows shown before stay where they showed.
    void setRows(const QVariantList &rows);
    const QVariantList &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }

    // Every row drawn anew by new widgets and measured again (orientation
    // change, Edit); the first visible row stays.
    void redrawAll();
    // The built rows measured again with their widgets kept (a text that
    // grew). Also done on its own when a row widget asks for a new layout.
    void updateRowHeights();
    // The last row in sight at the bottom of the view, even when the rows
    // before it have only estimated heights; a hidden or unsized list does
    // it when it is laid out.
    void scrollToEnd();

    // Pixels scrolled from the top, within [0, maximumPosition()].
    int verticalPosition() const { return int(m_position); }
    void setVerticalPosition(int position);
    int maximumPosition() const;
    // Measured and estimated heights with the spacing between rows.
    int contentHeight() const;

    void setSideMargins(int left, int right);
    void setRowSpacing(int pixels);
    int rowSpacing() const { return m_spacing; }

    // The row widgets alive, in row order.
    QList<ListItemRenderer *> builtRows() const;
    // The widget of row `index`, built and measured when it has none; the
    // position does not change. Rows outside the window go again on the next
    // layout pass. Null outside [0, rowCount()).
    ListItemRenderer *rowWidget(int index);
    // Row `index` in viewport coordinates, from measured and estimated
    // heights.
    QRect rowGeometry(int index) const;
    bool isRowMeasured(int index) const;
    // The row at the top of the view; -1 without rows.
    int firstVisibleRow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Built
    {
        ListItemRenderer *widget = nullptr;
        QString kind;
    };

    int rowWidth() const;
    qint64 heightOf(int index) const;
    qint64 estimate() const;
    void setHeight(int index, int height);
    void forgetHeights();
    void ensureTops() const;
    int rowAt(qint64 y) const;
    qint64 clampedPosition() const;
    void anchorAt(qint64 position);

    void layoutRows();
    void scheduleLayout();
    // Builds (or re-measures) row `index`; true when its height changed.
    bool bind(int index);
    int measure(ListItemRenderer *widget) const;
    ListItemRenderer *takeWidget(const QString &kind, const QVariant &row);
    void release(const Built &built);
    void discard(ListItemRenderer *widget);
    void trimSpares();
    void discardAll();
    void placeRow(int index, ListItemRenderer *widget);
    void updateBar(qint64 maximum);

    RowFactory m_factory;
    KindOf m_kindOf;
    QVariantList m_rows;

    std::vector<int> m_heights; // -1: not measured at this width
    qint64 m_measuredSum = 0;
    int m_measuredCount = 0;
    mutable std::vector<qint64> m_tops; // top of each row, then the end
    mutable bool m_topsDirty = true;

    std::map<int, Built> m_built;
    QHash<QString, QList<ListItemRenderer *>> m_spare;

    int m_left = 0;
    int m_right = 0;
    int m_spacing = 0;
    int m_measuredWidth = -1;

    // The position as the first visible row and the pixels into it.
    int m_anchorRow = 0;
    qint64 m_anchorOffset = 0;
    qint64 m_position = 0;
    bool m_pinEnd = false;

    bool m_inLayout = false;
    bool m_layoutScheduled = false;
    bool m_remeasure = false;
    bool m_adjusting = false;
};
