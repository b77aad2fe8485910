#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"

#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"
#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/MediaFolder.h"
#include "ui/Popup.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace {

QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

bool isGroupRow(const QVariantMap &row)
{
    return text(row, "ShareType") == QLatin1String("GROUP_MESSAGE");
}

// The bubble's fill with a thin outline at half opacity, square corners, and
// the divider over 70 % of its height at the divider's place.
class Body : public QWidget
{
public:
    using QWidget::QWidget;
    // bindRow sets this and dividerWeight directly; neither repaints by itself.
    bool own = false;
    qreal dividerWeight = 2;
    // A child widget that only reserves the place; the line is drawn here at its centre. While it
    // is null no line is drawn.
    QWidget *divider = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgb(own ? ChatBubble::OWN_COLOR : ChatBubble::BUDDY_COLOR));
        p.setOpacity(0.5);
        p.setPen(QPen(QColor::fromRgb(ChatBubble::OUTLINE_COLOR), 1));
        p.setBrush(Qt::NoBrush);
        // The half pixel inset centres the one pixel pen on the border pixels, so the outline
        // stays sharp and inside the widget.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (!divider)
            return;
        // Back to full opacity, otherwise the divider would be as faint as the outline.
        p.setOpacity(1);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgb(ChatBubble::TEXT_COLOR), dividerWeight));
        const qreal x = divider->geometry().center().x() + 0.5;
        // A body 100 high gets a line from 15 to 85.
        const qreal h = height() * 0.7;
        const qreal top = (height() - h) / 2;
        p.drawLine(QPointF(x, top), QPointF(x, top + h));
    }
};

} // namespace

AudioFileChatRenderer::Sizes AudioFileChatRenderer::sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 20, 17, 1.5, 132 };
    if (density == ResolutionManager::MEDIUM)
        return { 24, 19, 2, 163 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 26, 21, 2.5, 235 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 34, 25, 3, 306 };
    return { 24, 19, 2, 212 };
}

// Gives the title, then the size text in spaced brackets and a trailing space; applyWidth measures
// the whole string, including these.
QString AudioFileChatRenderer::nameLineFor(const QString &title, qint64 bytes)
{
    return title + QLatin1String(" ( ") + FileTransferProtocol::sizeText(bytes)
        + QLatin1String(" ) ");
}

// The parts are created as children of m_body, so m_body has to be declared before them in the
// class: members are initialised in order of declaration, not in the order of this list.
AudioFileChatRenderer::AudioFileChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
    , m_body(new Body(this))
    , m_kind(new QLabel(m_body))
    , m_divider(new QWidget(m_body))
    , m_name(new QLabel(m_body))
    , m_time(new QLabel(m_body))
    , m_download(new QLabel(m_body))
{
    setObjectName(QStringLiteral("AudioFileChatRenderer"));
    m_body->setObjectName(QStringLiteral("fileBody"));
    // Presses belong to the bubble (long press, taps).
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setObjectName(QStringLiteral("nameLine"));
    m_time->setObjectName(QStringLiteral("timeLine"));
    m_download->setObjectName(QStringLiteral("downloadIcon"));
    // m_body is held as a plain QWidget because Body is local to this file; the casts here and in
    // bindRow rely on it being created as a Body.
    static_cast<Body *>(m_body)->divider = m_divider;
    for (QWidget *w : { static_cast<QWidget *>(m_kind), m_divider, static_cast<QWidget *>(m_name),
             static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_download) })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setWordWrap(true);
    const QString grey = QStringLiteral("color: #6B6868;");
    m_name->setStyleSheet(grey);
    m_time->setStyleSheet(grey);
    // Fixes the room between icon and texts; the drawn line is thinner than this.
    m_divider->setFixedWidth(8);
    m_download->hide();

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_name);
    texts->addWidget(m_time);

    auto *parts = new QHBoxLayout(m_body);
    parts->setContentsMargins(8, 6, 8, 6);
    parts->setSpacing(6);
    parts->addWidget(m_kind, 0, Qt::AlignVCenter);
    parts->addWidget(m_divider);
    parts->addLayout(texts, 1);
    parts->addWidget(m_download, 0, Qt::AlignVCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ChatMediaView::ROW_MARGINS);
    row->addWidget(m_body);

    // The name's limit depends on the stage width, so the follower's callback fits the name again
    // without a new bind.
    m_follower = new StageFollower(this, [this] { applyWidth(); });
}

