#pragma once

#include <QLatin1StringView>
#include <QString>

// Where the user and group pictures are served from; the drawer, the
// profile and group screens and the contact cards read the same setting.
// Unset, it is the HTTP address of the server the app talks to (the
// setting "server/url"), and the default base when that is no socket
// address.
namespace PictureServer {
inline constexpr QLatin1StringView SETTINGS_KEY { "server/pictureBase" };
inline constexpr QLatin1StringView DEFAULT_BASE { "http://127.0.0.1:8765" };
inline constexpr QLatin1StringView PICTURE_PATH { "/gcm_server_php/TovraUserProfilePic/" };
inline constexpr QLatin1StringView GROUP_PICTURE_PATH { "/gcm_server_php/TovraGroupsProfilePic/" };
QString base();
void setBase(const QString &base);
} // namespace PictureServer
