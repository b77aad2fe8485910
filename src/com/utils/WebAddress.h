#pragma once

#include <QString>
#include <QUrl>

// Addresses from rows (web links, clues) open by one rule: as stored when
// they begin with "http://" or "https://", else with "http://" in front; a
// result that is no http(s) address with a host opens nothing.
namespace WebAddress {

// The address to open; an empty QUrl for one that must not open.
QUrl browserUrl(const QString &address);

} // namespace WebAddress
