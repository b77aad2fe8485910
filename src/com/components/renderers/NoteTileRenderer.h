#pragma once

#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QVariant>

class QLabel;

// One note of a month row as a fixed-size card: date line, title, preview of
// its newest quick text, a background in the note's colour, the picture of
// its newest picture or video, one badge per kind of item it holds and the
// sample mark on the packaged notes. A tap opens the note; a tap in the top
// right corner opens the colour picker.
//
// The picture is looked up by the row's PicName, which may come from another
// user's shared note: every candidate is one safe base name that must resolve
// inside its folder, else it counts as missing.
class NoteTileRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView COLOR_POPUP { "ColorPopup" };
    static constexpr QLatin1StringView NOTE_SCREEN { "CreateNoteView" };
    static constexpr QLatin1StringView SEARCH_SCREEN { "SearchView" };
    static constexpr QLatin1StringView UNLOAD_LISTEN_IN_RESULT { "unloadListenInResult" };
    static constexpr QLatin1StringView ELLIPSIS { "..." };
    // The note screen's answer to leaving an edit that is not saved.
    static constexpr QLatin1StringView SAVE_THE_NOTE { "\nPlease save the note...\n" };

    // Tile, picture area and label type by density class.
    struct Metrics
    {
        QSize tile;
        int pictureHeight = 0;
        int pictureWidth = 0;
        int labelPixels = 0;
    };
    static Metrics metricsFor(const QString &deviceRes);

    // "NoteTile1" … "NoteTile12"; "NoteTile8" for a colour outside the palette.
    static QString backgroundKeyFor(qint64 colorCode);
    // Catalogue keys of the badges, left to right.
    static QStringList badgeKeysFor(const QVariantMap &row);
    // `text` cut at its end with "..." so it fits `width` pixels in `font`.
    static QString cutToWidth(const QString &text, const QFont &font, int width);
    // `text` wrapped at `width`, cut so its last line within `height` ends
    // in "..."; empty when not one line fits.
    static QString cutToHeight(const QString &text, const QFont &font, int width, int height);
    // The title as shown, measured in the bold label type.
    static QString titleFor(const QVariantMap &row, const QString &deviceRes);
    // The preview as shown; `titleHeight` is the height of the title field.
    static QString previewFor(const QString &quickText, int titleHeight, const QString &deviceRes);
    // The first existing picture candidate of the row; empty when none.
    static QString picturePathFor(const QVariantMap &row);
    // True in the corner that opens the colour picker (x > 0.8 W, y < 0.16 H).
    static bool inColorCorner(const QPointF &position, const QSize &tile);

    explicit NoteTileRenderer(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;
    QSize sizeHint() const override;

    // What the tile shows.
    QString dateText() const;
    QString titleText() const;
    QString previewText() const;
    QString backgroundKey() const { return m_backgroundKey; }
    QString picturePath() const { return m_picturePath; }
    QStringList badgeKeys() const { return m_badgeKeys; }
    bool hasSampleMark() const { return m_sample; }
    QRect pictureRect() const;

    // A tap at that position in the tile's coordinates.
    void tapAt(const QPointF &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void openNote();

    QVariantMap m_row;
    Metrics m_metrics;
    QString m_backgroundKey;
    QString m_picturePath;
    QImage m_picture;
    QStringList m_badgeKeys;
    // The preview before it is cut to the room the picture leaves.
    QString m_wholePreview;
    bool m_sample = false;
    QLabel *m_date = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_preview = nullptr;
};
