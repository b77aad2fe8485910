#pragma once

#include "ui/ListItemRenderer.h"

#include <QList>
#include <QVariantList>
#include <functional>

class QGridLayout;

// A row of the note's item list for pictures and videos: one or two tiles
// side by side, the first at the row's left edge, the second at its right.
// Each tile is a row renderer of its own that gets one item, unchanged, as
// its data; the tiles come from the tile factory.
//
// The row's data is a QVariantList of one or two item rows; anything else
// shows nothing.
class NotePicRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr int COLUMN_GAP = 10;
    static constexpr int ROW_GAP = 10;
    static constexpr QMargins MARGINS { 2, 2, 2, 10 };

    using TileFactory = std::function<ListItemRenderer *(QWidget *parent)>;

    // The tile every row makes from now on (the picture tile registers
    // itself here); an empty factory brings back the plain stand-in tile
    // that shows the item's caption.
    static void setTileFactory(TileFactory factory);

    // With an empty factory, the one set by setTileFactory.
    explicit NotePicRenderer(QWidget *parent = nullptr, TileFactory tiles = {});

    void setData(const QVariant &data) override;

    int columnCount() const;
    QList<ListItemRenderer *> tiles() const { return m_tiles; }

    // The rows of the note's item list from its items, oldest first: every
    // run of consecutive "PICTURE" and "VIDEO" items becomes lists of two
    // (a run of odd length ends in a list of one); each other item is a row
    // by itself.
    static QVariantList displayRows(const QVariantList &items);

private:
    void clearTiles();

    TileFactory m_factory;
    QGridLayout *m_grid = nullptr;
    QList<ListItemRenderer *> m_tiles;
};
