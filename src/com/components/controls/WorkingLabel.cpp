#include "com/components/controls/WorkingLabel.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/TextFit.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/LayoutCheck.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>

namespace {

const QColor BACKGROUND { 0xFF, 0xFF, 0xFF };
const QColor BORDER { 0xC8, 0xCE, 0xD4 };
const QColor TEXT { 0x22, 0x22, 0x22 };
const QColor PRESSED { 0xD5, 0xE5, 0xF4 };
// The header pictures are drawn light, for the header bar: on the strip
// they sit on a disc of the bar's colour.
const QColor DISC { 0x1C, 0x6F, 0xB8 };
const QColor DISC_DISABLED { 0xA9, 0xB4, 0xBF };
constexpr double DISC_SIZE = 0.95; // of the picture's width

constexpr int BAR_HEIGHT = ProgressBarSkin::SIZE.height();
// The cancel buttons' width: the picture's and this padding, at most this
// share of the row's height (a larger picture is scaled down).
constexpr double CANCEL_WIDTH = 0.6;
constexpr int CANCEL_PADDING = 8;

// Pixel sizes for one density class. An empty optional means that applyDensity takes the matching
// LAID_OUT value instead.
struct StripSizes
{
    QSize strip;
    int rowHeight;
    std::optional<int> borderWeight;
    int barWidth;
    int bi;
    int bi2;
    std::optional<int> busyGap;
    int busyText;
    std::optional<int> progressText;
};

// Where the table leaves a size alone, these hold.
constexpr int LAID_OUT_BORDER = 3;
constexpr int LAID_OUT_GAP = 10;
constexpr int LAID_OUT_PROGRESS_TEXT = 18;
// Also the whole answer of sizesFor when the density matches no table row, so an unknown class
// still gets a complete set of sizes.
constexpr StripSizes LAID_OUT { { 340, 95 }, 87, LAID_OUT_BORDER, 260, 48, 48, LAID_OUT_GAP, 21,
    LAID_OUT_PROGRESS_TEXT };

struct DensityRow
{
    QLatin1StringView density;
    StripSizes sizes;
};

// Values follow the field order of StripSizes: strip, row height, border, bar width, the two
// indicators, busy gap, busy text, progress text. They are positional, so a new field must go into
// each row at the same place.
const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW,
        { { 300, 75 }, 69, std::nullopt, 220, 36, 36, std::nullopt, 17, 16 } },
    { ResolutionManager::MEDIUM, { { 320, 85 }, 77, 4, 250, 44, 44, 15, 22, std::nullopt } },
    { ResolutionManager::HIGH, { { 340, 95 }, 87, 4, 260, 48, 48, 20, 21, 21 } },
    { ResolutionManager::VERY_HIGH, { { 360, 100 }, 90, 5, 280, 54, 54, 25, 25, 23 } },
    { ResolutionManager::VERY_VERY_HIGH, { { 420, 135 }, 119, 8, 300, 62, 54, 30, 28, 26 } },
};

StripSizes sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES) {
        if (density == row.density)
            return row.sizes;
    }
    return LAID_OUT;
}

// Starts from the label's current font, so attributes other than family and size are kept.
void setTextLook(QLabel *label, int pixels)
{
    QFont f = label->font();
    f.setFamily(QStringLiteral("calibri"));
    f.setPixelSize(pixels);
    label->setFont(f);
}

