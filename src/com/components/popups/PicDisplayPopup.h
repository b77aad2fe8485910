#pragma once

#include "com/components/attachment/GestureImage.h"
#include "ui/Popup.h"

#include <QImage>
#include <QVariant>
#include <functional>
#include <memory>

class QPushButton;
class QWidget;

// What the viewer shows its picture in. A source is a file path (in the form
// the openers pass, "/" doubled), a QImage or a QPixmap; an invalid variant
// clears it. A source that cannot be loaded leaves the area empty.
class PictureControl
{
public:
    virtual ~PictureControl() = default;
    virtual QWidget *widget() = 0;
    virtual void setSource(const QVariant &source) = 0;
    virtual QVariant source() const = 0;
};

// The viewer's picture: pinch to zoom, drag to move.
class ZoomablePicture : public GestureImage, public PictureControl
{
    Q_OBJECT
public:
    explicit ZoomablePicture(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void setSource(const QVariant &source) override;
    QVariant source() const override { return m_source; }

private:
    QVariant m_source;
};

// The picture scaled to fit, centred, without gestures.
class ScaledPicture : public QWidget, public PictureControl
{
    Q_OBJECT
public:
    explicit ScaledPicture(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void setSource(const QVariant &source) override;
    QVariant source() const override { return m_source; }
    // The picture loaded from the source; null when there is none.
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariant m_source;
    QImage m_image;
};

// One picture over the whole screen on a dimmed background. Opened on a
// picture of a note, it steps through AppModel.notePics, wrapping at both
// ends; a picture that is not on the device is downloaded instead
// ("DownloadingServerFilePopup"), and the viewer goes.
class PicDisplayPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "PicDisplayPopup" };
    static constexpr QLatin1StringView DOWNLOAD_POPUP { "DownloadingServerFilePopup" };

    using PictureControlFactory = std::function<PictureControl *(QWidget *parent)>;

    explicit PicDisplayPopup(QWidget *parent = nullptr);
    ~PicDisplayPopup() override;

    // Factory of the name "PicDisplayPopup"; the data may carry "xPic",
    // "isSinglePicView", "picSourceObject" and "picPath" (the source given to
    // the picture control once open).
    static void registerWithUi();
    // What every new viewer shows its picture in; none: ScaledPicture.
    static void setPictureControlFactory(PictureControlFactory factory);

    // A file path in the openers' form: every "/" doubled.
    static QString sourceForPath(const QString &path);
    // The file a row's FileName is shown from: the media folder (external,
    // then internal), else the thumbnails folder, under the name without a
    // leading "th_". Empty when the name is unsafe or no file is there.
    static QString lookUp(const QString &rowFileName);
    // The index a step leads to among count entries: -1 previous, +1 next.
    static int stepIndex(int xPic, int count, int direction);

    // Set before opening.
    int xPic = -1;
    bool isSinglePicView = true;
    QVariant picSourceObject;

    // Null once the viewer is closed.
    PictureControl *myImage() const { return m_image; }
    QWidget *bar() const { return m_bar; }
    QPushButton *btnClose() const { return m_btnClose; }
    QPushButton *btnPrevious() const { return m_btnPrevious; }
    QPushButton *btnNext() const { return m_btnNext; }

    void showPrevious() { step(-1); }
    void showNext() { step(1); }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void step(int direction);
    void download(const QVariantMap &entry, const QString &name);
    void placeChildren();

    PictureControl *m_image = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_btnPrevious = nullptr;
    QPushButton *m_btnNext = nullptr;
    QPushButton *m_btnClose = nullptr;
};
