#include "native/AlertRowWriter.h"

// Stand-in until the writer lands: refuses every batch.
AlertRowWriter::AlertRowWriter(const QString &alertDatabasePath)
    : m_path(alertDatabasePath)
{
}

AlertRowWriter::Result AlertRowWriter::apply(const QJsonArray &, qint64)
{
    Result r;
    r.error = QStringLiteral("alert rows are not written yet");
    return r;
}

bool AlertRowWriter::markGroupRead(const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("alert rows are not written yet");
    return false;
}