// A text that keeps to the strip's width: one line, drawn smaller where it
// is a little too long (see fittedPixelSize), else broken over lines at its
// own size. The text itself is left whole.
class FittingLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // besides: what the label's row holds above and below it.
    void setLook(int pixels, int besides = 0)
    {
        m_pixels = pixels;
        m_besides = besides;
        setTextLook(this, pixels);
        fit();
    }

    // Hosts write the text straight into the label: its row's layout
    // request, and the label's own resize, bring it here. Whether the font
    // or the wrapping changed.
    bool fit()
    {
        const int room = contentsRect().width();
        if (m_pixels <= 0 || room <= 1)
            return false;
        QFont f = font();
        f.setPixelSize(m_pixels);
        const int size = WorkingLabel::fittedPixelSize(text(), f, room);
        f.setPixelSize(size);
        const bool oneLine = QFontMetrics(f).horizontalAdvance(text()) <= room;
        if (!oneLine) {
            // Over more lines: the largest size, within the same bound, whose
            // lines the row holds.
            const int high = (parentWidget() ? parentWidget()->height() : height()) - m_besides;
            f.setPixelSize(m_pixels);
            f.setPixelSize(TextFit::wrappedPixelSize(
                text(), f, QSize(room, high), qRound(m_pixels * WorkingLabel::MIN_TEXT_SHARE)));
        }
        // Only on a change: each call asks for another layout pass.
        const bool changed = f != font() || wordWrap() == oneLine;
        if (f != font())
            setFont(f);
        if (wordWrap() == oneLine)
            setWordWrap(!oneLine);
        return changed;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    int m_pixels = 0;
    int m_besides = 0;
};

// The strip's frame: a filled rectangle inside a border line.
class StripBackground : public QWidget
{
public:
    explicit StripBackground(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("bckLbl"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The strip's frame lies under its rows.
        LayoutCheck::markOverlay(this);
    }

    // Describes the frame line as a pen for borderStroke(); the painting below fills rectangles
    // instead and reads the same weight.
    QPen stroke() const
    {
        QPen pen(BORDER, weight);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    }

    int weight = LAID_OUT_BORDER;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BORDER);
        // The inner fill leaves the border showing: with weight 4 on a 340 by 95 strip, the white
        // area is 332 by 87.
        p.fillRect(rect().adjusted(weight, weight, -weight, -weight), BACKGROUND);
    }
};

} // namespace

// The highlight is created before the picture and so is stacked beneath it. Both let the mouse
// through, so presses reach the button, whose own paintEvent draws nothing.
CancelButton::CancelButton(const QString &name, QWidget *parent)
    : QAbstractButton(parent)
    , m_highlight(new QWidget(this))
    , m_picture(new QLabel(this))
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_highlight->setAutoFillBackground(true);
    QPalette p = m_highlight->palette();
    p.setColor(QPalette::Window, PRESSED);
    m_highlight->setPalette(p);
    m_highlight->hide();
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A finger that slides off releases the button, and the highlight goes.
    connect(this, &QAbstractButton::pressed, m_highlight, &QWidget::show);
    connect(this, &QAbstractButton::released, m_highlight, &QWidget::hide);
}

void CancelButton::setPicture(const QImage &image)
{
    m_image = image;
    placePicture();
}

void CancelButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_highlight->setGeometry(rect());
    m_picture->setGeometry(rect());
    placePicture();
}

void CancelButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The disc colour is baked into the pixmap, so a change of the enabled state needs a new one.
    if (event->type() == QEvent::EnabledChange)
        placePicture();
}

// Composes the disc and the picture into one pixmap. It starts from the untouched m_image each
// time, so repeated resizing does not blur the picture further.
void CancelButton::placePicture()
{
    // Leaves 4 pixels free on each side: a button of 52 by 87 has room for 44 by 79.
    const QSize room = size() - QSize(8, 8);
    // With no picture the label is cleared. With no room there is nothing to scale to, so the
    // picture goes in as it is, without a disc, until a resize calls this again.
    if (m_image.isNull() || room.isEmpty()) {
        m_picture->setPixmap(QPixmap::fromImage(m_image));
        return;
    }
    const QImage fitted = m_image.width() > room.width() || m_image.height() > room.height()
        ? m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : m_image;
    QImage shown(fitted.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    QPainter p(&shown);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? DISC : DISC_DISABLED);
    // The disc is measured by width and centred on both axes: a picture of 40 by 40 gets a disc 38
    // across, starting 1 pixel in.
    const qreal disc = fitted.width() * DISC_SIZE;
    p.drawEllipse(
        QRectF(QPointF(fitted.width() - disc, fitted.height() - disc) / 2, QSizeF(disc, disc)));
    // Drawn after the disc, which would otherwise cover it.
    p.drawImage(0, 0, fitted);
    // The painter must let go of the image before the image is turned into a pixmap.
    p.end();
    m_picture->setPixmap(QPixmap::fromImage(shown));
}

