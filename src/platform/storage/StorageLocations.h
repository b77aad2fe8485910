#pragma once

#include <QString>

// The two folders a phone gives an app, mapped onto Qt's standard locations
// (so HOME and XDG_* isolate a run):
// - the application storage directory, private to the app: its databases,
//   thumbnails and the legacy token file (the app data folder);
// - the external storage root, shared and user-visible, which survives the
//   app: the media folder "tovra" and the database backup. On a desktop the
//   user's home folder stands in for it, as the root of a phone's shared
//   storage holds the user's own folders.
class StorageLocations
{
public:
    StorageLocations() = delete;

    // Created when missing; empty when the platform names no such folder.
    static QString applicationStorageDirectory();
    static QString externalStorageRoot();

    // The app's media files live in one folder of this name: on the external
    // storage root when start-up could make it there, else in the application
    // storage directory. None of these creates anything.
    static constexpr QLatin1StringView MediaFolderName { "tovra" };
    static QString externalMediaFolder();
    static QString internalMediaFolder();
    // The external one when it exists as a folder, else the internal one.
    static QString mediaFolder();
};