AudioFileChatRenderer::~AudioFileChatRenderer()
{
    // The listener's lambda holds this, so it must not outlive the row.
    stopWaiting();
}

QString AudioFileChatRenderer::nameLine() const
{
    return m_name->text();
}

QString AudioFileChatRenderer::timeLine() const
{
    return m_time->text();
}

bool AudioFileChatRenderer::hasDownloadIcon() const
{
    // isHidden reports the icon's own state. isVisible would also be false while the bubble itself
    // is not on screen, and onRectClick would then take the wrong path.
    return !m_download->isHidden();
}

int AudioFileChatRenderer::nameWidthLimit() const
{
    const Stage *stage = Stage::of(this);
    // Uses the row's stage first, then the width stored in AppModel, then 480. With widthLess at
    // 212, a 480 wide stage leaves 268 for the name.
    int screen = stage && stage->width() > 0 ? stage->width() : AppModel::getInstance().stageWidth;
    if (screen <= 0)
        screen = 480;
    return qMax(1, screen - sizesFor(AppModel::getInstance().deviceRes).widthLess);
}

void AudioFileChatRenderer::applyWidth()
{
    // As wide as the line needs, up to the limit; beyond it the line wraps.
    const int ideal = QFontMetrics(m_name->font()).horizontalAdvance(m_name->text()) + 2;
    // A line measuring 200 gets 202, the two spare pixels keeping it from wrapping at its own
    // width. A line measuring 300 under a limit of 268 gets 268 and wraps.
    m_name->setFixedWidth(qMin(ideal, nameWidthLimit()));
    updateGeometry();
}

void AudioFileChatRenderer::bindRow(const QVariantMap &row)
{
    // The same message bound again keeps its wait.
    if (row.value(QStringLiteral("rowid")) != m_boundRowId
        || text(row, "FileName") != m_boundFileName)
        stopWaiting();
    // Kept for the next bind, which compares row id and file name to tell a refresh of the same
    // message from a new one. Both must be updated after that comparison.
    m_boundRowId = row.value(QStringLiteral("rowid"));
    m_boundFileName = text(row, "FileName");
    // Being the user's own row decides the side, the fill colour and the alignment of both text
    // lines.
    const bool own = isOwnRow(row);
    ChatMediaView::placeOnSide(static_cast<QHBoxLayout *>(layout()), own);
    auto *body = static_cast<Body *>(m_body);
    body->own = own;

    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    body->dividerWeight = sizes.divider;
    m_name->setFont(ChatBubble::chatFont(sizes.name));
    m_time->setFont(ChatBubble::chatFont(sizes.time));

    // Group voice and file rows may carry their name in Message only; the row
    // keeps it as its NoteTitle from now on (selection and forwarding read it).
    if (!row.contains(QStringLiteral("NoteTitle"))
        || row.value(QStringLiteral("NoteTitle")).isNull())
        writeRowField(QStringLiteral("NoteTitle"), row.value(QStringLiteral("Message")).toString());
    // Read again from the bubble, because the parameter may still lack the NoteTitle just written.
    // The parameter also hides the method's name, hence this->.
    const QVariantMap &bound = this->row();
    m_name->setText(nameLineFor(
        text(bound, "NoteTitle"), bound.value(QStringLiteral("FileSize")).toLongLong()));
    m_name->setAlignment(own ? Qt::AlignRight : Qt::AlignLeft);

    // Anything other than VOICE is shown with the attachment icon.
    m_kindIcon = text(bound, "NotificationType") == QLatin1String("VOICE")
        ? QStringLiteral("Card_Audio_Black")
        : QStringLiteral("Card_Attach_Black");
    const CardIconModel &icons = CardIconModel::getInstance();
    m_kind->setPixmap(QPixmap::fromImage(icons.getIcon(m_kindIcon)));
    m_download->setPixmap(QPixmap::fromImage(icons.getIcon("Download")));
    // One icon label, shown or hidden: a row never gets two.
    m_download->setVisible(MediaFolder::find(text(bound, "FileName")).isEmpty());

    // Group rows get a line made from the sender and the time, other rows the time alone.
    m_time->setText(isGroupRow(bound) ? ChatMediaView::senderTimeLine(bound, own)
                                      : timeText(bound.value(QStringLiteral("SharedDateTime"))));
    m_time->setAlignment(own ? Qt::AlignRight : Qt::AlignLeft);
    // Has to come after the font and text are set, since it measures both.
    applyWidth();
    // The fill colour and divider weight are plain fields of Body, so a repaint must be asked for.
    m_body->update();
}

