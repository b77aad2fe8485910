#pragma once

#include "ui/Screen.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

struct IconCatalogueDefinition;

// One picture of a sheet: its caption, the picture at its own pixel size and
// the tile it is meant to sit on (white glyphs need a dark one).
struct IconSheetEntry
{
    QString caption;
    QImage picture;
    QColor tile = Qt::white;
};

// A screen that lays out pictures in rows, each over its caption, under a
// title; for looking at a catalogue's pictures as a density class gets them.
class IconSheetScreen : public Screen
{
public:
    IconSheetScreen(const QString &title, QList<IconSheetEntry> entries, qreal scale);

    // Every key of the catalogue as the set serving deviceRes answers it; a
    // key the set lacks shows the fallback.
    static QList<IconSheetEntry> catalogueEntries(const IconCatalogueDefinition &definition,
        const QString &deviceRes, const QImage &fallback, const QColor &tile);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
    QList<IconSheetEntry> m_entries;
    qreal m_scale;
};