WorkingLabel::WorkingLabel(QWidget *parent)
    : QWidget(parent)
    , m_bckLbl(new StripBackground(this))
    , m_hg(new QWidget(this))
    , m_bi(new BusyIndicator(m_hg))
    , m_loadingLbl(new FittingLabel(QString::fromLatin1(DEFAULT_BUSY_TEXT), m_hg))
    , m_btnCancel1(new CancelButton(QStringLiteral("btnCancel1"), m_hg))
    , m_hgProgress(new QWidget(this))
    , m_bi2(new BusyIndicator(m_hgProgress))
    , m_labStatus(new FittingLabel(m_hgProgress))
    , m_progressBar(new ProgressBar(m_hgProgress))
    , m_labProgress(new QLabel(m_hgProgress))
    , m_btnCancel2(new CancelButton(QStringLiteral("btnCancel2"), m_hgProgress))
{
    setObjectName(QStringLiteral("WorkingLabel"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The strip lies over its host's content while the work runs.
    LayoutCheck::markOverlay(this);
    m_hg->setObjectName(QStringLiteral("hg"));
    m_bi->setObjectName(QStringLiteral("bi"));
    m_loadingLbl->setObjectName(QStringLiteral("loadingLbl"));
    m_btnCancel1->picture()->setObjectName(QStringLiteral("imgCancel1"));
    m_btnCancel1->highlight()->setObjectName(QStringLiteral("rectCancel1"));
    m_hgProgress->setObjectName(QStringLiteral("hgProgress"));
    m_bi2->setObjectName(QStringLiteral("bi2"));
    m_labStatus->setObjectName(QStringLiteral("labStatus"));
    m_labProgress->setObjectName(QStringLiteral("labProgress"));
    m_btnCancel2->picture()->setObjectName(QStringLiteral("imgCancel2"));
    m_btnCancel2->highlight()->setObjectName(QStringLiteral("rectCancel2"));

    for (QLabel *label : { m_loadingLbl, m_labStatus, m_labProgress }) {
        label->setTextFormat(Qt::PlainText);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, TEXT);
        label->setPalette(p);
        // Long texts keep to the strip, never widen it.
        label->setMinimumWidth(1);
    }
    // Hosts write whole percentages.
    m_progressBar->setMaximum(100);

    auto *busy = new QHBoxLayout(m_hg);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(m_bi, 0, Qt::AlignVCenter);
    // The gap parts indicator and text; the button keeps to the right end.
    auto *textAndButton = new QHBoxLayout;
    textAndButton->setSpacing(0);
    textAndButton->addWidget(m_loadingLbl, 1, Qt::AlignVCenter);
    textAndButton->addWidget(m_btnCancel1, 0, Qt::AlignVCenter);
    busy->addLayout(textAndButton, 1);

    auto *progress = new QHBoxLayout(m_hgProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(6);
    statusLine->addWidget(m_bi2, 0, Qt::AlignVCenter);
    statusLine->addWidget(m_labStatus, 1, Qt::AlignVCenter);
    column->addStretch(1);
    column->addLayout(statusLine);
    column->addWidget(m_progressBar);
    column->addWidget(m_labProgress);
    column->addStretch(1);
    progress->addLayout(column);
    progress->addWidget(m_btnCancel2, 0, Qt::AlignVCenter);

    auto *rows = new QVBoxLayout(this);
    rows->setSpacing(0);
    rows->addWidget(m_hg, 0, Qt::AlignVCenter);
    rows->addWidget(m_hgProgress, 0, Qt::AlignVCenter);

    m_btnCancel1->hide();
    m_hgProgress->hide();
    m_bckLbl->lower();

    connect(m_btnCancel1, &QAbstractButton::clicked, this, &WorkingLabel::cancelShare);
    connect(m_btnCancel2, &QAbstractButton::clicked, this, &WorkingLabel::abortUpload);

    const QImage &cancel = HeaderIconModel::getInstance().getIcon("Cancel");
    applyDensity(AppModel::getInstance().deviceRes, cancel.width());
    m_btnCancel1->setPicture(cancel);
    m_btnCancel2->setPicture(cancel);
    m_hg->installEventFilter(this);
    m_hgProgress->installEventFilter(this);
    watchParent();
}

QPen WorkingLabel::borderStroke() const
{
    // The cast holds because m_bckLbl is only ever set to a StripBackground. That class is local
    // to this file, so the header can name it only as a QWidget.
    return static_cast<StripBackground *>(m_bckLbl)->stroke();
}

// Steps down one pixel at a time until the text fits or the lower bound is reached. At 21 pixels
// the bound is 15 (14.7 rounded), and 15 is returned even if the text is still too wide; the
// caller then cuts it. The font is a copy, so the caller's stays as it was.
int WorkingLabel::fittedPixelSize(const QString &text, QFont font, int width)
{
    const int full = font.pixelSize();
    const int least = qMax(1, qRound(full * MIN_TEXT_SHARE));
    int size = full;
    while (size > least && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(--size);
    return size;
}

void WorkingLabel::applyDensity(const QString &density, int pictureWidth)
{
    const StripSizes s = sizesFor(density);
    const int border = s.borderWeight.value_or(LAID_OUT_BORDER);
    static_cast<StripBackground *>(m_bckLbl)->weight = border;
    setFixedSize(s.strip);
    // The rows fill the inside of the frame from top to bottom.
    const int rowMargin = qMax(0, (s.strip.height() - s.rowHeight) / 2);
    layout()->setContentsMargins(border, rowMargin, border, rowMargin);
    m_hg->setFixedHeight(s.rowHeight);
    m_hgProgress->setFixedHeight(s.rowHeight);

    // Beside the bar, the cancel button leaves some room on either side.
    const int inside = s.strip.width() - 2 * border;
    const int besideBar = inside - s.barWidth - 2 * CANCEL_PADDING;
    const int widest = qRound(s.rowHeight * CANCEL_WIDTH);
    // On "LOW" as wide as the smallest target a finger hits, room allowing;
    // the picture keeps its size in the middle.
    const int least = density == ResolutionManager::LOW ? ReadableSize::LOW_TARGET_PX : 0;
    const int cancelWidth = qMin(besideBar,
        qMax(least, pictureWidth > 0 ? qMin(pictureWidth + CANCEL_PADDING, widest) : widest));
    m_btnCancel1->setFixedSize(cancelWidth, s.rowHeight);
    m_btnCancel2->setFixedSize(cancelWidth, s.rowHeight);

    const int gap = s.busyGap.value_or(LAID_OUT_GAP);
    m_hg->layout()->setSpacing(gap);
    m_hg->layout()->setContentsMargins(gap / 2, 0, 0, 0);
    m_bi->setSide(s.bi);
    m_bi2->setSide(s.bi2);
    static_cast<FittingLabel *>(m_loadingLbl)->setLook(s.busyText);

    m_progressBar->setFixedSize(s.barWidth, BAR_HEIGHT);
    // What the bar and the cancel button leave is shared by the margin
    // before the bar and the gap after it.
    const int spare = qMax(0, inside - s.barWidth - cancelWidth);
    m_hgProgress->layout()->setContentsMargins(spare / 2, 0, 0, 0);
    m_hgProgress->layout()->setSpacing(spare - spare / 2);
    const int progressText = s.progressText.value_or(LAID_OUT_PROGRESS_TEXT);
    setTextLook(m_labProgress, progressText);
    // Below the status: the bar and the percentage, a pixel apart.
    static_cast<FittingLabel *>(m_labStatus)
        ->setLook(progressText, BAR_HEIGHT + m_labProgress->sizeHint().height() + 2);
}

// Resets the bar and the percentage along with the row, so figures from an earlier upload do not
// show. Cancel buttons that were disabled stay disabled.
void WorkingLabel::startUpload(const QString &status)
{
    m_hg->hide();
    m_hgProgress->show();
    m_progressBar->setValue(0);
    m_labProgress->setText(QStringLiteral("0") + UPLOADED);
    m_labStatus->setText(status);
}

// Checks the whole answer before touching a widget, so a refused one changes nothing.
// "TRANSFER_PROGRESS^42" moves the bar to 42; "TRANSFER_PROGRESS^4.5" and "TRANSFER_PROGRESS^101"
// return false.
bool WorkingLabel::showTransferProgress(const QString &nativeAnswer)
{
    if (!nativeAnswer.startsWith(TRANSFER_PROGRESS))
        return false;
    const QStringView number = QStringView(nativeAnswer).mid(TRANSFER_PROGRESS.size());
    // Digits only: no sign, blank, fraction or further field.
    if (number.isEmpty() || number.size() > 3
        || !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    // Three characters at most cannot overflow an int. Digits that toInt cannot read give 0, which
    // the range check refuses.
    const int percent = number.toInt();
    if (percent < 1 || percent > 100)
        return false;
    m_progressBar->setValue(percent);
    m_labProgress->setText(QString::number(percent) + UPLOADED);
    return true;
}

// Only the row and its text change: the bar keeps its value, and the busy row's cancel button
// stays shown or hidden as it was.
void WorkingLabel::showBusy(const QString &text)
{
    m_hgProgress->hide();
    m_hg->show();
    m_loadingLbl->setText(text);
}

// Only raises the flag in AppModel; unlike abortUpload, it calls no hook.
void WorkingLabel::cancelShare()
{
    AppModel::getInstance().isSharingCancelled = true;
    disableCancels();
}

void WorkingLabel::abortUpload()
{
    // Comes before the hooks, so a second tap cannot call them again and the strip's own members
    // are not used once a hook has run.
    disableCancels();
    AppModel &model = AppModel::getInstance();
    // The chat attachment pop-up holds this strip when it is on top; any
    // other pop-up (the share pop-up, also for an exported PDF) shares.
    if (model.topPopupName() == ATTACH_CHAT_ITEM_POPUP) {
        // Calling an empty std::function throws, hence the test. On this path isSharingCancelled
        // stays untouched.
        if (abortChatFileUpload)
            abortChatFileUpload(model.topPopup());
        return;
    }
    // The flag is up before the hook runs, so code reached from the hook already sees the share as
    // cancelled.
    model.isSharingCancelled = true;
    if (abortShareFileUpload)
        abortShareFileUpload();
}

void WorkingLabel::disableCancels()
{
    // For good: a cancelled share or upload closes its pop-up, strip and all.
    m_btnCancel1->setEnabled(false);
    // Disabling sends an EnabledChange to the button, which redraws its disc in grey.
    m_btnCancel2->setEnabled(false);
}

void WorkingLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the frame, so it has to follow the strip's size here.
    m_bckLbl->setGeometry(rect());
}

// Acts on the two events and still passes them on to QWidget, which needs them for its own
// handling.
bool WorkingLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchParent();
        break;
    case QEvent::Show:
        centreInParent();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool WorkingLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        centreInParent();
    // A new text in a row asks its row for a layout pass; the row has just
    // been laid out for it, and is again at once if the text took another
    // size or more lines.
    if (event->type() == QEvent::LayoutRequest && (watched == m_hg || watched == m_hgProgress)) {
        auto *label = static_cast<FittingLabel *>(watched == m_hg ? m_loadingLbl : m_labStatus);
        if (label->fit())
            static_cast<QWidget *>(watched)->layout()->activate();
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the event filter from the old parent to the new one. m_watchedParent is a QPointer and
// turns null when that parent is destroyed, so the removal never touches a dead widget.
void WorkingLabel::watchParent()
{
    if (m_watchedParent == parentWidget())
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
    centreInParent();
}

// A host's layout places the strip itself (centred, as hosts add it);
// outside a layout the strip keeps to the middle of its host.
void WorkingLabel::centreInParent()
{
    QWidget *host = parentWidget();
    if (!host || (host->layout() && host->layout()->indexOf(this) >= 0))
        return;
    // A strip 340 wide in a host 400 wide goes to x 30. In a host 300 wide it goes to -20, so both
    // ends are cut equally.
    move((host->width() - width()) / 2, (host->height() - height()) / 2);
}
