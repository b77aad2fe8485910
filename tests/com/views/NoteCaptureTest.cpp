#include "com/views/NoteCapture.h"

#include "clock/Clock.h"

#include <gtest/gtest.h>

namespace {

using Outcome = NoteCapture::Reply::Outcome;

// 10:00 UTC is 12:00 in Berlin in June.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00Z", Qt::ISODate);

TEST(NoteCapture, ToolWordsBecomeRequestsCarryingTheRunningTotal)
{
    struct Case
    {
        QString word;
        QString kind;
        bool camera;
    };
    const QList<Case> cases {
        { "Picture", "PICTURE", true },
        { "Video", "VIDEO", true },
        { "Attach Picture", "ATTACH_PICTURE", false },
        { "Attach Video", "ATTACH_VIDEO", false },
        { "Attach Audio", "ATTACH_AUDIO", false },
        { "Attach File", "ATTACH_FILE", false },
        { "Audio", "", false },
        { "picture", "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        EXPECT_EQ(NoteCapture::requestKind(c.word), c.kind);
        EXPECT_EQ(NoteCapture::usesCamera(c.kind), c.camera);
    }
    // Plain decimal digits, no separators or exponent.
    EXPECT_EQ(NoteCapture::request("ATTACH_FILE", 5000000), "ATTACH_FILE^CAPTURE^FN^5000000");
    EXPECT_EQ(NoteCapture::request("PICTURE", 104857600.0), "PICTURE^CAPTURE^FN^104857600");
    EXPECT_EQ(NoteCapture::request("VIDEO", 0), "VIDEO^CAPTURE^FN^0");
}

// The row kind a picked file gets: by its reply word, then by the stored
// name's final extension, upper and lower case told apart.
TEST(NoteCapture, PickedFilesTakeTheirKindFromTheFinalExtension)
{
    struct Case
    {
        QString word;
        QString stored;
        QString kind;
    };
    const QList<Case> cases {
        { "ATTACH_FILE", "clip.m4a", "VOICE" },
        { "ATTACH_FILE", "clip.MP3", "FILE" },
        { "ATTACH_FILE", "notes.aux", "FILE" }, // holds ".au", ends in ".aux"
        { "ATTACH_FILE", "song.au", "VOICE" },
        { "ATTACH_FILE", "trip.mp4", "VIDEO" },
        { "ATTACH_FILE", "scan.tiff", "PICTURE" },
        { "ATTACH_FILE", "photo.JPG", "FILE" },
        { "ATTACH_FILE", "photos.jpg.zip", "FILE" },
        { "ATTACH_FILE", "x.mpg.wav", "VOICE" },
        { "ATTACH_FILE", "README", "FILE" },
        { "ATTACH_FILE", "movies.wrapper", "FILE" }, // holds ".wrap"
        { "ATTACH_AUDIO", "memo.ogg", "VOICE" },
        { "ATTACH_AUDIO", "cover.gif", "PICTURE" },
        { "ATTACH_VIDEO", "holiday.png", "PICTURE" },
        { "ATTACH_VIDEO", "holiday.pngx", "VIDEO" },
        { "ATTACH_VIDEO", "memo.wav", "VIDEO" },
        { "ATTACH_AUDIO_ONLY", "cover.jpeg", "PICTURE" },
        { "ATTACH_AUDIO_ONLY", "trip.mp4", "VOICE" },
        { "ATTACH_IMAGE", "doc.pdf", "PICTURE" },
        { "TAKE_VIDEO", "VID_1.3gp", "VIDEO" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.word + " " + c.stored).toStdString());
        const auto reply = NoteCapture::read(c.word + "@pick@.x@/" + c.stored + "@@900@400");
        ASSERT_EQ(reply.outcome, Outcome::Captured);
        ASSERT_EQ(reply.rows.size(), 1);
        EXPECT_EQ(reply.rows[0].kind, c.kind);
        EXPECT_EQ(reply.rows[0].fileName, c.stored);
        EXPECT_EQ(reply.newFiles, QStringList { c.stored });
    }
}

TEST(NoteCapture, RepliesBecomeRowsWithTheirSizesNamesAndTitles)
{
    ScopedClock clock(kNow, "Europe/Berlin");

    // Two pictures taken in one go: names and sizes pair in order.
    auto reply = NoteCapture::read("TAKE_PICTURE@^IMG1^IMG2@.jpg@/IMG2.jpg@x@5000300@100^200");
    ASSERT_EQ(reply.outcome, Outcome::Captured);
    ASSERT_EQ(reply.rows.size(), 2);
    EXPECT_EQ(reply.rows[0].kind, "PICTURE");
    EXPECT_EQ(reply.rows[0].fileName, "th_IMG1.jpg");
    EXPECT_EQ(reply.rows[0].itemSize, 100);
    EXPECT_EQ(reply.rows[1].fileName, "th_IMG2.jpg");
    EXPECT_EQ(reply.rows[1].itemSize, 200);
    EXPECT_EQ(reply.rows[0].originalFileName, "PICTURE_2025-06-09_12-00-00.jpg");
    EXPECT_EQ(reply.newFiles, (QStringList { "th_IMG1.jpg", "th_IMG2.jpg" }));
    EXPECT_EQ(reply.totalNoteSize, 5000300);

    // A camera video is titled by the time, a picked file by its own name.
    reply = NoteCapture::read("TAKE_VIDEO@VID_7@.mp4@/VID_7.mp4@@9000@9000");
    ASSERT_EQ(reply.rows.size(), 1);
    EXPECT_EQ(reply.rows[0].originalFileName, "VIDEO_2025-06-09_12-00-00.mp4");
    EXPECT_EQ(reply.rows[0].itemSize, 9000);
    reply = NoteCapture::read("ATTACH_FILE@Budget 2025@.pdf@/FILE_1.pdf@@70@70");
    ASSERT_EQ(reply.rows.size(), 1);
    EXPECT_EQ(reply.rows[0].originalFileName, "Budget 2025.pdf");
    EXPECT_EQ(reply.rows[0].fileName, "FILE_1.pdf");

    // Only the first "/" goes; a name without one is taken as it is.
    reply = NoteCapture::read("ATTACH_FILE@a@.pdf@FILE_2.pdf@@70@70");
    ASSERT_EQ(reply.rows.size(), 1);
    EXPECT_EQ(reply.rows[0].fileName, "FILE_2.pdf");
}

TEST(NoteCapture, RefusalsAreToldApartFromNoise)
{
    EXPECT_EQ(NoteCapture::read("NOT_CAPTURED").outcome, Outcome::NotCaptured);
    EXPECT_EQ(NoteCapture::read("").outcome, Outcome::Ignored);
    EXPECT_EQ(NoteCapture::read("CANCELLED").outcome, Outcome::Ignored);

    auto reply = NoteCapture::read("TAKE_PICTURE@IMG9@SizeExceeded@@@104857000@900");
    EXPECT_EQ(reply.outcome, Outcome::SizeExceeded);
    EXPECT_EQ(reply.refusedName, "PICTUREIMG9");
    EXPECT_TRUE(reply.rows.isEmpty());
    // The marker is a media file name; one that leaves the folder is not kept.
    reply = NoteCapture::read("ATTACH_FILE@/../../x@SizeExceeded@@@1@1");
    EXPECT_EQ(reply.outcome, Outcome::SizeExceeded);
    EXPECT_EQ(reply.refusedName, "");
}

// A reply the note cannot trust writes nothing at all.
TEST(NoteCapture, MalformedRepliesWriteNothing)
{
    const QStringList replies {
        "ATTACH_FILE@clip@.m4a@/clip.m4a@@1234", // six fields
        "TAKE_PICTURE@^IMG1^IMG2@.jpg@/IMG2.jpg@@300@100", // two names, one size
        "TAKE_PICTURE@^IMG1@.jpg@/IMG1.jpg@@300@100^200", // one name, two sizes
        "TAKE_PICTURE@^@.jpg@/x.jpg@@0@", // no name
        "TAKE_PICTURE@IMG1^^IMG2@.jpg@/x.jpg@@300@100^^200", // an empty name
        "TAKE_PICTURE@../IMG1@.jpg@/x.jpg@@300@100", // a picture name leaving the folder
        "TAKE_PICTURE@IMG1@.jpg@/IMG1.jpg@@300@big", // a size that is no number
        "ATTACH_FILE@clip@.m4a@/clip.m4a@@1234@-5", // a negative size
        "ATTACH_FILE@clip@.m4a@/clip.m4a@@lots@1234", // a total that is no number
        "ATTACH_FILE@clip@.m4a@/sub/clip.m4a@@1234@1234", // a folder in the name
        "ATTACH_FILE@clip@.m4a@/../clip.m4a@@1234@1234",
        "ATTACH_FILE@clip@.m4a@/@@1234@1234", // no name
        "ATTACH_FILE@clip@.m4a@//etc/passwd@@1234@1234",
        "ATTACH_PROFILE_PIC@me@.png@/me.png@@10@10", // a word the note does not read
    };
    for (const QString &text : replies) {
        SCOPED_TRACE(text.toStdString());
        const auto reply = NoteCapture::read(text);
        EXPECT_EQ(reply.outcome, Outcome::Ignored);
        EXPECT_TRUE(reply.rows.isEmpty());
        EXPECT_TRUE(reply.newFiles.isEmpty());
    }
}

} // namespace
