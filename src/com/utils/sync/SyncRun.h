#pragma once

#include <QString>
#include <functional>

class DropboxClient;

// The one sync run that may use the client at a time. A run is numbered when
// it begins; every step keeps the number of the run it was made for and asks
// here before it acts, so a step of an ended run sends, writes and announces
// nothing, and a new run never hears an old run's answers.
//
// A run ends at completion, at a failure that stops it, or when the Sync
// pop-up that started it closes. A failure of one file does not end it: the
// pop-up keeps Start disabled until the run has ended (running()).
//
// UI thread only.
class SyncRun
{
public:
    // What the error dialog shows, built from SyncStatus as it reads after
    // the "SYNC_ERROR" handlers ran (the pop-up prefixes it there).
    using Text = std::function<QString(const QString &status)>;

    // A new run; 0 (refused) while another one is running.
    static int begin();
    // The running run's number; 0 when none runs.
    static int current();
    static bool running() { return current() != 0; }
    static bool active(int run);
    // Ends that run when it is the running one; otherwise nothing.
    static void end(int run);

    // AppModel::dropAPI while the run is active, else nullptr.
    static DropboxClient *client(int run);
    // "DB_Sync_Status" with the word, only while the run is active.
    static void announce(int run, const QString &word);
    // A failure that stops the run: it ends, "SYNC_ERROR" is raised on
    // AppModel, then "ON_ERROR" is broadcast with text(SyncStatus). Nothing
    // when the run is not active.
    static void fail(int run, const Text &text);
    // A failure of one file: the same two events; the run goes on.
    static void report(int run, const Text &text);
};
