/*
 * Declares the file-backed store, whose objects hold only a path and no cached entries, so a
 * change made to the file shows in the next call.
 */
#pragma once

#include "storage/ProtectedStorage.h"

#include <QJsonObject>

// One JSON file of name/value pairs, mode 0600, replaced atomically on write.
class FileSecretStore : public ProtectedStorage
{
public:
    explicit FileSecretStore(const QString &folder);

    bool write(const QString &name, const QString &value, QString *error = nullptr) override;
    std::optional<QString> read(const QString &name, QString *error = nullptr) override;
    bool remove(const QString &name, QString *error = nullptr) override;
    QString backendName() const override { return QStringLiteral("file"); }

    QString filePath() const { return m_path; }

private:
    bool load(QJsonObject *out, QString *error) const;
    // Replaces the whole store: entries must also carry the pairs that are to stay.
    bool save(const QJsonObject &entries, QString *error) const;

    QString m_path;
};
