// Being written.
#include "com/components/renderers/sharedNotes/ChatBubble.h"

#include "clock/StepTimer.h"

ChatBubble::ChatBubble(ChatBubbleHost *host, QWidget *parent)
    : ListItemRenderer(parent)
    , m_host(host)
    , m_press(new StepTimer(PRESS_MS, this))
{
}

ChatBubble::~ChatBubble() = default;

void ChatBubble::setData(const QVariant &data)
{
    m_row = data.toMap();
    bindRow(m_row);
}

qint64 ChatBubble::rowId() const { return m_row.value(QStringLiteral("rowid")).toLongLong(); }
bool ChatBubble::isOwnRow(const QVariantMap &) { return false; }
bool ChatBubble::isSelected() const { return m_row.value(QStringLiteral("isSelected")).toBool(); }
void ChatBubble::setSelectedLook(bool selected) { m_selectedLook = selected; }
QString ChatBubble::timeText(const QVariant &) { return {}; }
bool ChatBubble::isPressTiming() const { return false; }
bool ChatBubble::canSelect(const QVariantMap &) const { return true; }
void ChatBubble::writeRowField(const QString &key, const QVariant &value) { m_row.insert(key, value); }
bool ChatBubble::event(QEvent *event) { return ListItemRenderer::event(event); }
void ChatBubble::mousePressEvent(QMouseEvent *event) { ListItemRenderer::mousePressEvent(event); }
void ChatBubble::mouseReleaseEvent(QMouseEvent *event) { ListItemRenderer::mouseReleaseEvent(event); }
void ChatBubble::leaveEvent(QEvent *event) { ListItemRenderer::leaveEvent(event); }
void ChatBubble::paintEvent(QPaintEvent *event) { ListItemRenderer::paintEvent(event); }
void ChatBubble::pressDown() { }
void ChatBubble::pressEnd() { }
void ChatBubble::pressFired() { }
void ChatBubble::selectionTap() { }
void ChatBubble::walkSelection() { }
