/*
 * Shows one entry of a pick list as a picture with a title and an optional detail line beside it,
 * and reports taps. The constructor picks fixed pixel sizes for the current density and builds the
 * layout once; setData then only refills the labels. Whether the row holds a ULocationID decides
 * both the icon and whether the detail line is shown. Height follows width because the texts may
 * wrap, so the size methods ask the layout. A tap needs a left press and a release, both on the
 * row.
 */
#include "com/components/renderers/LocationOptionsRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/ShelveIconModel.h"
#include "com/utils/DateUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

struct Sizes
{
    int icon;
    int font;
    int detailFont;
    int margin;
};

// Densities not named here, including an unknown string, get the smallest set on the last line.
Sizes sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 72, 34, 26, 22 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 56, 28, 22, 18 };
    if (deviceRes == ResolutionManager::HIGH)
        return { 48, 24, 19, 14 };
    return { 36, 20, 16, 10 };
}

void setPixelFont(QWidget *w, int px)
{
    QFont f = w->font();
    f.setPixelSize(px);
    w->setFont(f);
}

} // namespace

LocationOptionsRenderer::LocationOptionsRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_picture(new QLabel(this))
    , m_label(new QLabel(this))
    , m_detail(new QLabel(this))
{
    setObjectName(QStringLiteral("locationRow"));
    setAttribute(Qt::WA_StyledBackground);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_label->setObjectName(QStringLiteral("rowTitle"));
    m_detail->setObjectName(QStringLiteral("rowDetail"));
    for (QLabel *l : { m_label, m_detail }) {
        l->setTextFormat(Qt::PlainText);
        // With a minimum of 1 and an Ignored horizontal policy, a long name cannot force the row
        // wider than the list; it wraps in the width that is left.
        l->setMinimumWidth(1);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_label->setWordWrap(true);
    m_picture->setAlignment(Qt::AlignCenter);

    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    m_picture->setFixedSize(s.icon, s.icon);
    setPixelFont(m_label, s.font);
    setPixelFont(m_detail, s.detailFont);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_label);
    texts->addWidget(m_detail);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.margin, s.margin, s.margin, s.margin);
    row->setSpacing(s.margin);
    row->addWidget(m_picture, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
}

bool LocationOptionsRenderer::isCaptureEntry() const
{
    // The test is for the key, not its value, so a row with no columns also counts as a capture
    // entry.
    return !m_row.contains(QStringLiteral("ULocationID"));
}

void LocationOptionsRenderer::setData(const QVariant &data)
{
    m_row = data.toMap();
    m_label->setText(m_row.value(QStringLiteral("LocationName")).toString());
    const bool capture = isCaptureEntry();
    m_detail->setText(capture ? QString()
                              : DateUtils::GetDateTimeDetails(
                                  m_row.value(QStringLiteral("CreatedDateTime")).toDateTime()));
    m_detail->setVisible(!capture);
    const QImage &icon = ShelveIconModel::getInstance().getIcon(
        capture ? QLatin1StringView("CreateNote") : QLatin1StringView("AttachNote"));
    // The picture label has a fixed size from the constructor, so its width is right even before
    // the first layout pass.
    const int side = m_picture->width();
    m_picture->setPixmap(icon.isNull() || m_row.isEmpty()
            ? QPixmap()
            : QPixmap::fromImage(
                icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The new text may wrap to another number of lines, so the parent layout has to ask for the
    // height again.
    updateGeometry();
}

int LocationOptionsRenderer::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QSize LocationOptionsRenderer::sizeHint() const
{
    // Before the row has been given a width, 400 stands in so that the wrapped height can still be
    // worked out.
    const int w = width() > 0 ? width() : 400;
    return { w, heightForWidth(w) };
}

void LocationOptionsRenderer::mousePressEvent(QMouseEvent *event)
{
    // Assigned on each press, so a press of another button also cancels an earlier left press.
    m_down = event->button() == Qt::LeftButton;
}

void LocationOptionsRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_down && rect().contains(event->position().toPoint());
    m_down = false;
    if (tap)
        Q_EMIT tapped();
}
