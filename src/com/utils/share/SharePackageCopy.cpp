// Being written.
#include "com/utils/share/SharePackageCopy.h"

void SharePackageCopy::copyMainDatabase(QObject *, Done) { }
void SharePackageCopy::copy(const QString &, const QString &, QObject *, Done) { }
