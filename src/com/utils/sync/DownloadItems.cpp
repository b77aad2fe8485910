// Being written.
#include "com/utils/sync/DownloadItems.h"

DownloadItems::DownloadItems(DropboxClient *, QObject *parent)
    : QObject(parent)
{
}
DownloadItems::~DownloadItems() = default;
void DownloadItems::StartDownloadingItems() { }
void DownloadItems::deleteItemsOnDropbox(const QString &) { }
