#pragma once

#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QEventLoop>
#include <QTimer>

// Waits until every statement issued so far on the asynchronous main
// connection has answered: they answer in order, so a marker statement's
// answer comes after all of theirs. False when nothing answered in time.
inline bool drainMainConnection(int timeoutMs)
{
    // A loop of its own returns as soon as the marker answers, where
    // QTest::qWaitFor would poll.
    QEventLoop loop;
    bool done = false;
    auto finish = [&] {
        done = true;
        loop.quit();
    };
    DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection()->execute(
        QStringLiteral("SELECT 1"), QVariantList(), nullptr,
        [&](const SqliteResult &) { finish(); }, [&](const SqliteError &) { finish(); });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return done;
}
