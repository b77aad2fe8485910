#include "com/views/ShareCentralTraffic.h"

#include "com/vemtik/nativeExtension/Android/GCM.h"

// Being written.

ShareCentralTraffic::ShareCentralTraffic(ShareCentralHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

ShareCentralTraffic::~ShareCentralTraffic() = default;

void ShareCentralTraffic::attach(GCM *gcm)
{
    m_gcm = gcm;
}

void ShareCentralTraffic::detach() { }
void ShareCentralTraffic::loadPhonebookAtEntry() { }
void ShareCentralTraffic::loadPhonebookByTab() { }
void ShareCentralTraffic::prepareContactsForServer(const QVariantList &, bool) { }
void ShareCentralTraffic::requestSuggestions(const QVariantList &) { }
void ShareCentralTraffic::onGcmRetrieveHandler(const GCMEvent &) { }
void ShareCentralTraffic::onDownloadUnretrievedNote(const AppModelEvent &) { }

QString ShareCentralTraffic::contactAddressList(const QVariantList &)
{
    return {};
}

QList<std::pair<QString, QString>> ShareCentralTraffic::checkPairs(const QString &)
{
    return {};
}

QVariantList ShareCentralTraffic::suggestionRows(const QString &, const QVariantList &)
{
    return {};
}
