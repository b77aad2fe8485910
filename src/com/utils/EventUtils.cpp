#include "com/utils/EventUtils.h"

// Stand-in until the title rules land.
QString EventUtils::GetTitle(const QString &phrase) const
{
    return phrase.trimmed();
}
