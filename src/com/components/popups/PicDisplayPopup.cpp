/*
 * Shows a picture over the whole stage and, for pictures of a note, steps through AppModel's
 * notePics. A source, be it a path, QImage or QPixmap, goes to a PictureControl, which turns it
 * into an image through imageOf(). A step works out the new index, checks the file name, then
 * either shows the local file or closes the viewer and opens the download pop-up. The control
 * exists from construction until onClosed(), after which m_image is null, so code that may run
 * later has to test it.
 */
#include "com/components/popups/PicDisplayPopup.h"

#include "bitmap/PictureFormat.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/MediaFolder.h"
#include "ui/LayoutCheck.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Pixel sizes, the same for every density; placeChildren() builds the geometry from them.
constexpr int BAR_HEIGHT = 90;
constexpr int CLOSE_SIDE = 80;
constexpr int STEP_BUTTON_WIDTH = 120;
// Black at 80%.
const QColor BACKDROP(0, 0, 0, 204);

// A function-local static is built on first use, so the factory can be set at any point of
// start-up. It begins empty, and returning a reference lets the setter assign to it.
PicDisplayPopup::PictureControlFactory &controlFactory()
{
    static PicDisplayPopup::PictureControlFactory factory;
    return factory;
}

// Turns a source into an image by its exact type. Other types, an invalid variant among them, give
// a null image, which the controls treat as no picture.
QImage imageOf(const QVariant &source)
{
    if (source.metaType().id() == QMetaType::QImage)
        return source.value<QImage>();
    if (source.metaType().id() == QMetaType::QPixmap)
        return source.value<QPixmap>().toImage();
    if (source.metaType().id() == QMetaType::QString) {
        // The openers double every "/"; the file system wants single ones.
        static const QRegularExpression slashes(QStringLiteral("/{2,}"));
        // "//sdcard//a.png" becomes "/sdcard/a.png" here, undoing sourceForPath().
        QString path = source.toString();
        path.replace(slashes, QStringLiteral("/"));
        return path.isEmpty() ? QImage() : PictureFormat::read(path);
    }
    return {};
}

} // namespace

// --- ZoomablePicture ---

ZoomablePicture::ZoomablePicture(QWidget *parent)
    : GestureImage(parent)
{
}

// Keeps the source as it was given, even when no image could be read from it, so source() does not
// tell whether a picture is showing.
void ZoomablePicture::setSource(const QVariant &source)
{
    m_source = source;
    setImage(imageOf(source));
}

// --- ScaledPicture ---

ScaledPicture::ScaledPicture(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to what lies beneath, since this control has no gestures.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScaledPicture::setSource(const QVariant &source)
{
    m_source = source;
    m_image = imageOf(source);
    update();
}

// Shrinks a picture that is too large and leaves a smaller one at its own size. In an area of 800
// x 600, a 2000 x 1000 picture is drawn as 800 x 400 at (0, 100), and a 100 x 100 one unscaled at
// (350, 250).
void ScaledPicture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = m_image.size();
    if (fitted.width() > width() || fitted.height() > height())
        fitted.scale(size(), Qt::KeepAspectRatio);
    const QRect target(
        QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, m_image);
}

// --- PicDisplayPopup ---

