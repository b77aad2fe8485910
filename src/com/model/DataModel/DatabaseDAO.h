#pragma once

#include <functional>

// Start-up work on the two databases: the tables and indexes of the alert
// database, and the configuration rows of a first launch followed by the
// configuration load.
class DatabaseDAO
{
public:
    // On the blocking alert connection: creates each table of the alert
    // database that does not exist yet, in their fixed order, and the
    // indexes (as indexTovraAlertDB), then closes the connection. Stops at
    // the first failing table, silently; false then.
    bool createTovraAlertDB();

    // On the blocking alert connection, for a file made by an earlier build:
    // adds each index of AlertSchema::indexStatements() that the file lacks,
    // in one transaction, on the tables it has. A file that has them all is
    // only read. The connection stays open. An index that cannot be made
    // (a table of another form) is left out silently: the lists are then
    // slower, not wrong.
    void indexTovraAlertDB();

    // On the asynchronous main connection: when no "LaunchCount" row exists
    // (a first launch), inserts the first-launch rows one after another; then
    // ConfigDAO::GetConfig. A failing statement broadcasts "ON_ERROR" with its
    // text and ends the step, so the configuration is not loaded on that start.
    // done runs when the step has ended, loaded or not.
    void ManageConfig(std::function<void()> done = {});
};
