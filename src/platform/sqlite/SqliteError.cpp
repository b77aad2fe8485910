#include "sqlite/SqliteError.h"

#include <sqlite3.h>

bool SqliteError::isBusy() const
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}
