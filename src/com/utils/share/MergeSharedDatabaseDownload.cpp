// Filing and thumbnails: being written.
#include "com/utils/share/MergeSharedDatabase.h"

#include "com/vemtik/nativeExtension/Android/GCMEvent.h"

bool MergeSharedDatabase::isTransferRunning() { return false; }
void MergeSharedDatabase::setPackageFetchRunning(bool) { }
void MergeSharedDatabase::getItemsForDownload() { }
void MergeSharedDatabase::abortFileDownload() { }
void MergeSharedDatabase::fileNote() { }
void MergeSharedDatabase::requestThumbnail() { }
void MergeSharedDatabase::onThumbnailReply(const GCMEvent &) { }
