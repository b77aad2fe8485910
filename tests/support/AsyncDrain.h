#pragma once

#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/AlarmWorker.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "ui/AfterFirstPaint.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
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

// Waits until every chain of data-access statements has run out, the work
// held for the first screen's paint included: a chain issues its next
// statement from the answer of the one before, so once a drain passes
// without a new statement issued through the frame, no answer is left to go
// on from. False when the chains were still moving at the time limit.
inline bool settleMainConnection(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const quint64 issued = DataAccess::statementsIssued();
        if (!drainMainConnection(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
        // The alarm refresh and hand-off go on through the alarm worker,
        // whose answers may issue statements again.
        const bool workerIdle = AlarmWorker::pending() == 0;
        while (AlarmWorker::pending() > 0) {
            if (deadline.hasExpired())
                return false;
            AlarmWorker::waitForIdle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Work put off for the first screen (the start's alarm refresh) is a
        // chain still to come: it runs once the screen is painted.
        const bool held = AfterFirstPaint::isHeld();
        if (held)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!held && workerIdle && DataAccess::statementsIssued() == issued)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}
