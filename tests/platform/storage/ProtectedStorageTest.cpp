/*
 * Checks a store of named strings kept in one file: reading, replacing and removing entries, the
 * file's permissions, and the errors given once its content is damaged. Each test works in its own
 * temporary directory, so it starts with no entries.
 */
#include "storage/FileSecretStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class FileSecretStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FileSecretStore store { dir.filePath("private") };
};

TEST_F(FileSecretStoreTest, WriteReadReplaceRemove)
{
    EXPECT_EQ(store.read("RegisterPassword"), std::nullopt);
    ASSERT_TRUE(store.write("RegisterPassword", "s3cret^;"));
    ASSERT_TRUE(store.write("DropboxInfo", "{}"));
    EXPECT_EQ(store.read("RegisterPassword"), QStringLiteral("s3cret^;"));
    ASSERT_TRUE(store.write("RegisterPassword", ""));
    // An empty value is still an entry: read returns an empty string here, and nullopt only once
    // the entry is removed.
    EXPECT_EQ(store.read("RegisterPassword"), QString());
    ASSERT_TRUE(store.remove("RegisterPassword"));
    EXPECT_EQ(store.read("RegisterPassword"), std::nullopt);
    EXPECT_EQ(store.read("DropboxInfo"), QStringLiteral("{}"));
}

TEST_F(FileSecretStoreTest, FileIsOwnerOnly)
{
    ASSERT_TRUE(store.write("k", "v"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileSecretStoreTest, DamagedStoreIsAnErrorWithoutTheValue)
{
    ASSERT_TRUE(store.write("k", "topsecret"));
    {
        QFile f(store.filePath());
        // WriteOnly truncates the file, and the enclosing block closes it, so the store reads just
        // the damaged text.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{not json topsecret");
    }
    QString error;
    EXPECT_EQ(store.read("k", &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    // The damaged text contains the value, so an error that quoted the file would reveal it.
    EXPECT_FALSE(error.contains("topsecret"));
    // A damaged store is not overwritten by a later write: nothing is lost silently.
    EXPECT_FALSE(store.write("other", "x", &error));
}

} // namespace
