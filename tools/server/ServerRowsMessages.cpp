#include "ServerRows.h"

// Stand-in until the message rows land.
namespace ServerRows {

QJsonArray message(ServerContext &, qint64, qint64)
{
    return {};
}

QJsonArray history(ServerContext &, qint64)
{
    return {};
}

} // namespace ServerRows
