// The legacy Dropbox token file, read from disk as the first start after an
// upgrade reads it.
#include "FuzzCheck.h"

#include "com/model/DataModel/Manager/DatabaseManager.h"

#include <QFile>
#include <QTemporaryDir>

// Writes the input to a file on disk, has DatabaseManager::readLegacyTokenFile read it back, and
// checks that it either gives four tokens or refuses with a message and leaves the caller's list
// alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tokens.xml"));
    {
        // The inner scope closes the file, flushing QFile's buffer, before the reader opens the
        // path.
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the token file is written");
        fuzzCheck(file.write(fuzzBytes(data, size)) == qint64(size), "the token file is written");
    }
    const QStringList untouched { QStringLiteral("untouched") };
    QStringList tokens = untouched;
    QString error;
    if (DatabaseManager::readLegacyTokenFile(path, &tokens, &error)) {
        fuzzCheck(tokens.size() == 4, "four tokens, each maybe empty");
    } else {
        fuzzCheck(!error.isEmpty(), "a refused file says why");
        fuzzCheck(tokens == untouched, "a refused file gives no tokens");
    }
    return 0;
}
