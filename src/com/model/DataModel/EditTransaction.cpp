#include "com/model/DataModel/EditTransaction.h"

#include "sqlite/AsyncSqliteConnection.h"

#include <QObject>
#include <utility>

using namespace DataAccess;

namespace {

constexpr Dao kDao { EditTransaction::TOAST_PREFIX };

} // namespace

EditTransaction &EditTransaction::instance()
{
    static EditTransaction t;
    return t;
}

bool EditTransaction::isOpen()
{
    const auto conn = follow();
    if (!conn)
        return false;
    return m_outstanding > 0 ? m_expected : conn->inTransaction();
}

quint64 EditTransaction::begin(QObject *owner)
{
    const auto conn = follow();
    if (!conn || isOpen())
        return 0;
    const quint64 generation = ++m_generation;
    auto answered = std::make_shared<bool>(false);
    issued(true);
    auto settle = [this, generation, answered] {
        if (std::exchange(*answered, true) || generation != m_generation)
            return;
        --m_outstanding;
    };
    if (owner) {
        // The connection rolls the transaction back when its owner goes
        // (the BEGIN's answer is then dropped with the owner, unheard);
        // that rollback stands in for an end of ours until it is seen.
        QObject::connect(owner, &QObject::destroyed, conn.get(), [this, generation, settle] {
            if (generation != m_generation || !isOpen())
                return;
            settle();
            issued(false);
            m_ownerRollbacks.push_back(generation);
        });
    }
    conn->beginTransaction(
        owner, [settle](const SqliteResult &) { settle(); },
        [settle](const SqliteError &error) {
            settle();
            kDao.onError()(error);
        });
    return generation;
}

bool EditTransaction::isCurrent(quint64 generation)
{
    return generation == m_generation && isOpen();
}

void EditTransaction::end(QLatin1StringView sql, ErrorHandler onError, Then then)
{
    const auto conn = follow();
    if (!conn || !isOpen()) {
        if (then)
            then();
        return;
    }
    const quint64 generation = m_generation;
    issued(false);
    auto settle = [this, generation] {
        if (generation == m_generation)
            --m_outstanding;
    };
    // Through the frame, so a chain that ends in a commit is seen to run.
    kDao.run(
        QString(sql), {},
        [settle, then = std::move(then)](const SqliteResult &) {
            settle();
            if (then)
                then();
        },
        [settle, conn = std::weak_ptr(conn), onError = std::move(onError)](
            const SqliteError &error) {
            settle();
            // Ended first by another path, SQLite finds nothing to end: no
            // failure of the caller's. A COMMIT that SQLite answered by
            // rolling back (a full disk) lost the edit: that one is.
            const auto c = conn.lock();
            if (c && (c->inTransaction() || error.transactionRolledBack) && onError)
                onError(error);
        });
}

void EditTransaction::rollback()
{
    end(QLatin1StringView("ROLLBACK"), kDao.onError());
}

void EditTransaction::issued(bool opens)
{
    ++m_outstanding;
    m_expected = opens;
}

std::shared_ptr<AsyncSqliteConnection> EditTransaction::follow()
{
    auto conn = mainConnection();
    if (conn && conn.get() != m_connection.data()) {
        m_connection = conn.get();
        m_outstanding = 0;
        m_expected = false;
        m_ownerRollbacks.clear();
        ++m_generation;
        QObject::connect(conn.get(), &AsyncSqliteConnection::transactionEnded, conn.get(),
            [this, c = conn.get()](AsyncSqliteConnection::TransactionEnd how) {
                if (c != m_connection.data())
                    return;
                if (how == AsyncSqliteConnection::TransactionEnd::RolledBack
                    && !m_ownerRollbacks.empty()) {
                    m_ownerRollbacks.pop_front();
                    --m_outstanding;
                }
            });
    }
    return conn;
}
