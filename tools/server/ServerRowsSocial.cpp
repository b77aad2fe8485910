#include "ServerRows.h"

// Stand-in until the buddy rows land.
namespace ServerRows {

QJsonArray contact(ServerContext &, qint64, qint64)
{
    return {};
}

QJsonArray contacts(ServerContext &, qint64)
{
    return {};
}

QJsonArray requests(ServerContext &, qint64)
{
    return {};
}

} // namespace ServerRows
