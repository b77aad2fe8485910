#include "com/components/renderers/home/HomeImageRenderer.h"

#include "com/model/icon/IconModel.h"
#include "ui/Stage.h"

#include <QEvent>
#include <QPainter>

namespace {

QWidget *stageOf(const QWidget *widget)
{
    if (auto *s = qobject_cast<Stage *>(widget->window()))
        return s;
    return Stage::current();
}

} // namespace

HomeImageRenderer::HomeImageRenderer(QWidget *parent)
    : ListItemRenderer(parent)
{
    setObjectName(QString(NAME));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

HomeImageRenderer::~HomeImageRenderer()
{
    if (m_stage)
        m_stage->removeEventFilter(this);
}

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
    return qRound(double(width) * m_picture.height() / m_picture.width());
}

QSize HomeImageRenderer::sizeHint() const
{
    const QWidget *stage = stageOf(this);
    const int w = stage ? stage->width() : 0;
    return { w, heightForWidth(w) };
}

void HomeImageRenderer::applyWidth()
{
    const QWidget *stage = stageOf(this);
    if (!stage || stage->width() <= 0)
        return;
    const int w = stage->width();
    if (width() == w && minimumWidth() == w && height() == heightForWidth(w))
        return;
    setFixedSize(w, heightForWidth(w));
}

bool HomeImageRenderer::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        applyWidth();
    return ListItemRenderer::event(event);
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
    if (QWidget *stage = stageOf(this); stage && stage != m_stage) {
        if (m_stage)
            m_stage->removeEventFilter(this);
        m_stage = stage;
        m_stage->installEventFilter(this);
    }
    applyWidth();
}

void HomeImageRenderer::hideEvent(QHideEvent *event)
{
    ListItemRenderer::hideEvent(event);
    if (m_stage)
        m_stage->removeEventFilter(this);
    m_stage.clear();
}

bool HomeImageRenderer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stage && event->type() == QEvent::Resize)
        applyWidth();
    return ListItemRenderer::eventFilter(watched, event);
}