PicDisplayPopup::PicDisplayPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_bar(new QWidget(this))
    , m_btnPrevious(new QPushButton(m_bar))
    , m_btnNext(new QPushButton(m_bar))
    , m_btnClose(new QPushButton(this))
{
    setFrameShape(QFrame::NoFrame);
    // Qt must not fill the widget first, as paintEvent() lays a translucent colour over what is
    // behind it.
    setAttribute(Qt::WA_NoSystemBackground);
    const PictureControlFactory &factory = controlFactory();
    // The factory is asked once for each viewer, so setting another one later affects new viewers
    // only. With none set, a ZoomablePicture is used.
    m_image = factory ? factory(this) : new ZoomablePicture(this);
    setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: #FFFFFF; }"
                       "QPushButton:pressed { background: rgba(255, 255, 255, 60); }"
                       "QWidget#picBar { background: rgba(0, 0, 0, 150); }"));
    m_bar->setObjectName(QStringLiteral("picBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_btnPrevious->setObjectName(QStringLiteral("previous"));
    m_btnNext->setObjectName(QStringLiteral("next"));
    m_btnClose->setObjectName(QStringLiteral("close"));
    // The bar and the close button lie over the picture.
    LayoutCheck::markOverlay(m_bar);
    LayoutCheck::markOverlay(m_btnClose);
    m_btnPrevious->setText(QStringLiteral("\u2039"));
    m_btnNext->setText(QStringLiteral("\u203A"));
    for (QPushButton *b : { m_btnPrevious, m_btnNext, m_btnClose }) {
        b->setFocusPolicy(Qt::NoFocus);
        QFont f = b->font();
        f.setPixelSize(72);
        b->setFont(f);
    }
    m_btnClose->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("Cancel")));
    m_btnClose->setIconSize(QSize(CLOSE_SIDE * 3 / 5, CLOSE_SIDE * 3 / 5));
    connect(m_btnPrevious, &QPushButton::clicked, this, &PicDisplayPopup::showPrevious);
    connect(m_btnNext, &QPushButton::clicked, this, &PicDisplayPopup::showNext);
    connect(m_btnClose, &QPushButton::clicked, this, &Popup::close);
    // Reflects the default at this point; callers set isSinglePicView after construction, so
    // onOpened() does this again.
    m_bar->setVisible(!isSinglePicView);
}

PicDisplayPopup::~PicDisplayPopup() = default;

void PicDisplayPopup::registerWithUi()
{
    // The two contains() tests keep the defaults of -1 and true, since a missing key would convert
    // to 0 and false. A picPath waits for the opened signal, and the control is tested then
    // because a closed viewer has none.
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new PicDisplayPopup;
        const QVariantMap fields = data.toMap();
        if (fields.contains(QStringLiteral("xPic")))
            popup->xPic = fields.value(QStringLiteral("xPic")).toInt();
        if (fields.contains(QStringLiteral("isSinglePicView")))
            popup->isSinglePicView = fields.value(QStringLiteral("isSinglePicView")).toBool();
        popup->picSourceObject = fields.value(QStringLiteral("picSourceObject"));
        const QVariant path = fields.value(QStringLiteral("picPath"));
        if (path.isValid())
            connect(popup, &Popup::opened, popup, [popup, path] {
                if (PictureControl *image = popup->myImage())
                    image->setSource(path.toString());
            });
        return popup;
    });
}

void PicDisplayPopup::setPictureControlFactory(PictureControlFactory factory)
{
    controlFactory() = std::move(factory);
}

// "/a/b.jpg" becomes "//a//b.jpg".
QString PicDisplayPopup::sourceForPath(const QString &path)
{
    QString doubled = path;
    doubled.replace(QLatin1Char('/'), QLatin1String("//"));
    return doubled;
}

QString PicDisplayPopup::lookUp(const QString &rowFileName)
{
    const QString name = MediaFolder::mediaNameOf(rowFileName);
    // The name is checked before it is used in any search of the folders.
    if (!MediaFolder::isSafeName(name))
        return {};
    const QString media = MediaFolder::find(name);
    return media.isEmpty() ? MediaFolder::findThumbnail(name) : media;
}

// Wraps at both ends and also brings an index that is out of range back in. With 3 entries, next
// from 2 gives 0 and previous from 0 gives 2; from the unset -1, next gives 0 and previous gives
// 2. With no entries the index comes back unchanged.
int PicDisplayPopup::stepIndex(int xPic, int count, int direction)
{
    if (count <= 0)
        return xPic;
    if (direction < 0)
        return xPic > 0 && xPic <= count ? xPic - 1 : count - 1;
    return xPic >= 0 && xPic < count - 1 ? xPic + 1 : 0;
}

