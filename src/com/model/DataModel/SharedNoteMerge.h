#pragma once

#include <QString>
#include <functional>

// The hand-over of a received note's package to the merge into the main
// database. The sharing subsystem installs the merge: a MergeSharedDatabase
// made with the package name, the sender's e-mail address and true (open the
// package now), whose Sync_EventReminder then merges inside the transaction
// the download pop-up began and ends in "downloadingSharedNote" or
// "mergeCancelled". The package name given here is already a safe base name.
class SharedNoteMerge
{
public:
    using Start = std::function<void(const QString &packageName, const QString &senderEmail)>;

    // Installs the merge; returns the one installed before (a test puts it back).
    static Start setStart(Start start);
    static bool isInstalled();
    // Hands the package over; false, with nothing done, when no merge is
    // installed.
    static bool start(const QString &packageName, const QString &senderEmail);

    // A fetch of a package through the native transfer is running: the note
    // store's first fetch or the merge's re-fetch. The merge's abort stops a
    // transfer only while one runs.
    static void setPackageFetchRunning(bool running);
    static bool isPackageFetchRunning();
};
