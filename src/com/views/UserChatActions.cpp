// Being written.
#include "com/views/UserChatActions.h"

#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"

UserChatActions::UserChatActions(ChatScreenHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

UserChatActions::~UserChatActions() = default;
void UserChatActions::attach() { }
void UserChatActions::detach() { m_detached = true; }
void UserChatActions::headerButtonClicked(const QString &) { }
void UserChatActions::optionClicked(const QString &) { }
void UserChatActions::backInSelectionMode() { }
void UserChatActions::conversationCleared() { }
void UserChatActions::deleteSelectedChats() { }
void UserChatActions::updateLayout() { }
QString UserChatActions::kindOfExtension(const QString &) { return {}; }
QString UserChatActions::supportAddress() { return QString(DEFAULT_SUPPORT_ADDRESS); }
