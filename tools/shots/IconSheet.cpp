/*
 * Turns an icon catalogue into captioned pictures and paints them as a wrapped grid under a title.
 * catalogueEntries makes one entry for each key of a definition, the constructor keeps the entries
 * with a scale, and paintEvent works out the whole layout again from the current width at each
 * repaint. The title, captions, margins and gaps follow the scale, while pictures are drawn at
 * their own pixel size.
 */
#include "IconSheet.h"

#include "com/model/icon/IconCatalogue.h"

#include <QPainter>

IconSheetScreen::IconSheetScreen(const QString &title, QList<IconSheetEntry> entries, qreal scale)
    : Screen(QStringLiteral("IconSheet"))
    , m_title(title)
    , m_entries(std::move(entries))
    , m_scale(scale)
{
}

QList<IconSheetEntry> IconSheetScreen::catalogueEntries(const IconCatalogueDefinition &definition,
    const QString &deviceRes, const QImage &fallback, const QColor &tile)
{
    const IconCatalogue catalogue(definition, deviceRes);
    QList<IconSheetEntry> entries;
    for (const auto &key : definition.keys) {
        const QLatin1StringView text(key.key);
        entries.append({ text, catalogue.icon(text, deviceRes, fallback), tile });
    }
    return entries;
}

void IconSheetScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xF8));
    const int margin = qRound(8 * m_scale);
    const int gap = qRound(6 * m_scale);

    QFont titleFont = font();
    titleFont.setPixelSize(qRound(15 * m_scale));
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(0x33, 0x47, 0x5B));
    // The height of 0 is only a starting point: boundingRect answers the height the wrapped title
    // needs, and the first row starts below it.
    const QRect titleRect = painter.boundingRect(
        QRect(margin, margin, width() - 2 * margin, 0), Qt::AlignLeft | Qt::TextWordWrap, m_title);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::TextWordWrap, m_title);

    QFont captionFont = font();
    captionFont.setPixelSize(qRound(9 * m_scale));
    painter.setFont(captionFont);
    const QFontMetrics metrics(captionFont);
    const int captionHeight = metrics.height();

    int x = margin;
    int y = titleRect.bottom() + gap;
    int rowHeight = 0;
    for (const IconSheetEntry &entry : m_entries) {
        // A null picture still takes a 24 by 24 cell, so its caption and the red mark keep a place
        // in the grid.
        const QSize picture = entry.picture.isNull() ? QSize(24, 24) : entry.picture.size();
        const int cellWidth
            = qMax(picture.width() + 2 * gap, metrics.horizontalAdvance(entry.caption) + gap);
        const int cellHeight = picture.height() + 2 * gap + captionHeight;
        // At scale 1 and width 320, 60-pixel cells start at 8, 74, 140 and 206; the next would end
        // at 332, past 312, and wraps. Testing x > margin keeps a cell wider than the sheet from
        // leaving an empty row above itself.
        if (x > margin && x + cellWidth > width() - margin) {
            x = margin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        // Centres the tile when the caption is the wider part: a 48-pixel picture in a 100-pixel
        // cell with gap 6 gives a 60-pixel tile set in by 20.
        const QRect tile(x + (cellWidth - picture.width()) / 2 - gap, y, picture.width() + 2 * gap,
            picture.height() + 2 * gap);
        painter.fillRect(tile, entry.tile);
        painter.setPen(QColor(0xC8, 0xCE, 0xD4));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // shrunk to stay on the tile.
        painter.drawRect(tile.adjusted(0, 0, -1, -1));
        if (entry.picture.isNull()) {
            painter.setPen(Qt::red);
            painter.drawText(tile, Qt::AlignCenter, QStringLiteral("null"));
        } else {
            painter.drawImage(tile.topLeft() + QPoint(gap, gap), entry.picture);
        }
        painter.setPen(QColor(0x33, 0x47, 0x5B));
        painter.drawText(QRect(x, tile.bottom() + 1, cellWidth, captionHeight),
            Qt::AlignHCenter | Qt::AlignTop, entry.caption);
        x += cellWidth + gap;
        rowHeight = qMax(rowHeight, cellHeight);
    }
}
