#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>

// The merge of the cloud copy ("TOVRA_Master.db" in the application storage
// directory) into the main database: sixteen tables in a fixed order, each
// master row inserted when the device lacks it and written over the local
// row when it wins. Raises "TableSynced" on AppModel once, when it has ended
// (after its last table, or after a failure, which also ends the sync run).
class SyncDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView MASTER_FILE { "TOVRA_Master.db" };
    static constexpr QLatin1StringView TABLE_SYNCED { "TableSynced" };

    // Opens the master copy (read-only, checked before any row is read).
    explicit SyncDatabase(QObject *parent = nullptr);
    ~SyncDatabase() override;

    static QString masterPath();

    // Starts the merge with its first table.
    void Sync_EventReminder();

private:
    int m_run = 0;
};
