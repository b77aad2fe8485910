#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>

// Replaces the cloud copy of the main database: deletes
// "Apps/TOVRA/File/info001" on Dropbox (none there yet is fine), copies the
// main database to "info001" in the application storage directory through
// SQLite's backup API, uploads that copy and keeps its revision; ends with
// "DB_UPLOADED" on "DB_Sync_Status". Belongs to the run going when it was
// made; deletes itself once it has ended.
class UploadDB : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DB_UPLOADED { "DB_UPLOADED" };
    static constexpr QLatin1StringView COPY_NAME { "info001" };
    static constexpr QLatin1StringView CLOUD_FOLDER { "Apps/TOVRA/File" };
    static constexpr QLatin1StringView UPLOADING_DATA { "Uploading data to dropbox ..." };
    static constexpr QLatin1StringView UPLOADING_FILES { "Uploading files ..." };
    static constexpr QLatin1StringView FILES_UPLOADED { "Files Uploaded ..." };
    static constexpr QLatin1StringView UPLOAD_ERROR { "Upload data ...\n" };
    static constexpr QLatin1StringView NO_CLIENT_TOAST {
        "\n\nDropbox Sync failed... Please try again...\n\n"
    };
    static constexpr QLatin1StringView NOT_FOUND { "path '/apps/tovra/file/info001' not found" };

    explicit UploadDB(QObject *parent = nullptr);

    // The upload copy in the application storage directory.
    static QString copyPath();

    void UploadFreshDB();

private:
    void uploadDBFile();
    void copied(bool ok, const QString &errorText);
    void uploaded(const QString &rev);
    void failed(const QString &faultText, bool ofDelete);
    void stop(const QString &reason);

    int m_run = 0;
};
