/*
 * Runs MediaFolder against real files on disk and checks the names it derives, the paths it finds
 * and the files it deletes. MediaFolderTest makes the folders, and tests name files by a tag such
 * as "ext/a.jpg", which place() turns into a full path for make() and exists(). The table suites
 * that need files derive from it and add a parameter, while the naming tests touch no disk and do
 * without it. Deletion tests look at what stays as well as at what goes. The last test reads the
 * packaged sample pictures and needs no fixture either.
 */
#include "com/utils/MediaFolder.h"

#include "storage/StorageLocations.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Own external, internal and thumbnail folders per test.
class MediaFolderTest : public testing::Test
{
protected:
    // The member `dir` is constructed before SetUp runs, so the storage locations are asked for
    // while it is alive. The folders must exist up front because make() only opens files, and
    // QFile creates no folders.
    void SetUp() override
    {
        external = StorageLocations::externalMediaFolder();
        internal = StorageLocations::internalMediaFolder();
        thumbs = StorageLocations::applicationStorageDirectory() + "/thumbnails";
        // A failed assertion here leaves SetUp, and gtest then skips the test body, so no test
        // runs on a missing folder.
        for (const QString &dir : { external, internal, thumbs })
            ASSERT_TRUE(QDir().mkpath(dir));
    }

    // "ext/", "int/" or "th/" followed by a file name.
    QString place(const QString &tagged) const
    {
        // Only the first slash splits: "ext/sub/victim.jpg" gives the tag "ext" and the name
        // "sub/victim.jpg". A tag other than "ext" or "int" falls through to the thumbnail folder,
        // a mistyped one too.
        const QString tag = tagged.section(u'/', 0, 0);
        const QString name = tagged.section(u'/', 1);
        const QString dir = tag == "ext" ? external : tag == "int" ? internal : thumbs;
        return dir + u'/' + name;
    }

    // The assertion returns from make() alone; the calling test records the failure and goes on.
    // The file is closed when `f` leaves scope, so it is complete before the caller looks at it.
    void make(const QString &tagged) const
    {
        QFile f(place(tagged));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    bool exists(const QString &tagged) const { return QFile::exists(place(tagged)); }

    TempAppDir dir;
    QString external, internal, thumbs;
};

// --- Names ---

struct NameCase
{
    // Becomes the suffix of the test name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char *name;
    QString input;
    QString picture, video, media;
};

// gtest finds this by argument-dependent lookup, so it has to sit in the namespace of the type.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class MediaFolderNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(MediaFolderNames, ThumbnailAndMediaNames)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(MediaFolder::pictureThumbnailName(c.input), c.picture);
    EXPECT_EQ(MediaFolder::videoThumbnailName(c.input), c.video);
    EXPECT_EQ(MediaFolder::mediaNameOf(c.input), c.media);
}

