#pragma once

#include <QString>

// The sync status record: the step word of a finished sync step
// ("ITEM_DOWNLOADED", "DB_UPLOADED", "ITEMS_UPLOADED", "SYNC_COMPLETED" ...).
class DBStatusClass
{
public:
    QString Status;
};
