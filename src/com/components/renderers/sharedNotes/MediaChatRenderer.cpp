#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"

#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"

#include <QHBoxLayout>

MediaChatRenderer::MediaChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
    , m_media(new ChatMediaView(this))
{
    setObjectName(QStringLiteral("MediaChatRenderer"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(ChatMediaView::ROW_MARGINS);
    layout->addWidget(m_media);
}

MediaChatRenderer::~MediaChatRenderer() = default;

void MediaChatRenderer::bindRow(const QVariantMap &row)
{
    const bool own = isOwnRow(row);
    // The cast holds because the constructor installs a QHBoxLayout as the row's layout.
    ChatMediaView::placeOnSide(static_cast<QHBoxLayout *>(layout()), own);
    m_media->bind(row, row.value(QStringLiteral("NoteTitle")).toString(),
        timeText(row.value(QStringLiteral("SharedDateTime"))), own);
}

QVariantMap MediaChatRenderer::takeRow()
{
    m_media->letGoOfRow();
    return ChatBubble::takeRow();
}

QString MediaChatRenderer::copyTextOf(const QVariantMap &row) const
{
    const QString caption = row.value(QStringLiteral("NoteTitle")).toString();
    return caption.isEmpty() ? row.value(QStringLiteral("NotificationType")).toString() : caption;
}

void MediaChatRenderer::onRectClick()
{
    m_media->tap(host() ? host()->popupOwner() : nullptr);
}