// Works on the row passed in, which need not have been bound and so may lack the title bindRow
// fills in. Only group rows fall back to Message; others give an empty string.
QString AudioFileChatRenderer::copyTextOf(const QVariantMap &row) const
{
    const QString title = text(row, "NoteTitle");
    if (title.isEmpty() && isGroupRow(row))
        return text(row, "Message");
    return title;
}

// The download icon decides the path: while it shows, the tap opens the download pop-up, otherwise
// it asks for the stored file to be shown. A name refused by isSafeName ends the tap before
// either.
void AudioFileChatRenderer::onRectClick()
{
    const QVariantMap &bound = row();
    const QString fileName = text(bound, "FileName");
    if (!MediaFolder::isSafeName(fileName))
        return;
    const QString kind = text(bound, "NotificationType");
    if (hasDownloadIcon()) {
        // Repeated taps share one listener. It is added before the pop-up opens, so a refresh sent
        // early is not missed.
        if (!m_waiting) {
            m_waiting = AppModel::getInstance().addEventListener(ChatMediaView::REFRESH_CHAT_MEDIA,
                this, [this](const AppModelEvent &) { refreshChatMedia(); });
        }
        // DbName holds the server's file id as text; toInt gives 0 when it is not a number.
        const QVariantMap fields {
            { QStringLiteral("ServerFileID"), text(bound, "DbName").toInt() },
            { QStringLiteral("ServerFileSize"), bound.value(QStringLiteral("FileSize")) },
            { QStringLiteral("Action"), QString(ChatMediaView::SHOW_CHAT_MEDIA) },
            { QStringLiteral("Mode"), kind },
            { QStringLiteral("FileName"), MediaFolder::mediaNameOf(fileName) },
            { QStringLiteral("Type"), QString() },
        };
        // Without a host, or when the host names no owner, the bubble's own window owns the
        // pop-up.
        QWidget *owner = host() ? host()->popupOwner() : nullptr;
        if (Popup *popup = UiRegistry::createPopup(DownloadingServerFilesPopup::NAME, fields))
            popup->open(owner ? owner : window(), true);
        return;
    }
    OptionDataClass show;
    show.Action = ChatMediaView::SHOW_ATTACHMENT_ITEM;
    show.Mode = kind;
    show.Type = QString();
    show.FileName = fileName;
    // The bubble does not open the file itself; listeners of TOVRA_EVENT receive the action, kind
    // and file name.
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, show);
}

void AudioFileChatRenderer::stopWaiting()
{
    // Zero means no listener, so this can be called at any time and more than once.
    if (m_waiting)
        AppModel::getInstance().removeEventListener(m_waiting);
    m_waiting = 0;
}

void AudioFileChatRenderer::refreshChatMedia()
{
    // The event comes for whatever the screen shows, also after a download of
    // this file failed or was cancelled: the icon goes only with the file here.
    stopWaiting();
    // If the file is still not found the icon stays, and the next tap adds a new listener and
    // offers the download again.
    if (!MediaFolder::find(text(row(), "FileName")).isEmpty())
        m_download->hide();
}
