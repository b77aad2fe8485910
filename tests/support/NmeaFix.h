#pragma once

#include <QString>

// Puts the desktop at a point: a file of NMEA sentences (two fixes a second
// apart, the same point) for Qt's "nmea" position plugin, named by the
// setting PositionSource::NmeaSourceSetting. Each position source made
// afterwards replays the file from its start.
namespace NmeaFix {

// "$" body "*" checksum.
QString sentence(const QString &body);

// Writes the file and points the setting at it; false when it cannot be
// written.
bool placeAt(const QString &file, double latitude, double longitude);
// A receiver that hears no satellite: sentences with a time and no fix.
bool placeNowhere(const QString &file);
// The setting names a source that is not there.
void placeWithoutSource(const QString &missingFile);

} // namespace NmeaFix
