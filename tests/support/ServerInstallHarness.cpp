/*
 * Builds app installs that live side by side in one test process and drives them as the app would,
 * through contexts of their native bridge. The constructor prepares the folders and alert
 * database, then routes the bridge's signals into lists. The waiting calls run the Qt event loop
 * until a list has grown or the channel is ready. The harness owns the installs and switches
 * protected storage to files before the first one is made.
 */
#include "support/ServerInstallHarness.h"

#include "com/model/DataModel/AlertSchema.h"
#include "sqlite/SqliteConnection.h"
#include "storage/ProtectedStorage.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

namespace {

// The separator belongs to the prefix, so an answer whose first field merely starts with these
// letters still counts as final.
bool isProgress(const QString &text)
{
    return text.startsWith(QLatin1String("TRANSFER_PROGRESS^"));
}

} // namespace

AppInstall::AppInstall(const QString &folder, const QUrl &server)
    : m_folder(folder)
    , m_bridge(std::make_unique<DesktopNativeBridge>())
{
    // The storage folder has to exist before the database is opened, since SQLite creates a
    // missing file but not its folder.
    for (const QString &sub : { storageFolder(), mediaFolder(), thumbnailFolder() })
        QDir().mkpath(sub);
    SqliteConnection db;
    if (db.open(alertDatabasePath())) {
        for (const QString &statement : AlertSchema::createStatements())
            db.exec(statement);
    }

    m_bridge->setStorageFolder(storageFolder());
    m_bridge->setMediaFolder(mediaFolder());
    m_bridge->setThumbnailFolder(thumbnailFolder());
    m_bridge->setAddressBookPath(addressBookPath());
    DesktopServerChannel &ch = channel();
    ch.setServerUrl(server);
    // A test decides itself when an install comes back.
    ch.setReconnectDelay(0);

    m_gcm = m_bridge->createContext(QStringLiteral("GCM"));
    QObject::connect(
        m_gcm, &NativeContext::status, m_gcm, [this](const QString &code, const QString &level) {
            // Pushes are kept apart so that one arriving while send() waits is not taken for the
            // answer. Every other code counts as an answer.
            if (code == QLatin1String("RETRIEVE_NOTE"))
                m_pushes.append(level);
            else
                m_answers.append(level);
        });
    m_toast = m_bridge->createContext(QStringLiteral("ToastMessage"));
    QObject::connect(m_bridge.get(), &DesktopNativeBridge::noticeArrived, m_bridge.get(),
        [this](const QString &kind, const QString &text, const QString &tap) {
            m_notices.append({ kind, text, tap });
        });
    QObject::connect(m_bridge.get(), &DesktopNativeBridge::noticesCleared, m_bridge.get(),
        [this](const QString &kind) { m_cleared.append(kind); });
}

AppInstall::~AppInstall() = default;

QString AppInstall::storageFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("storage"));
}

QString AppInstall::mediaFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("tovra"));
}

QString AppInstall::thumbnailFolder() const
{
    return QDir(storageFolder()).filePath(QStringLiteral("thumbnails"));
}

QString AppInstall::alertDatabasePath() const
{
    return QDir(storageFolder()).filePath(QStringLiteral("tovraAlertDB.sqlite"));
}

QString AppInstall::addressBookPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("config/contacts.vcf"));
}

bool AppInstall::connect(int timeoutMs)
{
    // The guarded pointer turns null once the context is destroyed.
    if (!m_gcm)
        return false;
    m_gcm->call(QStringLiteral("initGCM"));
    return QTest::qWaitFor(
        [this] { return channel().state() == DesktopServerChannel::State::Ready; }, timeoutMs);
}

// Answers are not matched to their call, so requests must go one at a time. With three answers
// stored, one of them progress, before is 2 and seen is 3; if progress and then a final answer
// arrive, the count reaches 3 and the loop skips index 3 and returns index 4.
std::optional<QString> AppInstall::send(const QString &call, const QString &text, int timeoutMs)
{
    if (!m_gcm)
        return std::nullopt;
    const auto finals = [this] {
        return std::count_if(
            m_answers.cbegin(), m_answers.cend(), [](const QString &a) { return !isProgress(a); });
    };
    const auto before = finals();
    const qsizetype seen = m_answers.size();
    // A null text makes a call without arguments, while an empty but non-null one is passed as an
    // argument.
    m_gcm->call(call, text.isNull() ? QVariantList {} : QVariantList { text });
    if (!QTest::qWaitFor([&] { return finals() > before; }, timeoutMs))
        return std::nullopt;
    for (qsizetype i = seen; i < m_answers.size(); ++i) {
        if (!isProgress(m_answers.at(i)))
            return m_answers.at(i);
    }
    return std::nullopt;
}

void AppInstall::toast(const QString &function, const QString &argument)
{
    if (m_toast)
        m_toast->call(function, argument.isNull() ? QVariantList {} : QVariantList { argument });
}

// The count is a total since the install was made: after two pushes, waiting for one more takes 3.
bool AppInstall::waitForPushes(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_pushes.size() >= count; }, timeoutMs);
}

// The condition is inserted as SQL text, so its values belong in params. An empty list can also
// mean a refused name, a failed open or a failed query.
QList<QVariantMap> AppInstall::rows(
    const QString &table, const QString &where, const QVariantList &params) const
{
    // A table name cannot be bound: only plain identifiers are asked for.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(table).hasMatch())
        return {};
    SqliteConnection db;
    if (!db.open(alertDatabasePath(), SqliteConnection::ReadOnly))
        return {};
    QString sql = QStringLiteral("SELECT * FROM \"%1\"").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY rowid");
    SqliteResult result;
    if (!db.run(sql, params, &result))
        return {};
    return result.rows;
}

ServerInstallHarness::ServerInstallHarness(const QUrl &server)
    : m_server(server)
{
    ProtectedStorage::useFileStore(QDir(m_root.path()).filePath(QStringLiteral("private")));
}

ServerInstallHarness::~ServerInstallHarness()
{
    // Members are destroyed only after this body, so the installs are cleared here to be gone
    // before the storage is reset.
    m_installs.clear();
    ProtectedStorage::reset();
}

AppInstall &ServerInstallHarness::add()
{
    const QString folder
        = QDir(m_root.path()).filePath(QStringLiteral("install%1").arg(m_installs.size() + 1));
    QDir().mkpath(folder);
    // Each install is held by pointer, so the returned reference stays valid when the vector
    // grows.
    m_installs.push_back(std::make_unique<AppInstall>(folder, m_server));
    return *m_installs.back();
}
