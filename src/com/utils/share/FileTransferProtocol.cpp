// Being written.
#include "com/utils/share/FileTransferProtocol.h"