// The picture form puts "th_" before the whole name, so "p.png" gives "th_p.png". The video form
// also swaps what follows the last dot for "jpg": "clip.v1.mp4" gives "th_clip.v1.jpg", and
// "notes", having no dot, gains ".jpg". The media name drops one leading "th_" and no more, so
// "th_th_x.jpg" gives "th_x.jpg".
INSTANTIATE_TEST_SUITE_P(Table, MediaFolderNames,
    testing::Values(NameCase { "Picture", "p.png", "th_p.png", "th_p.jpg", "p.png" },
        NameCase { "VideoStemToLastDot", "clip.v1.mp4", "th_clip.v1.mp4", "th_clip.v1.jpg",
            "clip.v1.mp4" },
        NameCase { "NoExtension", "notes", "th_notes", "th_notes.jpg", "notes" },
        NameCase { "CameraRowName", "th_cam.jpg", "th_th_cam.jpg", "th_th_cam.jpg", "cam.jpg" },
        NameCase { "OnlyALeadingPrefixGoes", "a_th_b.jpg", "th_a_th_b.jpg", "th_a_th_b.jpg",
            "a_th_b.jpg" },
        NameCase { "OnlyTheFirstPrefixGoes", "th_th_x.jpg", "th_th_th_x.jpg", "th_th_th_x.jpg",
            "th_x.jpg" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MediaFolderNaming, CameraPictureRowNamesTheThumbnailOfItsJpeg)
{
    // A full circle: "IMG1" gives the row "th_IMG1.jpg", whose media name is "IMG1.jpg", whose
    // picture thumbnail is the row name again.
    const QString row = MediaFolder::cameraPictureRowName("IMG1");
    EXPECT_EQ(row, "th_IMG1.jpg");
    EXPECT_EQ(MediaFolder::mediaNameOf(row), "IMG1.jpg");
    EXPECT_EQ(MediaFolder::pictureThumbnailName(MediaFolder::mediaNameOf(row)), row);
}

// --- Folders and lookup ---

TEST_F(MediaFolderTest, FoldersAreTovraAndThumbnails)
{
    EXPECT_EQ(QFileInfo(MediaFolder::folder()).fileName(), "tovra");
    EXPECT_EQ(MediaFolder::folder(), external) << "the external one once it exists";
    EXPECT_EQ(MediaFolder::thumbnailFolder(), thumbs);
    // The choice follows the disk at the time of the call: with the external folder gone, the same
    // call now answers with the internal one.
    ASSERT_TRUE(QDir(external).removeRecursively());
    EXPECT_EQ(MediaFolder::folder(), internal);
    EXPECT_EQ(MediaFolder::pathForNew("id1.wav"), internal + "/id1.wav");
    // A name that carries a path yields an empty string, so callers must test for that before they
    // open the result.
    EXPECT_TRUE(MediaFolder::pathForNew("../id1.wav").isEmpty());
}

struct LookupCase
{
    const char *name;
    QStringList present;
    QString found; // tagged, empty for none
};

void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

// MediaFolderTest already is a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MediaFolderLookup : public MediaFolderTest, public testing::WithParamInterface<LookupCase>
{
};

TEST_P(MediaFolderLookup, ExternalFirstThenInternal)
{
    const LookupCase &c = GetParam();
    for (const QString &f : c.present)
        make(f);
    // The empty case is kept apart because place("") would not be empty: it gives the thumbnail
    // folder with a slash after it.
    EXPECT_EQ(MediaFolder::find("a.jpg"), c.found.isEmpty() ? QString() : place(c.found));
}

INSTANTIATE_TEST_SUITE_P(Order, MediaFolderLookup,
    testing::Values(LookupCase { "Both", { "ext/a.jpg", "int/a.jpg" }, "ext/a.jpg" },
        LookupCase { "ExternalOnly", { "ext/a.jpg" }, "ext/a.jpg" },
        LookupCase { "InternalOnly", { "int/a.jpg" }, "int/a.jpg" },
        LookupCase { "ThumbnailIsNoMedia", { "th/a.jpg" }, "" }, LookupCase { "Neither", {}, "" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(MediaFolderTest, ThumbnailsAreLookedForInTheirOwnFolder)
{
    // The name is right but the folder is wrong, so the first lookup must fail. Only the second
    // file, in the thumbnail folder, makes it succeed.
    make("ext/th_a.jpg");
    EXPECT_TRUE(MediaFolder::findThumbnail("th_a.jpg").isEmpty());
    make("th/th_a.jpg");
    EXPECT_EQ(MediaFolder::findThumbnail("th_a.jpg"), place("th/th_a.jpg"));
}

// --- Safe names ---

struct SafeCase
{
    const char *name;
    QString fileName;
    // One flag for three answers: whether the name is accepted, whether find() returns a path and
    // whether remove() reports a deletion.
    bool safe;
};

void PrintTo(const SafeCase &c, std::ostream *os)
{
    *os << c.name;
}

class MediaFolderSafeNames : public MediaFolderTest, public testing::WithParamInterface<SafeCase>
{
};

TEST_P(MediaFolderSafeNames, OnlyOneBaseNameInsideItsFolderIsFoundOrDeleted)
{
    const SafeCase &c = GetParam();
    // Files where a path or a link out of the folder would lead.
    const QString outside = QFileInfo(external).absolutePath() + "/victim.jpg";
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // These files give the refused names something real to hit: "sub/victim.jpg" and "a..b.jpg"
    // exist, so an empty result comes from the refusal and not from a missing file.
    ASSERT_TRUE(QDir(external).mkpath("sub"));
    make("ext/sub/victim.jpg");
    make("ext/a..b.jpg");
    make("ext/plain.jpg");
    make("th/th_plain.jpg");

    EXPECT_EQ(MediaFolder::isSafeName(c.fileName), c.safe);
    // The lookup has to come before remove(), which takes "plain.jpg" away in the accepted case.
    EXPECT_EQ(!MediaFolder::find(c.fileName).isEmpty(), c.safe);
    EXPECT_EQ(MediaFolder::remove(c.fileName, MediaFolder::Thumbnail::Either), c.safe);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(exists("ext/sub/victim.jpg"));
    EXPECT_TRUE(exists("ext/a..b.jpg") || c.fileName == "a..b.jpg");
    // "plain.jpg" must outlive each refused name. That matters for the names with control
    // characters, which would match it if the odd character were dropped or ended the string.
    EXPECT_EQ(exists("ext/plain.jpg"), c.fileName != "plain.jpg");
}

// The explicit length 11 keeps the NUL and the "x" after it: nine characters of "plain.jpg", then
// those two. Without it the string would end at the NUL and be the valid name "plain.jpg". The dot
// after \x7f ends the hex escape.
INSTANTIATE_TEST_SUITE_P(Names, MediaFolderSafeNames,
    testing::Values(SafeCase { "Plain", "plain.jpg", true },
        SafeCase { "Parent", "../victim.jpg", false },
        SafeCase { "SubFolder", "sub/victim.jpg", false },
        SafeCase { "Backslash", "sub\\victim.jpg", false },
        SafeCase { "AbsolutePath", "/tmp/victim.jpg", false },
        SafeCase { "DoubleDotInside", "a..b.jpg", false }, SafeCase { "Dot", ".", false },
        SafeCase { "DotDot", "..", false }, SafeCase { "Empty", "", false },
        SafeCase { "Nul", QString::fromUtf16(u"plain.jpg\0x", 11), false },
        SafeCase { "Newline", "plain\n.jpg", false }, SafeCase { "Tab", "plain\t.jpg", false },
        SafeCase { "Delete", "plain\x7f.jpg", false }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(MediaFolderTest, ALinkOutOfTheFolderOrAFolderIsNoFile)
{
    const QString outside = QFileInfo(external).absolutePath() + "/victim.jpg";
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(outside, external + "/link.jpg"));
    ASSERT_TRUE(QDir(external).mkpath("sub.jpg"));
    for (const char *name : { "link.jpg", "sub.jpg" }) {
        // The name check looks at the text alone and accepts both. It is the look at the disk that
        // turns down the link and the folder, so both checks are needed.
        EXPECT_TRUE(MediaFolder::isSafeName(name)) << name;
        EXPECT_TRUE(MediaFolder::find(name).isEmpty()) << name;
        EXPECT_FALSE(MediaFolder::remove(name, MediaFolder::Thumbnail::None)) << name;
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFileInfo(external + "/sub.jpg").isDir());
}

// --- Deletion ---

struct RemoveCase
{
    const char *name;
    QString fileName;
    // Selects which thumbnail form remove() looks for beside the file.
    MediaFolder::Thumbnail thumbnail;
    QStringList present;
    bool removed;
    QStringList gone; // of `present`; the rest stays
};

void PrintTo(const RemoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class MediaFolderRemove : public MediaFolderTest, public testing::WithParamInterface<RemoveCase>
{
};

TEST_P(MediaFolderRemove, TheFileThenItsThumbnailOnlyWhenTheFileWasThere)
{
    const RemoveCase &c = GetParam();
    for (const QString &f : c.present)
        make(f);
    EXPECT_EQ(MediaFolder::remove(c.fileName, c.thumbnail), c.removed);
    // Goes through all files made, so a file deleted by mistake fails the test just like one left
    // behind.
    for (const QString &f : c.present)
        EXPECT_EQ(exists(f), !c.gone.contains(f)) << f.toStdString();
}

using T = MediaFolder::Thumbnail;

// Near misses lie beside the right thumbnails: for "p.jpg" the file "th_p.jpg" goes and
// "th_p.jpg.jpg" stays. Either tries the picture form first, so "th_p.png" goes and "th_p.jpg"
// stays; for "d.pdf" there is no "th_d.pdf", so "th_d.jpg" goes. With a copy in both folders only
// the external one is deleted. With no media file nothing is touched and the result is false.
INSTANTIATE_TEST_SUITE_P(Cases, MediaFolderRemove,
    testing::Values(RemoveCase { "PictureWithThumbnail", "p.jpg", T::Picture,
                        { "ext/p.jpg", "th/th_p.jpg", "th/th_p.jpg.jpg" }, true,
                        { "ext/p.jpg", "th/th_p.jpg" } },
        RemoveCase { "PictureWithoutThumbnail", "p.jpg", T::Picture, { "ext/p.jpg" }, true,
            { "ext/p.jpg" } },
        RemoveCase { "VideoByStem", "clip.v1.mp4", T::Video,
            { "ext/clip.v1.mp4", "th/th_clip.v1.jpg", "th/th_clip.v1.mp4" }, true,
            { "ext/clip.v1.mp4", "th/th_clip.v1.jpg" } },
        RemoveCase { "NoThumbnailKind", "a.m4a", T::None,
            { "ext/a.m4a", "th/th_a.m4a", "th/th_a.jpg" }, true, { "ext/a.m4a" } },
        RemoveCase { "EitherPrefersPictureForm", "p.png", T::Either,
            { "ext/p.png", "th/th_p.png", "th/th_p.jpg" }, true, { "ext/p.png", "th/th_p.png" } },
        RemoveCase { "EitherFallsBackToStem", "d.pdf", T::Either, { "int/d.pdf", "th/th_d.jpg" },
            true, { "int/d.pdf", "th/th_d.jpg" } },
        RemoveCase { "ExternalOnlyWhenInBoth", "p.jpg", T::Picture,
            { "ext/p.jpg", "int/p.jpg", "th/th_p.jpg" }, true, { "ext/p.jpg", "th/th_p.jpg" } },
        RemoveCase { "MissingFileKeepsItsThumbnail", "p.jpg", T::Either,
            { "th/th_p.jpg", "th/th_p.jpg.jpg" }, false, {} }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(MediaFolderTest, ARowFileLosesItsPrefixAndTakesItsThumbnail)
{
    make("ext/cam.jpg");
    make("th/th_cam.jpg");
    make("int/clip.mp4");
    make("th/th_clip.jpg");
    // This is the thumbnail name an empty stem would give. "th_" without its prefix is empty, so
    // the file shows whether such a row is refused before a thumbnail is looked for.
    make("th/th_.jpg");
    EXPECT_TRUE(MediaFolder::removeRowFile("th_cam.jpg"));
    EXPECT_TRUE(MediaFolder::removeRowFile("clip.mp4"));
    EXPECT_FALSE(MediaFolder::removeRowFile("th_")) << "a bare prefix names nothing";
    EXPECT_FALSE(MediaFolder::removeRowFile(""));
    EXPECT_FALSE(exists("ext/cam.jpg"));
    EXPECT_FALSE(exists("th/th_cam.jpg"));
    EXPECT_FALSE(exists("int/clip.mp4"));
    EXPECT_FALSE(exists("th/th_clip.jpg"));
    EXPECT_TRUE(exists("th/th_.jpg"));
}

} // namespace

// The sample notes' pictures come with the app: every reader that looks a
// name up in their folder finds them there, and nothing outside it.
TEST(MediaFolderSamples, ThePackagedPicturesAreFoundInTheSampleFolder)
{
    for (const char *name : { "SampleWelcome.jpg", "SampleTrip.png" }) {
        SCOPED_TRACE(name);
        const QString path = MediaFolder::existingFileIn(MediaFolder::SAMPLE_FOLDER, name);
        ASSERT_FALSE(path.isEmpty());
        // QImage has a size of 0 x 0 when it can't load a file, so this proves that the picture
        // decodes and not just that the path exists.
        EXPECT_EQ(QImage(path).size(), QSize(480, 320));
        EXPECT_EQ(QImage(MediaFolder::samplePath(name)).size(), QSize(480, 320));
    }
    EXPECT_TRUE(MediaFolder::existingFileIn(MediaFolder::SAMPLE_FOLDER, "missing.jpg").isEmpty());
    EXPECT_TRUE(MediaFolder::existingFileIn(MediaFolder::SAMPLE_FOLDER, "../Data").isEmpty());
}
