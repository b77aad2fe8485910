#pragma once

// Start-up work on the two databases: the tables of a new alert database, and
// the configuration rows of a first launch followed by the configuration load.
class DatabaseDAO
{
public:
    // On the blocking alert connection: creates each table of the alert
    // database that does not exist yet, in their fixed order, then closes
    // the connection. Stops at the first failure, silently; false then.
    bool createTovraAlertDB();

    // On the asynchronous main connection: when no "LaunchCount" row exists
    // (a first launch), inserts the first-launch rows one after another; then
    // ConfigDAO::GetConfig. A failing statement broadcasts "ON_ERROR" with its
    // text and ends the step, so the configuration is not loaded on that start.
    void ManageConfig();
};
