#pragma once

#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "model/ObservableList.h"

#include <QList>
#include <QVariant>

// A host whose list rows pick people: the share dialog, later the new-group
// screen. The row works out its host by the names of the active screen and
// the top pop-up, then flips Selected in the host's records and hands the
// host the people ticked, in list order.
class ContactPickHost
{
public:
    virtual ~ContactPickHost() = default;

    // The records shown in the host's list, in list order (QVariantMap each).
    virtual ObservableList<QVariant> &pickRecords() = 0;
    // The people ticked now, in list order (empty: nothing ticked); the host's
    // ";" selection strings derive from them.
    virtual void setPicked(const QList<ShareRecipient> &picked) = 0;
    // Forwarding over the chat screen: the one picked person gets the items.
    virtual void shareSelectedChats() { }
};
