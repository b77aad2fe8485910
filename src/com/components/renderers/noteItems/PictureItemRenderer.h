#pragma once

#include "com/components/renderers/PicturePlaceholder.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QVariant>

class QPainter;
class QLabel;

// One picture or video of a note as a tile: its thumbnail in a 4:3 box, a
// play mark over a video, the comment (or the captured file name) and when
// it was added. Used in the note screen's picture pairs and in the strips
// and month rows of the other screens, which decide its width and its taps
// by the active screen's name.
//
// Looking up the thumbnail rewrites the row's FileName in place, for every
// holder of the record (the note screen finds a picture in
// AppModel.notePics by that name).
//
// A row of a received shared note comes from another user: its FileName is
// used only as one plain base name whose files resolve inside their folder;
// anything else is a missing file and nothing is read.
class PictureItemRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr int MARGIN = 5;
    // The stand-in picture of a tile whose file is missing.
    static constexpr unsigned PLACEHOLDER_GROUND = PicturePlaceholder::GROUND;
    static constexpr unsigned PLACEHOLDER_MARK = PicturePlaceholder::MARK;
    static constexpr QLatin1StringView SHOW_ATTACHMENT_ITEM { "SHOW_ATTACHMENT_ITEM" };
    static constexpr QLatin1StringView OPTION_POPUP { "ItemOptionPopup" };
    static constexpr QLatin1StringView DOWNLOAD_POPUP { "DownloadingServerFilePopup" };
    static constexpr QLatin1StringView NOTE_SCREEN { "CreateNoteView" };
    static constexpr QLatin1StringView SEARCH_SCREEN { "SearchView" };

    explicit PictureItemRenderer(QWidget *parent = nullptr);

    // Makes this the tile of the note screen's picture pairs.
    static void registerWithUi();

    // Where the packaged pictures of the sample notes are; tests point it
    // elsewhere. An empty text brings back ":/assets/Images/samples".
    static QString samplesFolder();
    static void setSamplesFolderForTesting(const QString &folder);

    // Where a row's thumbnail is looked for, and the FileName the row is
    // left with. `path` is the last candidate, present or not; empty for a
    // name that is not safe.
    struct Lookup
    {
        QString fileName;
        QString path;
        bool exists = false;
        bool playMark = false;
    };
    static Lookup lookUp(const QVariantMap &row);

    // The picture's width for a screen, stage size and density class.
    static qreal pictureWidthFor(
        const QString &screenName, const QSize &stage, const QString &deviceRes);

    // Size of a tile with a one-line title on a screen other than the note
    // screen: what a strip of tiles of one size gives each tile.
    static QSize stripTileSize(const QSize &stage, const QString &deviceRes);

    void setData(const QVariant &data) override;
    QSize sizeHint() const override;

    // What the tile shows.
    QVariant row() const { return m_row; }
    QString picturePath() const { return m_lookup.path; }
    const QImage &picture() const { return m_picture; }
    bool hasPlayMark() const { return m_lookup.playMark; }
    // In the tile's coordinates.
    QRect pictureRect() const;
    QRect playMarkRect() const;
    QString titleText() const;
    QString dateText() const;
    qreal pictureWidth() const { return m_pictureWidth; }
    bool stretchesPicture() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();
    void tapped();
    void showAttachment(const QString &fileName);
    QImage playMark() const;
    QString screenName() const;

    QVariant m_row;
    Lookup m_lookup;
    QImage m_picture;
    qreal m_pictureWidth = 0;
    QPointer<QWidget> m_stage;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
};
