// Being written.
#include "com/utils/sync/UploadItems.h"

UploadItems::UploadItems(DropboxClient *, QObject *parent)
    : QObject(parent)
{
}
UploadItems::~UploadItems() = default;
void UploadItems::StartUploadingItems(bool) { }
