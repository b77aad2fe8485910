#pragma once

#include "com/model/DataModel/DataAccess.h"

#include <QLatin1StringView>
#include <QPointer>
#include <deque>
#include <memory>

class AsyncSqliteConnection;
class QObject;

// The note editor's transaction on the main connection, as the statements
// issued so far will leave it. The connection knows its state only up to the
// last statement answered; a BEGIN still queued is not open yet to it, so a
// second begin (or a discard right after the create) must be judged by what
// was asked for. The note store begins and ends it; a shared note's download
// rolls it back when the download fails.
class EditTransaction
{
public:
    // A failed BEGIN, COMMIT or ROLLBACK toasts as the note store does.
    static constexpr QLatin1StringView TOAST_PREFIX { "A - Notes DAO Err - " };

    static EditTransaction &instance();

    bool isOpen();

    // Begins unless one is open or asked for: the new transaction's
    // generation, 0 when none was begun. The connection rolls the transaction
    // back when owner goes.
    quint64 begin(QObject *owner);

    // Still the transaction begun as generation, and not ended since.
    bool isCurrent(quint64 generation);

    // COMMIT or ROLLBACK of an open transaction, then `then` once it ran;
    // when none is open, only `then`, at once.
    // A failure because another path ended it first passes silently; any
    // other goes to onError: a failed COMMIT leaves the transaction open,
    // unless SQLite rolled it back itself (a full disk).
    void end(QLatin1StringView sql, DataAccess::ErrorHandler onError, DataAccess::Then then = {});

    // ROLLBACK, a failure toasted with TOAST_PREFIX.
    void rollback();

private:
    EditTransaction() = default;

    void issued(bool opens);
    // The state belongs to one connection; a new one starts afresh.
    std::shared_ptr<AsyncSqliteConnection> follow();

    QPointer<AsyncSqliteConnection> m_connection;
    int m_outstanding = 0; // our BEGIN, COMMIT and ROLLBACK not answered yet
    bool m_expected = false; // open once they have run
    quint64 m_generation = 0;
    // Transactions whose owner went, their rollback not seen yet.
    std::deque<quint64> m_ownerRollbacks;
};
