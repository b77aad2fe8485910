#include "com/components/controls/ListenInCore.h"

#include "com/model/Class/OptionDataClass.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"

// Stand-in until the command chain lands.
struct ListenInCore::Private
{
};

ListenInCore::ListenInCore(QObject *owner)
    : m_owner(owner)
    , d(std::make_unique<Private>())
{
}

ListenInCore::~ListenInCore() = default;

bool ListenInCore::createActivity(const QString &, bool)
{
    return false;
}

void ListenInCore::Voice_Command_Location_Handler(const TovraAbstractEvent &) { }
void ListenInCore::Voice_Command_Context_Handler(const TovraAbstractEvent &) { }
void ListenInCore::Voice_Command_Search_Handler(const TovraAbstractEvent &) { }
void ListenInCore::onItemCapturedHandler(const CameraEvent &) { }

QWidget *ListenInCore::hostWidget() const
{
    return nullptr;
}

void ListenInCore::searchItems(const QString &) { }