void PicDisplayPopup::step(int direction)
{
    const QVariantList &pics = AppModel::getInstance().notePics;
    // Nothing to step through: the picture stays.
    if (pics.isEmpty() || !m_image)
        return;
    // With at least one entry, stepIndex() returns a valid index whatever xPic was before, so at()
    // below cannot run past the list.
    xPic = stepIndex(xPic, int(pics.size()), direction);
    const QVariantMap entry = pics.at(xPic).toMap();
    const QString stored = entry.value(QStringLiteral("FileName")).toString();
    const QString name = MediaFolder::mediaNameOf(stored);
    // A name that could reach outside its folder is neither looked up nor
    // downloaded: the area stays empty.
    if (!MediaFolder::isSafeName(name)) {
        m_image->setSource({});
        return;
    }
    const QString file = lookUp(stored);
    if (file.isEmpty()) {
        // download() closes the viewer, so nothing here may use m_image after it.
        download(entry, name);
        return;
    }
    m_image->setSource(sourceForPath(file));
}

// The owner is read before the viewer closes and then becomes the opener of the download pop-up.
// The entry and the name belong to the caller's stack, not to the viewer, so they outlive close().
void PicDisplayPopup::download(const QVariantMap &entry, const QString &name)
{
    QWidget *opener = owner();
    close();
    const bool sample
        = entry.value(QStringLiteral("UNoteID")).toString().contains(QLatin1String("Sample"));
    const QVariantMap fields {
        { QStringLiteral("ServerFileID"), entry.value(QStringLiteral("ServerFileID")) },
        { QStringLiteral("ServerFileSize"), entry.value(QStringLiteral("ItemSize")) },
        { QStringLiteral("Action"), QStringLiteral("SHOW_ATTACHMENT_ITEM") },
        { QStringLiteral("Mode"), entry.value(QStringLiteral("AttachmentType")) },
        { QStringLiteral("FileName"), name },
        { QStringLiteral("Type"), sample ? QStringLiteral("Sample") : QString() },
    };
    if (Popup *popup = UiRegistry::createPopup(DOWNLOAD_POPUP, fields))
        popup->open(opener, true);
}

// The fields set between construction and opening take effect here. An invalid picSourceObject
// leaves the control as it is.
void PicDisplayPopup::onOpened()
{
    if (picSourceObject.isValid() && m_image)
        m_image->setSource(picSourceObject);
    m_bar->setVisible(!isSinglePicView);
    placeChildren();
}

// The pointer is cleared before the control goes, so later calls see null and not a dying object.
// Deletion is deferred, which lets a handler of the control still on the call stack finish. It
// goes through widget() because PictureControl itself is no QObject.
void PicDisplayPopup::onClosed()
{
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    if (m_image) {
        m_image->setSource({});
        PictureControl *image = m_image;
        m_image = nullptr;
        image->widget()->deleteLater();
    }
}

void PicDisplayPopup::updateLayout(const QSize &stageSize)
{
    // The whole stage, from its top-left corner.
    setMinimumSize(stageSize);
    setFixedSize(stageSize);
    placeChildren();
}

// On an 800 x 1280 stage the bar starts at y 1190, the next button at x 680 within it and the
// close button at x 720. The picture control is created after the bar and the close button and
// would lie above them as the later sibling, hence the raise() calls.
void PicDisplayPopup::placeChildren()
{
    if (m_image)
        m_image->widget()->setGeometry(rect());
    m_bar->setGeometry(0, height() - BAR_HEIGHT, width(), BAR_HEIGHT);
    m_btnPrevious->setGeometry(0, 0, STEP_BUTTON_WIDTH, BAR_HEIGHT);
    m_btnNext->setGeometry(width() - STEP_BUTTON_WIDTH, 0, STEP_BUTTON_WIDTH, BAR_HEIGHT);
    m_btnClose->setGeometry(width() - CLOSE_SIDE, 0, CLOSE_SIDE, CLOSE_SIDE);
    m_bar->raise();
    m_btnClose->raise();
}

void PicDisplayPopup::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), BACKDROP);
}
