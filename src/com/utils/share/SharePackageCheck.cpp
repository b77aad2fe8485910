// Being written.
#include "com/utils/share/SharePackageCheck.h"
