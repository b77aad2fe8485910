#include "com/components/renderers/home/HomeImageRenderer.h"

#include "com/model/icon/IconModel.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"

#include <QPainter>

HomeImageRenderer::HomeImageRenderer(QWidget *parent)
    : ListItemRenderer(parent)
{
    // The width follows the stage (turning the device) while shown.
    m_stageFollower = new StageFollower(this, [this] { applyWidth(); });
    setObjectName(QString(NAME));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // As wide as the stage, or as the list it sits in where that is less
    // (beside the list's scroll bar); as high as the picture is at that width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

HomeImageRenderer::~HomeImageRenderer() { }

void HomeImageRenderer::setData(const QVariant &data)
{
    if (!data.isValid()) {
        m_record.clear();
        m_picture = QImage();
        update();
        return;
    }
    if (!data.canConvert<QVariantMap>())
        return;
    m_record = data.toMap();
    m_picture = IconModel::getInstance().getIcon(ICON_KEY);
    applyWidth();
    update();
}

int HomeImageRenderer::heightForWidth(int width) const
{
    if (m_picture.isNull() || m_picture.width() <= 0)
        return 0;
    // The double keeps the fraction until rounding: a 720 x 240 picture at width 1080 gives 360.
    return qRound(double(width) * m_picture.height() / m_picture.width());
}

QSize HomeImageRenderer::sizeHint() const
{
    const QWidget *stage = Stage::of(this);
    const int w = stage ? stage->width() : 0;
    return { w, heightForWidth(w) };
}

void HomeImageRenderer::applyWidth()
{
    // The hint follows the stage; the list lays the row out again with it.
    updateGeometry();
}

void HomeImageRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(ACCENT_COLOR));
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_picture);
    }
}

void HomeImageRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    applyWidth();
}

bool HomeImageRenderer::followsStage() const
{
    return m_stageFollower->isFollowing();
}
