// The package upload: being written.
#include "com/model/DataModel/SharePackageWork.h"

#include "com/vemtik/nativeExtension/Android/GCMEvent.h"

void SharePackageWork::selectUploads() { }
void SharePackageWork::abortUpload() { }
void SharePackageWork::onAttachmentReply(const GCMEvent &) { }
void SharePackageWork::onPackageReply(const GCMEvent &) { }

void ShareDAO::updateNoteAttachmentServerFileID(const QString &, int) { }
void ShareDAO::getAllSharedNotes(const QString &) { }
void ShareDAO::isSharedNoteViewed(const QString &, const QString &) { }
