#pragma once

#include "com/model/DataModel/DataAccess.h"

namespace DataAccess {

// MonthPaging::requestMonths that also tells the caller when the list fails:
// failed runs after the listing's own report, and no answer follows. A screen
// waiting for its first list stops waiting then.
void requestMonths(const MonthPaging::Listing &listing, Then failed);

} // namespace DataAccess
