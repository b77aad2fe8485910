/*
 * Pairs pictures and videos for the item list and shows such a pair as tiles in a one-row grid.
 * displayRows() groups a flat list of items; setData() takes one resulting pair, drops the old
 * tiles and makes new ones from the row's own factory, else the shared one, else the grey caption
 * box. The shared factory is looked up at each setData(), so changing it leaves existing tiles
 * alone until their row gets data again.
 */
#include "com/components/renderers/NotePicRenderer.h"

#include <QGridLayout>
#include <QPainter>
#include <QVariantMap>

namespace {

// Until the picture tile is there: a grey box with the item's caption.
class StandInTile : public ListItemRenderer
{
public:
    using ListItemRenderer::ListItemRenderer;

    void setData(const QVariant &data) override
    {
        const QVariantMap row = data.toMap();
        m_caption = row.value(QStringLiteral("AttachmentTitle")).toString();
        if (m_caption.isEmpty())
            m_caption = row.value(QStringLiteral("OriginalFileName")).toString();
        m_video = row.value(QStringLiteral("AttachmentType")).toString() == QLatin1String("VIDEO");
        update();
    }

    QSize sizeHint() const override { return { 200, 150 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xD6, 0xD6, 0xD6));
        p.setPen(QColor(0x46, 0x46, 0x46));
        QFont f(QStringLiteral("calibri"));
        f.setPixelSize(18);
        p.setFont(f);
        const QString mark = m_video ? QStringLiteral("\u25B6 ") : QString();
        p.drawText(
            rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, mark + m_caption);
    }

private:
    QString m_caption;
    bool m_video = false;
};

NotePicRenderer::TileFactory &registeredFactory()
{
    // Built at the first call, so a factory registered during another source file's static
    // initialization finds a constructed object.
    static NotePicRenderer::TileFactory factory;
    return factory;
}

bool isPictureOrVideo(const QVariant &item)
{
    const QString kind = item.toMap().value(QStringLiteral("AttachmentType")).toString();
    return kind == QLatin1String("PICTURE") || kind == QLatin1String("VIDEO");
}

} // namespace

void NotePicRenderer::setTileFactory(TileFactory factory)
{
    registeredFactory() = std::move(factory);
}

NotePicRenderer::NotePicRenderer(QWidget *parent, TileFactory tiles)
    : ListItemRenderer(parent)
    , m_factory(std::move(tiles))
    , m_grid(new QGridLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_grid->setContentsMargins(MARGINS);
    m_grid->setHorizontalSpacing(COLUMN_GAP);
    m_grid->setVerticalSpacing(ROW_GAP);
}

void NotePicRenderer::setData(const QVariant &data)
{
    // Cleared before the type check, so data of another type leaves an empty row instead of the
    // previous tiles.
    clearTiles();
    if (data.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList items = data.toList();
    const TileFactory &factory = m_factory ? m_factory : registeredFactory();
    const int columns = items.size() > 1 ? 2 : 1;
    for (qsizetype i = 0; i < items.size() && i < columns; ++i) {
        ListItemRenderer *tile = factory ? factory(this) : new StandInTile(this);
        tile->setData(items.at(i));
        // Each column as wide as its tile; what is left widens the gap.
        const Qt::Alignment align = i == 0 ? Qt::AlignLeft : Qt::AlignRight;
        m_grid->addWidget(tile, 0, int(i), align | Qt::AlignTop);
        m_grid->setColumnStretch(int(i), 1);
        tile->show();
        m_tiles.append(tile);
    }
}

int NotePicRenderer::columnCount() const
{
    return int(m_tiles.size());
}

void NotePicRenderer::clearTiles()
{
    // The delete is immediate, so setData() must not be reached from inside a tile's own event
    // handler.
    for (ListItemRenderer *tile : std::as_const(m_tiles)) {
        m_grid->removeWidget(tile);
        delete tile;
    }
    m_tiles.clear();
    // Stretch factors outlive the widgets: going from two tiles to one, column 1 would still claim
    // half the width.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, 0);
}

QVariantList NotePicRenderer::displayRows(const QVariantList &items)
{
    QVariantList rows;
    QVariantList pair;
    for (const QVariant &item : items) {
        if (isPictureOrVideo(item)) {
            // A full pair is flushed when the next picture arrives: PICTURE, VIDEO, PICTURE, VOICE
            // gives [PICTURE, VIDEO], [PICTURE], VOICE.
            if (pair.size() == 2) {
                // Without the QVariant wrapper, append() would take the list overload and add the
                // two items separately.
                rows.append(QVariant(pair));
                pair.clear();
            }
            pair.append(item);
            continue;
        }
        if (!pair.isEmpty()) {
            rows.append(QVariant(pair));
            pair.clear();
        }
        rows.append(item);
    }
    if (!pair.isEmpty())
        rows.append(QVariant(pair));
    return rows;
}
