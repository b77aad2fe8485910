#include "ServerRows.h"

// Stand-in until the group rows land.
namespace ServerRows {

QJsonArray group(ServerContext &, qint64, qint64)
{
    return {};
}

QJsonArray groups(ServerContext &, qint64)
{
    return {};
}

QJsonArray groupMessage(ServerContext &, qint64, qint64)
{
    return {};
}

} // namespace ServerRows
