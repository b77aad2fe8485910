/*
 * Checks how the media folder is chosen as the external path goes from absent to a plain file to a
 * directory, with TempAppDir supplying the application's folder.
 */
#include "storage/StorageLocations.h"

#include "support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(StorageLocations, MediaFolderIsTheExternalOneOnlyWhenItIsAFolder)
{
    TempAppDir app;
    const QString external = StorageLocations::externalMediaFolder();
    const QString internal = StorageLocations::internalMediaFolder();
    EXPECT_EQ(external, app.filePath("tovra"));
    EXPECT_TRUE(internal.endsWith(QStringLiteral("/tovra")));
    EXPECT_NE(internal, external);

    EXPECT_EQ(StorageLocations::mediaFolder(), internal);
    EXPECT_FALSE(QFileInfo::exists(external)); // looking creates nothing
    EXPECT_FALSE(QFileInfo::exists(internal));

    // Opening for writing creates an ordinary file, so a mere check that the path exists would
    // wrongly choose it.
    QFile plain(external);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(StorageLocations::mediaFolder(), internal);

    // The file has to go first, as mkpath cannot make a directory where a file has the same name.
    ASSERT_TRUE(plain.remove());
    ASSERT_TRUE(QDir().mkpath(external));
    EXPECT_EQ(StorageLocations::mediaFolder(), external);
}

} // namespace
