/*
 * Checks that a list of media file names deletes the matching media files with their thumbnails
 * and leaves other files alone. The files of every case are made first, then a single deleteFiles
 * call runs over the whole list, so cases must not share a file name. Afterwards each made file
 * must exist or be gone as its case says.
 */
#include "com/views/NoteFileList.h"

#include "storage/StorageLocations.h"
#include "support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed assertion leaves this helper and not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(NoteFileList, DeletesEachNamedMediaFileWithItsThumbnailAndNothingElse)
{
    TempAppDir home;
    const QString external = StorageLocations::externalMediaFolder();
    const QString internal = StorageLocations::internalMediaFolder();
    const QString thumbs = StorageLocations::applicationStorageDirectory() + "/thumbnails";
    const QString outside = StorageLocations::applicationStorageDirectory() + "/outside.jpg";
    struct Case
    {
        QString listed; // as the list holds it
        QStringList files; // made before
        QStringList gone; // deleted after
    };
    // With a copy in both folders the external one goes and the internal one stays. A thumbnail
    // whose media file is missing stays too.
    const QList<Case> cases {
        { "a@b.jpg", { external + "/a@b.jpg", thumbs + "/th_a@b.jpg" },
            { external + "/a@b.jpg", thumbs + "/th_a@b.jpg" } },
        { "th_clip.mp4", { internal + "/clip.mp4", thumbs + "/th_clip.jpg" },
            { internal + "/clip.mp4", thumbs + "/th_clip.jpg" } },
        { "both.jpg", { external + "/both.jpg", internal + "/both.jpg" },
            { external + "/both.jpg" } },
        { "../outside.jpg", { outside }, {} },
        { "missing.jpg", { thumbs + "/th_missing.jpg" }, {} },
    };
    NoteFileList list;
    for (const Case &c : cases) {
        for (const QString &f : c.files)
            touch(f);
        list.append(c.listed);
    }
    list.append(QString());
    ASSERT_EQ(list.names().size(), cases.size()) << "one name per entry, none empty";
    list.deleteFiles();
    EXPECT_TRUE(list.isEmpty());
    for (const Case &c : cases)
        for (const QString &f : c.files)
            EXPECT_EQ(QFile::exists(f), !c.gone.contains(f))
                << c.listed.toStdString() << " " << f.toStdString();
}

} // namespace
