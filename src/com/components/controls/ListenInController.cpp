#include "com/components/controls/ListenInController.h"

#include "com/components/SearchHost.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {
constexpr QLatin1StringView LISTEN_IN_TEXT { "ListenIn" };
const QString UNLOAD = QString(AppModelEvent::UNLOAD_LISTEN_IN);
} // namespace

ListenInController::ListenInController(QWidget *parent)
    : QWidget(parent)
    , ListenInCore(this)
    , m_imgVoice(new QLabel(this))
    , m_labAudioListen(new QLabel(LISTEN_IN_TEXT, this))
{
    setObjectName(QStringLiteral("ctrlListenIn"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ListenInController { background: #07C4D0; }"
                                 "QLabel { color: #FFFFFF; background: transparent; }"));
    m_imgVoice->setObjectName(QStringLiteral("imgVoice"));
    m_labAudioListen->setObjectName(QStringLiteral("labAudioListen"));
    QFont f = m_labAudioListen->font();
    f.setFamily(QStringLiteral("calibri"));
    f.setPixelSize(24);
    m_labAudioListen->setFont(f);
    m_imgVoice->setPixmap(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("ListenIn")));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(m_imgVoice);
    row->addWidget(m_labAudioListen, 1);
}

void ListenInController::OnVoiceActivate()
{
    m_calls << QStringLiteral("OnVoiceActivate");
    m_voiceActive = true;
}

void ListenInController::startListening()
{
    m_calls << QStringLiteral("startListening");
    AppModel::getInstance().addEventListener(UNLOAD, this, &ListenInController::onUnloadListenIn);
    m_listening = true;
}

void ListenInController::OnVoiceDeactivate()
{
    m_calls << QStringLiteral("OnVoiceDeactivate");
    m_voiceActive = false;
}

void ListenInController::stopListening()
{
    m_calls << QStringLiteral("stopListening");
    removeListenIn();
}

void ListenInController::removeListenIn()
{
    m_calls << QStringLiteral("removeListenIn");
    AppModel &model = AppModel::getInstance();
    model.removeEventListener(UNLOAD, this, &ListenInController::onUnloadListenIn);
    m_listening = false;
    if (SearchHost *host = SearchHost::hostOf(this))
        host->unLoadSearch();
}

void ListenInController::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        stopListening();
}

QWidget *ListenInController::hostWidget() const
{
    return const_cast<ListenInController *>(this);
}

void ListenInController::onUnloadListenIn(const AppModelEvent &)
{
    removeListenIn();
}
