#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"

#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"

#include <QHBoxLayout>

GroupMediaRenderer::GroupMediaRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
    , m_media(new ChatMediaView(this))
{
    setObjectName(QStringLiteral("GroupMediaRenderer"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(ChatMediaView::ROW_MARGINS);
    layout->addWidget(m_media);
}

GroupMediaRenderer::~GroupMediaRenderer() = default;

void GroupMediaRenderer::bindRow(const QVariantMap &row)
{
    const bool own = isOwnRow(row);
    // The cast relies on the constructor having installed a QHBoxLayout; another layout type there
    // would break it unnoticed.
    ChatMediaView::placeOnSide(static_cast<QHBoxLayout *>(layout()), own);
    m_media->bind(row, row.value(QStringLiteral("Message")).toString(),
        ChatMediaView::senderTimeLine(row, own), own);
}

QVariantMap GroupMediaRenderer::takeRow()
{
    m_media->letGoOfRow();
    return ChatBubble::takeRow();
}

QString GroupMediaRenderer::copyTextOf(const QVariantMap &row) const
{
    const QString caption = row.value(QStringLiteral("Message")).toString();
    return caption.isEmpty() ? row.value(QStringLiteral("NotificationType")).toString() : caption;
}

void GroupMediaRenderer::onRectClick()
{
    m_media->tap(host() ? host()->popupOwner() : nullptr);
}
