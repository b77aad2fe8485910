#pragma once

#include "com/components/renderers/ThumbnailCache.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

class QCheckBox;
class QLabel;

// One clue look-up result as a row: the picture at the left, the title and
// a second text by the kind of the look-up, and a check box at the right
// that ticks the result for attaching. A tap on the row opens the result's
// address in the system browser.
//
// The tick lives in the record's Selected: the box writes it into the list
// its host shows (the voice result pop-up's while ListenIn is on, else the
// clues panel's "rList" over the active screen) and enables the host's
// "btnRecommendationAction" while any record of that list is ticked.
class RecommendationItemRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView HOST_ERROR { "Error - " };

    struct Sizes
    {
        int titleFont;
        int textFont;
        int padding; // above and below
        int gap; // between title and second text
        int checkBox; // side; 0: the skins' large style
    };
    static Sizes sizesFor(const QString &deviceRes);

    explicit RecommendationItemRenderer(QWidget *parent = nullptr);
    ~RecommendationItemRenderer() override;

    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }

    // The thumbnail's shown size from its stored size (0 when missing) and
    // the density class.
    static QSizeF thumbnailSize(double width, double height, const QString &deviceRes);
    // The second text of a record of that kind ("" when it has none).
    static QString secondText(const QVariantMap &record);
    // The address a tap opens; invalid when nothing opens.
    static QUrl tapAddress(const QVariantMap &record);
    // The height the row takes for that record at that width.
    static int rowHeight(const QVariantMap &record, int width);

    QString titleText() const;
    QString secondLine() const;
    QSizeF pictureSize() const { return m_pictureSize; }
    QImage picture() const { return m_picture; }
    QCheckBox *checkBox() const { return m_box; }
    ThumbnailFetch *thumbnailFetch() const { return m_fetch; }

    // What the check box does: flip, write into the host list, update the
    // host's attach button.
    void toggleSelected();
    // What a tap on the row does.
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void layoutParts();
    void setPicture(const QImage &image);
    bool writeToHost(QString *error);

    QVariantMap m_record;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QCheckBox *m_box = nullptr;
    QImage m_picture;
    QSizeF m_pictureSize;
    QPointer<ThumbnailFetch> m_fetch;
    bool m_pressed = false;
};
