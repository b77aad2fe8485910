/*
 * Checks what NoteAttachmentDAO stores, edits, deletes and lists for a note's attachments and
 * clues, and what it signals afterwards. The fixture sets a fixed Berlin clock, empties the
 * tables, counts how often the note is read again through a hook and inserts rows directly with
 * SQL, so the DAO is tested against known data. DAO calls finish later: a test issues them,
 * settles or waits, and then looks at rows, answers and toasts. Most suites run one body over a
 * table of cases. AppModel is shared by all tests, so the fixture sets the fields they rely on
 * each time.
 */
#include "com/model/DataModel/NoteAttachmentDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/Class/TagClass.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QSet>
#include <QTimeZone>
#include <memory>

namespace {

// This instant and the text below are the same moment in UTC. The fixture's clock runs in Berlin,
// where it is 12:20, so a stamp stored in local time would not match the text.
const QDateTime kNow = QDateTime::fromString("2025-06-15T10:20:30.456Z", Qt::ISODate);
const QString kNowText = "2025-06-15 10:20:30.456";
// Differs from the current time, so a test can tell a stamp that was rewritten from one that was
// left alone.
const QString kOld = "2025-01-02 03:04:05.000";
const QString kToast = "NoteAttachmentDAO Error...";

NoteAttachmentDAO::AttachmentRecord record(
    const QString &original, const QString &file, double size, const QVariantList &tags = {})
{
    return { original, file, size, tags };
}

QVariantList tags(const QStringList &words)
{
    QList<TagClass> out;
    for (const QString &word : words)
        out.append(TagClass { word, TagClass::EXTRACTED_TRAIT });
    return TagClass::toVariantList(out);
}

// Builds expected values in the zone of the fixture's clock. QDateTime compares instants, so the
// same moment given in another zone would be equal too.
QDateTime berlin(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin"));
}

// A clue row of the clue search; every field tells which clue it came from.
QVariantMap clue(const QString &tag)
{
    QVariantMap c;
    for (const char *field : { "Title", "Description", "BingUrl", "DisplayUrl", "Url", "MediaUrl",
             "SourceUrl", "Source", "PostedOnDate", "ThumbMediaUrl" })
        c[field] = QString("%1 %2").arg(field, tag);
    c["RecommendationType"] = "Images";
    c["Width"] = 640;
    c["Height"] = "480"; // as text: stored as a number all the same
    c["ThumbWidth"] = 64;
    c["ThumbHeight"] = 48;
    return c;
}

// The base helpers are made public because the failure cases are plain functions and captureless
// lambdas, which reach the fixture through a reference and not as members.
class NoteAttachmentDAOTest : public MainDbFixture
{
public:
    using MainDbFixture::exec;
    using MainDbFixture::query;
    using MainDbFixture::scalar;

    // As a member it takes effect before SetUp starts and lasts until the fixture object is
    // destroyed, after TearDown, so rows made during set-up see the same time.
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;
    // Raised by the hook set in SetUp, each time the DAO asks for the open note's items to be read
    // again.
    int noteReads = 0;
    int completions = 0; // of operations told to report their success

    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        // New ids are expected to start with this text, which is how the tests recognise ids made
        // by the DAO.
        model.deviceMACAddress = "DEV";
        model.noteID = "N1";
        model.deviceRes = "HIGH";
        model.oRecommendationData.clear();
        // The sample items would add their months to every listing.
        exec("DELETE FROM NoteAttachment");
        exec("DELETE FROM NoteAttachmentTags");
        exec("DELETE FROM NoteRecommendation");
        NoteAttachmentDAO::setNoteItemsReader([this] { ++noteReads; });
    }

    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is replaced by an empty one before the
        // object goes. Left in place, a later call would raise a counter that no longer exists.
        NoteAttachmentDAO::setNoteItemsReader({});
        stage.reset();
        MainDbFixture::TearDown();
    }

    // Puts a screen named CreateNoteView on the stack, which is what makes an edit count as made
    // in the editor. Tests that skip this call have no stage at all and stand for the other
    // screens.
    void openNoteEditor()
    {
        stage = std::make_unique<Stage>();
        stage->screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    }

    // Counts what has arrived so far, so it is meaningful only after settle().
    qsizetype refreshes() const
    {
        return answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size();
    }

    // An empty change stamp means the same as the creation stamp. The fixed texts and the size 10
    // give an untouched row the shape "PICTURE|Title|orig|file|10", which later tests compare
    // against.
    void addItem(const QString &id, const QString &type, int isSynced = 0,
        const QString &created = kOld, const QString &modified = QString(), int isDeleted = 0)
    {
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, OriginalFileName, FileName, ItemSize, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, 'N1', ?, 'Title', 'orig', 'file', 10, ?, ?, ?, ?)",
            { id, type, created, modified.isEmpty() ? created : modified, isSynced, isDeleted });
    }
    // Takes no creation stamp: clues are listed by their change stamp, so that is the one a test
    // has to choose.
    void addClue(const QString &id, const QString &modified, int isSynced = 0, int isDeleted = 0)
    {
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, "
             "Title, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, 'N1', 'Web', ?, ?, ?, ?)",
            { id, "Clue " + id, modified, isSynced, isDeleted });
    }
    void addTagLink(const QString &itemId, const QString &word, int isSynced)
    {
        // Two items may carry the same word. The tag's id is built from the word, so the second
        // insert is ignored and both links point to one tag, while the link's id also holds the
        // item's id and stays unique.
        exec("INSERT OR IGNORE INTO Tag (UTagID, TagName, FourWID, ContextualTrait, isSynced, "
             "isDeleted) VALUES (?, ?, 3, 3, 0, 0)",
            { "Tag" + word, word });
        exec("INSERT INTO NoteAttachmentTags (UNoteAttachmentTagsID, UNoteAttachmentID, UTagID, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, ?, 0)",
            { "Link" + itemId + word, itemId, "Tag" + word, kOld, isSynced });
    }
    // "tag synced/deleted" of every link of the item, sorted.
    QStringList tagsOf(const QString &itemId)
    {
        QStringList out;
        for (const auto &r :
            query("SELECT t.TagName, l.isSynced, l.isDeleted FROM NoteAttachmentTags l "
                  "JOIN Tag t ON t.UTagID = l.UTagID WHERE l.UNoteAttachmentID = ?",
                { itemId }))
            out << QString("%1 %2/%3")
                       .arg(r["TagName"].toString(), r["isSynced"].toString(),
                           r["isDeleted"].toString());
        // The query asks for no order, so the list is sorted here to make comparisons stable.
        out.sort();
        return out;
    }
    // Row id order is the order of insertion here, which lets tests check the sequence of several
    // inserts.
    QList<QVariantMap> items() { return query("SELECT * FROM NoteAttachment ORDER BY rowid"); }
    QVariantMap item(const QString &id)
    {
        // Without a matching row this returns an empty map, whose fields read as empty text or 0.
        // Tests of removed rows rely on that.
        return query("SELECT * FROM NoteAttachment WHERE UNoteAttachmentID = ?", { id }).value(0);
    }
    // "type|title|original|file|size" of a row.
    static QString shape(const QVariantMap &r)
    {
        // Missing texts become empty parts, as in "QuickNote|Add Quick Text|||0". The size is
        // printed with six significant digits: 2048.5 and 900000 come out as they are, but 1234567
        // would read 1.23457e+06, so keep test sizes short.
        return QStringList { r["AttachmentType"].toString(), r["AttachmentTitle"].toString(),
            r["OriginalFileName"].toString(), r["FileName"].toString(),
            QString::number(r["ItemSize"].toDouble()) }
            .join("|");
    }
};

// --- AttachmentInserts ------------------------------------------------------------------

struct WriteCase
{
    const char *name;
    // A plain function pointer, so the lambdas in the case table cannot capture and get the DAO as
    // an argument.
    void (*run)(NoteAttachmentDAO &);
    const char *stored; // "type|title|original|file|size"
    QStringList tags;
    // GoogleTest finds this function through the argument's type and prints the case's name;
    // without it the struct would be shown as raw bytes.
    friend void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }
};

class AttachmentInserts : public NoteAttachmentDAOTest,
                          public testing::WithParamInterface<WriteCase>
{
};

TEST_P(AttachmentInserts, StoreOneRowOfTheKindThenReadTheNoteAgain)
{
    const WriteCase &c = GetParam();
    NoteAttachmentDAO dao;
    c.run(dao);
    settle();

    const auto rows = items();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap r = rows.first();
    EXPECT_EQ(shape(r), c.stored);
    const QString id = r["UNoteAttachmentID"].toString();
    EXPECT_TRUE(id.startsWith("DEV")) << id.toStdString();
    // The three letters of the device address are followed by 36 more characters.
    EXPECT_EQ(id.size(), 3 + 36);
    EXPECT_EQ(r["UNoteID"].toString(), "N1");
    EXPECT_EQ(r["CreatedDateTime"].toString(), kNowText);
    EXPECT_EQ(r["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(r["isSynced"].toInt(), 0);
    EXPECT_EQ(r["isDeleted"].toInt(), 0);
    EXPECT_EQ(r["ServerFileID"].toInt(), 0);
    EXPECT_EQ(tagsOf(id), c.tags);
    // The new row is announced by reading the note again, once. A refresh event on top of it would
    // make the screen load twice.
    EXPECT_EQ(noteReads, 1);
    EXPECT_EQ(refreshes(), 0);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AttachmentInserts,
    testing::Values(
        WriteCase { "QuickText", [](NoteAttachmentDAO &d) { d.insertQuickNote("N1", "QuickNote"); },
            "QuickNote|Add Quick Text|||0", {} },
        WriteCase { "Picture",
            [](NoteAttachmentDAO &d) {
                d.insertNoteAttachment("N1", "PICTURE", record("Beach.jpg", "P_1.jpg", 2048.5));
            },
            "PICTURE|Beach.jpg|Beach.jpg|P_1.jpg|2048.5", {} },
        WriteCase { "Video",
            [](NoteAttachmentDAO &d) {
                d.insertNoteAttachment("N1", "VIDEO", record("Clip.mp4", "V_1.mp4", 900000));
            },
            "VIDEO|Clip.mp4|Clip.mp4|V_1.mp4|900000", {} },
        WriteCase { "Voice",
            [](NoteAttachmentDAO &d) {
                d.insertNoteAttachment("N1", "VOICE", record("Memo", "A_1.m4a", 512));
            },
            "VOICE|Memo|Memo|A_1.m4a|512", {} },
        WriteCase { "File",
            [](NoteAttachmentDAO &d) {
                d.insertNoteAttachment("N1", "FILE", record("Plan.pdf", "F_1.pdf", 77));
            },
            "FILE|Plan.pdf|Plan.pdf|F_1.pdf|77", {} },
        // Tags given with a file are not its business: only a link's are linked.
        WriteCase { "FileIgnoresTags",
            [](NoteAttachmentDAO &d) {
                d.insertNoteAttachment(
                    "N1", "FILE", record("Plan.pdf", "F_1.pdf", 77, tags({ "plan" })));
            },
            "FILE|Plan.pdf|Plan.pdf|F_1.pdf|77", {} },
        // A link's name is no file name: it is stored as typed.
        WriteCase { "WebLinkWithTwoTags",
            [](NoteAttachmentDAO &d) {
                // A link uses the columns in its own way: the address goes to both the title and
                // the original name, the typed name to the file name. Tags are expected in lower
                // case, so "News" is found as "news 0/0", new and not yet synced.
                d.insertNoteAttachment("N1", "Weblink",
                    record("https://example.org/a", "News / today", 0, tags({ "News", "world" })));
            },
            "Weblink|https://example.org/a|https://example.org/a|News / today|0",
            { "news 0/0", "world 0/0" } }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NoteAttachmentDAOTest, CluesTakeTheFieldsOfTheResultSelectedWhenEachWasAttached)
{
    AppModel &model = AppModel::getInstance();
    NoteAttachmentDAO dao;
    // The callers move the field on at once, before any insert has run.
    // Each completion comes in issue order, once its own row is stored.
    QStringList completed;
    for (const char *tag : { "one", "two", "three" }) {
        model.oRecommendationData = clue(tag);
        // The tag is captured by value because the loop has moved on by the time the callback
        // runs. The list is captured by reference and outlives the callbacks, since settle() is
        // called before the test ends.
        dao.insertNoteRecommendation("N1", [&, tag] {
            if (scalar("SELECT COUNT(*) FROM NoteRecommendation WHERE Title = ?",
                    { QString("Title ") + tag })
                    .toInt()
                == 1)
                completed << tag;
        });
    }
    // Set after the last request and before any has finished. If an insert read the model late,
    // this text would turn up in a row.
    model.oRecommendationData = clue("later");
    settle();
    EXPECT_EQ(completed, QStringList({ "one", "two", "three" }));

    const auto rows = query("SELECT * FROM NoteRecommendation ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3);
    QSet<QString> ids;
    const QStringList order { "one", "two", "three" };
    for (int i = 0; i < 3; ++i) {
        const QVariantMap r = rows[i];
        ids.insert(r["URecommendationID"].toString());
        EXPECT_TRUE(r["URecommendationID"].toString().startsWith("DEV"));
        const QVariantMap given = clue(order[i]);
        // Each field given must come back from the column of the same name. The comparison is by
        // text, so "480" matches either way, and the check on Height below settles that it is held
        // as a number.
        for (auto it = given.begin(); it != given.end(); ++it)
            EXPECT_EQ(r[it.key()].toString(), it.value().toString()) << it.key().toStdString();
        EXPECT_EQ(r["Height"].metaType(), QMetaType::fromType<qlonglong>());
        EXPECT_EQ(r["UNoteID"].toString(), "N1");
        EXPECT_EQ(r["LastModifiedDateTime"].toString(), kNowText);
        EXPECT_EQ(r["LocalThumbnail"].toString(), "");
        EXPECT_EQ(r["isSynced"].toInt(), 0);
        EXPECT_EQ(r["isDeleted"].toInt(), 0);
    }
    EXPECT_EQ(ids.size(), 3);
    // An attached clue causes no new read of the note and no event. The completion callback is the
    // one signal the caller gets.
    EXPECT_EQ(noteReads, 0);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

// The note editor keeps one object for its media inserts and clues: each
// request's answer uses its own values.
TEST_F(NoteAttachmentDAOTest, OneKeptObjectServesARunOfInserts)
{
    // All five requests are issued before any result is awaited. Values kept in the object instead
    // of with each request would be overwritten by the next one and show up as mixed rows or
    // repeated ids.
    NoteAttachmentDAO dao;
    dao.insertNoteAttachment("N1", "PICTURE", record("a.jpg", "P_a.jpg", 1));
    dao.insertQuickNote("N1", "QuickNote");
    AppModel::getInstance().oRecommendationData = clue("x");
    dao.insertNoteRecommendation("N1");
    dao.insertNoteAttachment("N2", "VOICE", record("memo", "A_b.m4a", 2));
    dao.insertNoteAttachment("N1", "VIDEO", record("v", "V_c.mp4", 3));
    settle();

    QStringList stored;
    QSet<QString> ids;
    for (const auto &r : items()) {
        stored << r["UNoteID"].toString() + ":" + shape(r);
        ids.insert(r["UNoteAttachmentID"].toString());
    }
    EXPECT_EQ(stored,
        QStringList({ "N1:PICTURE|a.jpg|a.jpg|P_a.jpg|1", "N1:QuickNote|Add Quick Text|||0",
            "N2:VOICE|memo|memo|A_b.m4a|2", "N1:VIDEO|v|v|V_c.mp4|3" }));
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteRecommendation").toInt(), 1);
    // The count includes the voice memo stored for N2, although N1 is the open note.
    EXPECT_EQ(noteReads, 4) << "once per attachment, none for the clue";
    EXPECT_TRUE(toasts().isEmpty());
}

// --- Safe file names ------------------------------------------------------------

struct NameCase
{
    const char *name;
    QString given;
    QString stored; // empty: refused
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class AttachmentFileNames : public NoteAttachmentDAOTest,
                            public testing::WithParamInterface<NameCase>
{
};

TEST_P(AttachmentFileNames, AreStoredAsTheirBaseNameOrRefused)
{
    const NameCase &c = GetParam();
    NoteAttachmentDAO().insertNoteAttachment("N1", "PICTURE", record("shown", c.given, 1));
    settle();

    // A refused name leaves no row, shows one toast and reads nothing again, so it ends like a
    // failed insert and is not stored under a substitute name.
    if (c.stored.isEmpty()) {
        EXPECT_TRUE(items().isEmpty());
        EXPECT_EQ(toasts(), QStringList({ kToast + NoteAttachmentDAO::REFUSED_FILE_NAME }));
        EXPECT_EQ(noteReads, 0);
    } else {
        ASSERT_EQ(items().size(), 1);
        EXPECT_EQ(items().first()["FileName"].toString(), c.stored);
        EXPECT_EQ(items().first()["OriginalFileName"].toString(), "shown");
        EXPECT_TRUE(toasts().isEmpty());
    }
}

// The part after the last slash or backslash is kept, so "../../databases/main.db" becomes
// "main.db". What is left is refused if it is empty, as for "media/", or just dots, as for
// "media/..", while "my..pic.jpg" passes. A control character refuses the whole name and is not
// cut out.
INSTANTIATE_TEST_SUITE_P(Names, AttachmentFileNames,
    testing::Values(NameCase { "Plain", "P_1.jpg", "P_1.jpg" },
        NameCase { "DotsInside", "my..pic.jpg", "my..pic.jpg" },
        NameCase { "AbsolutePath", "/sdcard/DCIM/P_2.jpg", "P_2.jpg" },
        NameCase { "ClimbsUp", "../../databases/main.db", "main.db" },
        NameCase { "BackslashClimb", "..\\..\\x.png", "x.png" }, NameCase { "Empty", "", "" },
        NameCase { "Null", QString(), "" }, NameCase { "DotDot", "..", "" },
        NameCase { "Dot", ".", "" }, NameCase { "FolderOnly", "media/", "" },
        NameCase { "EndsInDotDot", "media/..", "" },
        NameCase { "ControlCharacter", "a\nb.jpg", "" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Updates --------------------------------------------------------------------

TEST_F(NoteAttachmentDAOTest, EditingALinkChangesAddressAndNameAndReplacesItsTags)
{
    addItem("L", "Weblink", 1);
    addTagLink("L", "synced", 1);
    addTagLink("L", "fresh", 0);
    // The empty tag list means that no tag remains. The link already synced is kept as deleted and
    // marked unsynced, "0/1", whereas the one that was never synced is removed outright.
    NoteAttachmentDAO().updateWeblink("L", "New name", "https://new.example", {});
    settle();

    const QVariantMap r = item("L");
    // The title stays as it was: an edit writes the address to the original name only, although an
    // insert puts it in the title as well.
    EXPECT_EQ(shape(r), "Weblink|Title|https://new.example|New name|10");
    EXPECT_EQ(r["isSynced"].toInt(), 0);
    EXPECT_EQ(r["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(r["CreatedDateTime"].toString(), kOld);
    EXPECT_EQ(tagsOf("L"), QStringList({ "synced 0/1" }));
}

TEST_F(NoteAttachmentDAOTest, EditingATitleChangesOnlyTheRowOfThatIdAndType)
{
    addItem("P", "PICTURE", 1);
    // Just the first of the three calls names both the right id and the right type. The other two
    // must change nothing and show no toast, since finding no row is not an error.
    NoteAttachmentDAO dao;
    dao.updateNoteAttachment("P", "PICTURE", "A comment", tags({ "sea" }));
    dao.updateNoteAttachment("P", "VIDEO", "Wrong type");
    dao.updateWeblink("P", "Not a link", "https://x");
    settle();

    const QVariantMap r = item("P");
    EXPECT_EQ(shape(r), "PICTURE|A comment|orig|file|10");
    EXPECT_EQ(r["isSynced"].toInt(), 0);
    EXPECT_EQ(r["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_TRUE(toasts().isEmpty());
}

// Tags may be replaced only once the row itself was found and changed. Otherwise "sea" would be
// lost through an edit that was meant for another kind of item.
TEST_F(NoteAttachmentDAOTest, AnEditThatFindsNoRowLeavesEveryTagAsItWas)
{
    addItem("P", "PICTURE");
    addTagLink("P", "sea", 0);
    NoteAttachmentDAO dao;
    dao.updateWeblink("P", "Not a link", "https://x", tags({ "link" }));
    dao.updateNoteAttachment("P", "VIDEO", "Wrong type", tags({ "video" }));
    dao.updateNoteAttachment("gone", "PICTURE", "No row", tags({ "nothing" }));
    settle();

    EXPECT_EQ(tagsOf("P"), QStringList({ "sea 0/0" }));
    EXPECT_EQ(tagsOf("gone"), QStringList());
    // The words must not be left behind as unused tags either, so no tag row may be created before
    // the edit is known to have found its row.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM Tag WHERE TagName IN ('link', 'video', 'nothing')").toInt(),
        0);
    EXPECT_EQ(refreshes(), 3) << "the screen still reloads";
    EXPECT_TRUE(toasts().isEmpty());
}

struct AfterEditCase
{
    const char *name;
    // Decides whether the note editor is opened before the edit runs.
    bool inEditor;
    void (*run)(NoteAttachmentDAO &);
    // Expected number of new reads of the note; the field below is the expected number of refresh
    // events. No case expects both.
    int reads;
    int refreshes;
    friend void PrintTo(const AfterEditCase &c, std::ostream *os) { *os << c.name; }
};

class AttachmentAfterEdit : public NoteAttachmentDAOTest,
                            public testing::WithParamInterface<AfterEditCase>
{
};

TEST_P(AttachmentAfterEdit, TheEditorReadsAgainOtherScreensRefreshAQuickTextNeither)
{
    const AfterEditCase &c = GetParam();
    addItem("L", "Weblink");
    addItem("P", "PICTURE");
    addItem("Q", "QuickNote");
    // The screen has to be in place before the edit is issued, as it decides how the edit is
    // followed up.
    if (c.inEditor)
        openNoteEditor();
    NoteAttachmentDAO dao;
    c.run(dao);
    settle();

    EXPECT_EQ(noteReads, c.reads);
    EXPECT_EQ(refreshes(), c.refreshes);
    EXPECT_TRUE(toasts().isEmpty());
}

// A link or a comment gives one read in the editor and one refresh elsewhere. A quick text gives
// neither in both places.
INSTANTIATE_TEST_SUITE_P(Edits, AttachmentAfterEdit,
    testing::Values(
        AfterEditCase { "LinkInEditor", true,
            [](NoteAttachmentDAO &d) { d.updateWeblink("L", "n", "a", tags({ "t" })); }, 1, 0 },
        AfterEditCase { "LinkElsewhere", false,
            [](NoteAttachmentDAO &d) { d.updateWeblink("L", "n", "a"); }, 0, 1 },
        AfterEditCase { "CommentInEditor", true,
            [](NoteAttachmentDAO &d) { d.updateNoteAttachment("P", "PICTURE", "c"); }, 1, 0 },
        AfterEditCase { "CommentElsewhere", false,
            [](NoteAttachmentDAO &d) { d.updateNoteAttachment("P", "PICTURE", "c"); }, 0, 1 },
        AfterEditCase { "QuickTextInEditor", true,
            [](NoteAttachmentDAO &d) { d.updateNoteAttachment("Q", "QuickNote", "q"); }, 0, 0 },
        AfterEditCase { "QuickTextElsewhere", false,
            [](NoteAttachmentDAO &d) { d.updateNoteAttachment("Q", "QuickNote", "q"); }, 0, 0 },
        // No row of that id and type: nothing changes, the rest still follows.
        AfterEditCase { "NoSuchRow", false,
            [](NoteAttachmentDAO &d) { d.updateNoteAttachment("gone", "PICTURE", "c"); }, 0, 1 }),
    [](const auto &row) { return std::string(row.param.name); });

// The link "old" was never synced, so it is removed and leaves no trace; "Milk" takes its place in
// lower case.
TEST_F(NoteAttachmentDAOTest, AQuickTextsTagsAreReplaced)
{
    addItem("Q", "QuickNote", 1);
    addTagLink("Q", "old", 0);
    NoteAttachmentDAO().updateNoteAttachment("Q", "QuickNote", "Buy milk", tags({ "Milk" }));
    settle();

    EXPECT_EQ(item("Q")["AttachmentTitle"].toString(), "Buy milk");
    EXPECT_EQ(tagsOf("Q"), QStringList({ "milk 0/0" }));
}

// --- AttachmentDeletes --------------------------------------------------------------------

struct DeleteCase
{
    const char *name;
    // Used twice, for the row that is inserted and as the flag passed to the delete, so the two
    // agree in these tests.
    int isSynced;
    const char *left; // "synced/deleted" of the row; empty: removed
    friend void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }
};

class AttachmentDeletes : public NoteAttachmentDAOTest,
                          public testing::WithParamInterface<DeleteCase>
{
public:
    QString stateOf(const QString &sql, const QString &id)
    {
        const auto rows = query(sql, { id });
        // No row gives an empty text, which is also how the case table writes "removed", so one
        // comparison covers both outcomes.
        return rows.isEmpty()
            ? QString()
            : rows.first()["isSynced"].toString() + "/" + rows.first()["isDeleted"].toString();
    }
};

// The attachment follows the caller's flag, but each tag link follows its own. In both cases the
// synced link ends as "0/1" and the fresh one is gone, while the other item keeps its link to the
// same tag.
TEST_P(AttachmentDeletes, AnAttachmentGoesByTheCallersFlagWithItsTagLinks)
{
    const DeleteCase &c = GetParam();
    addItem("P", "PICTURE", c.isSynced);
    addTagLink("P", "synced", 1);
    addTagLink("P", "fresh", 0);
    addItem("other", "PICTURE");
    addTagLink("other", "fresh", 0);
    NoteAttachmentDAO().deleteNoteAttachment("P", c.isSynced);
    settle();

    EXPECT_EQ(stateOf("SELECT * FROM NoteAttachment WHERE UNoteAttachmentID = ?", "P"), c.left);
    EXPECT_EQ(item("P").value("LastModifiedDateTime").toString(),
        QString(c.left).isEmpty() ? QString() : kOld)
        << "a soft delete leaves the stamp";
    EXPECT_EQ(tagsOf("P"), QStringList({ "synced 0/1" }));
    EXPECT_EQ(tagsOf("other"), QStringList({ "fresh 0/0" }));
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

// The second clue guards against a delete that reaches further than the given id.
TEST_P(AttachmentDeletes, AClueGoesByTheCallersFlag)
{
    const DeleteCase &c = GetParam();
    addClue("C", kOld, c.isSynced);
    addClue("other", kOld);
    NoteAttachmentDAO().deleteRecommendation("C", c.isSynced);
    settle();

    EXPECT_EQ(stateOf("SELECT * FROM NoteRecommendation WHERE URecommendationID = ?", "C"), c.left);
    EXPECT_EQ(
        stateOf("SELECT * FROM NoteRecommendation WHERE URecommendationID = ?", "other"), "0/0");
    EXPECT_EQ(refreshes(), 1);
}

// A synced row is kept, marked deleted and unsynced. An unsynced one is removed, so nothing of it
// remains to compare.
INSTANTIATE_TEST_SUITE_P(Flags, AttachmentDeletes,
    testing::Values(DeleteCase { "Synced", 1, "0/1" }, DeleteCase { "Unsynced", 0, "" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Month listings ---------------------------------------------------------------

class AttachmentListing : public NoteAttachmentDAOTest
{
public:
    // The caller passes the request as a function, so attachments and clues share these checks.
    // The rest of the work is run after the first answer and the answers are counted again, so a
    // second one for the same mode fails the test.
    QVariantList monthList(const QString &mode, const std::function<void()> &ask)
    {
        ask();
        const auto a = waitFor(mode);
        EXPECT_TRUE(a.has_value()) << mode.toStdString();
        if (!a)
            return {};
        EXPECT_EQ(a->type, "Tovra_Event");
        EXPECT_EQ(a->data.Action, "");
        EXPECT_TRUE(drain());
        EXPECT_EQ(answersFor(mode).size(), 1);
        return a->data.resultArr;
    }
};

TEST_F(AttachmentListing, NoPictureAnswersAnEmptyMonthList)
{
    // Neither row may count: one is of another type, the other is a deleted picture. The answer
    // must still come, with an empty list.
    addItem("v", "VIDEO");
    addItem("gone", "PICTURE", 1, kOld, QString(), 1);
    EXPECT_TRUE(
        monthList("GET_ALL_PICTURE", [] { NoteAttachmentDAO().getMonths("PICTURE"); }).isEmpty());
}

TEST_F(AttachmentListing, AttachmentsGroupByTheirUtcCreationMonth)
{
    // 00:30 on 1 June in Berlin, still May in UTC; changed later in June.
    addItem("may", "VOICE", 0, "2025-05-31 22:30:00.000", "2025-06-20 08:00:00.000");
    addItem("jun", "VOICE", 1, "2025-06-01 00:00:00.000");
    addItem("apr", "VOICE", 0, "2025-04-30 23:59:59.999");

    const QVariantList months
        = monthList("GET_ALL_VOICE", [] { NoteAttachmentDAO().getMonths("VOICE"); });
    ASSERT_EQ(months.size(), 3);
    EXPECT_EQ(key(months[0]), "2025-06");
    EXPECT_EQ(key(months[1]), "2025-05");
    EXPECT_EQ(key(months[2]), "2025-04");
    const QVariantList may = data(months[1]);
    ASSERT_EQ(column(may, "UNoteAttachmentID"), QStringList({ "may" }));
    const QVariantMap row = may[0].toMap();
    // Count is for the month, where this row stands alone. PicAudioVideoCount covers the three
    // voice rows of all months.
    EXPECT_EQ(row["Count"].toInt(), 1);
    EXPECT_EQ(row["PicAudioVideoCount"].toInt(), 3);
    // The stored 22:30 and 08:00 UTC are shown two hours later in Berlin summer time. The row thus
    // reads 1 June while it is listed under May, and its change in June does not move it.
    EXPECT_EQ(row["CreatedDateTime"].toDateTime(), berlin(2025, 6, 1, 0, 30));
    EXPECT_EQ(row["LastModifiedDateTime"].toDateTime(), berlin(2025, 6, 20, 10, 0));
    EXPECT_EQ(row["AttachmentTitle"].toString(), "Title");
    EXPECT_EQ(row["isSynced"].toInt(), 0);
}

TEST_F(AttachmentListing, CluesGroupByTheirUtcChangeMonth)
{
    // 23:30 UTC on 31 March is 1 April in Berlin.
    addClue("mar", "2025-03-31 23:30:00.000");
    addClue("apr", "2025-04-01 00:00:00.000");
    addClue("gone", "2025-04-02 00:00:00.000", 1, 1);

    const QVariantList months = monthList(
        "GET_ALL_RECOMMENDATION", [] { NoteAttachmentDAO().getRecommendationMonths(); });
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(key(months[0]), "2025-04");
    EXPECT_EQ(key(months[1]), "2025-03");
    const QVariantList march = data(months[1]);
    ASSERT_EQ(column(march, "URecommendationID"), QStringList({ "mar" }));
    const QVariantMap row = march[0].toMap();
    EXPECT_EQ(row["AttachmentType"].toString(), "RECOMMENDATION");
    // The creation time shown for a clue is its change stamp turned into local time: 23:30 UTC on
    // 31 March plus two hours is 01:30 on 1 April. The change stamp itself is left as the stored
    // UTC text.
    EXPECT_EQ(row["CreatedDateTime"].toDateTime(), berlin(2025, 4, 1, 1, 30));
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), "2025-03-31 23:30:00.000") << "as stored";
    EXPECT_EQ(row["Count"].toInt(), 1);
    EXPECT_EQ(row["RecommendationCount"].toInt(), 2);
    EXPECT_EQ(row["Title"].toString(), "Clue mar");
}

struct PageCase
{
    const char *name;
    // Picks the table and calls for the whole test; the helpers below branch on it being empty.
    const char *type; // empty: clues
    const char *deviceRes;
    // Must stay below kRows, or no rows would be left for the second page.
    int pageSize;
    friend void PrintTo(const PageCase &c, std::ostream *os) { *os << c.name; }
};

class AttachmentPaging : public AttachmentListing, public testing::WithParamInterface<PageCase>
{
public:
    // More than either page size, so a second page always has rows: 17 less 10 leaves 7, and 17
    // less 15 leaves 2.
    static constexpr int kRows = 17;
    QObject owner;
    int loadMore = 0;

    bool clues() const { return QString(GetParam().type).isEmpty(); }
    QString idColumn() const { return clues() ? "URecommendationID" : "UNoteAttachmentID"; }
    QString total() const { return clues() ? "RecommendationCount" : "PicAudioVideoCount"; }

    void SetUp() override
    {
        AttachmentListing::SetUp();
        // Comes after the base set-up, which sets the density to HIGH and would overwrite the
        // value of the case.
        AppModel::getInstance().deviceRes = GetParam().deviceRes;
        const QString type = GetParam().type;
        // Created in June in one order, changed in the other: pages follow
        // the change. Two rows share a change stamp.
        for (int i = 1; i <= kRows; ++i) {
            const QString id = QString("r%1").arg(i, 2, 10, QChar('0'));
            // The day stops at 16, so r16 and r17 are both changed on 16 June. Creation days run
            // backwards, r01 on the 17th and r17 on the 1st, so ordering by creation would turn
            // the list round.
            const QString changed
                = QString("2025-06-%1 10:00:00.000").arg(qMin(i, kRows - 1), 2, 10, QChar('0'));
            if (clues())
                addClue(id, changed);
            else
                addItem(id, type, 0,
                    QString("2025-06-%1 09:00:00.000").arg(kRows + 1 - i, 2, 10, QChar('0')),
                    changed);
        }
        // The July row adds a second month and raises the overall total to 18, while June's own
        // count stays 17. The row of another type must appear in neither number.
        if (clues()) {
            addClue("july", "2025-07-01 10:00:00.000");
        } else {
            addItem("july", type, 0, "2025-07-01 10:00:00.000");
            addItem("otherType", type == "FILE" ? "VOICE" : "FILE", 0, "2025-06-05 10:00:00.000");
        }
        AppModel::getInstance().addEventListener(
            AppModelEvent::LOAD_MORE, &owner, [this](const AppModelEvent &) { ++loadMore; });
    }
    QVariantList page(int offset)
    {
        AppModel &model = AppModel::getInstance();
        // The old rows are cleared and the flag is raised before the request; the wait below can
        // then end only through this read.
        model.Moredata.clear();
        model.loadingData = true;
        if (clues())
            NoteAttachmentDAO().getAllRecommendation("2025-06", offset);
        else
            NoteAttachmentDAO().getAllAttachmentByType(GetParam().type, "2025-06", offset);
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
        return model.Moredata;
    }
};

TEST_P(AttachmentPaging, FirstPagesComeWithTheMonthsFurtherPagesUntilCount)
{
    const int size = GetParam().pageSize;
    const QString mode
        = clues() ? QString("GET_ALL_RECOMMENDATION") : QString("GET_ALL_%1").arg(GetParam().type);
    const QVariantList months = monthList(mode, [this] {
        if (clues())
            NoteAttachmentDAO().getRecommendationMonths();
        else
            NoteAttachmentDAO().getMonths(GetParam().type);
    });
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(key(months[0]), "2025-07");
    const QVariantList june = data(months[1]);
    ASSERT_EQ(june.size(), size);
    EXPECT_EQ(june[0].toMap()["Count"].toInt(), kRows);
    // One more than June holds, because the July row counts towards the total.
    EXPECT_EQ(june[0].toMap()[total()].toInt(), kRows + 1);

    // The offset is the number of rows already shown, so the second read continues right after the
    // first page.
    const QVariantList more = page(size);
    EXPECT_EQ(more.size(), kRows - size);
    EXPECT_EQ(loadMore, 1);
    ASSERT_FALSE(more.isEmpty());
    // Later pages must convert the stamp to a date as the first page does, since rows of both end
    // up in one list.
    EXPECT_EQ(more[0].toMap()["CreatedDateTime"].metaType(), QMetaType::fromType<QDateTime>());

    // Newest change first; the two rows of one stamp each come once.
    QStringList all = column(june, idColumn()) + column(more, idColumn());
    // The expected order starts with r17 and then r16, which share a stamp. The order must
    // therefore settle such ties itself; left open, a row could come twice or be missed between
    // two page reads.
    QStringList expected;
    for (int i = kRows; i >= 1; --i)
        expected << QString("r%1").arg(i, 2, 10, QChar('0'));
    EXPECT_EQ(all, expected);

    // The offset equals the row count, so nothing is left. The helper still waits for the flag, so
    // an empty page has to take it down as well.
    EXPECT_TRUE(page(kRows).isEmpty());
    EXPECT_EQ(loadMore, 1) << "an empty page raises nothing";
    EXPECT_FALSE(AppModel::getInstance().loadingData);
}

INSTANTIATE_TEST_SUITE_P(TypesAndDensities, AttachmentPaging,
    testing::Values(PageCase { "PictureHigh", "PICTURE", "HIGH", 10 },
        PageCase { "VoiceVeryVeryHigh", "VOICE", "VERY_VERY_HIGH", 15 },
        PageCase { "VideoHigh", "VIDEO", "HIGH", 10 },
        PageCase { "FileVeryVeryHigh", "FILE", "VERY_VERY_HIGH", 15 },
        PageCase { "CluesHigh", "", "HIGH", 10 },
        PageCase { "CluesVeryVeryHigh", "", "VERY_VERY_HIGH", 15 }),
    [](const auto &row) { return std::string(row.param.name); });

// --- AttachmentFailures -------------------------------------------------------------------

struct FailCase
{
    const char *name;
    const char *sabotage; // SQL run before the operation
    // Gets the fixture by reference because a captureless lambda cannot reach its members; most
    // cases ignore it.
    void (*run)(NoteAttachmentDAOTest &);
    const char *toast;
    void (*kept)(NoteAttachmentDAOTest &); // what the failure must leave as it was
    friend void PrintTo(const FailCase &c, std::ostream *os) { *os << c.name; }
};

class AttachmentFailures : public NoteAttachmentDAOTest,
                           public testing::WithParamInterface<FailCase>
{
};

// One toast per operation, with the database's text; nothing follows it.
TEST_P(AttachmentFailures, ShowOneToastAndDoNothingMore)
{
    const FailCase &c = GetParam();
    addItem("L", "Weblink", 1);
    addTagLink("L", "kept", 1);
    addItem("P", "PICTURE", 0);
    addTagLink("P", "sea", 0);
    addClue("C", kOld, 1);
    // Runs after the rows are in place, since the triggers would refuse the fixture's own inserts
    // too.
    exec(c.sabotage);
    // Raised for the case that loads a further page, which must take it down again although it
    // fails.
    AppModel::getInstance().loadingData = true;
    c.run(*this);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    // The toast is waited for first, then the remaining work is run, so that a second toast, an
    // answer or a new read after the error would be seen.
    settle();

    EXPECT_EQ(toasts(), QStringList({ kToast + c.toast }));
    EXPECT_EQ(noteReads, 0);
    // The message is built only when the check fails, so first() is not called on an empty list.
    EXPECT_TRUE(answers.isEmpty()) << answers.first().data.Mode.toStdString();
    // The tag tables still work in these cases, so unchanged links show that tag work waits for
    // the main statement to succeed. The helper reads just the link and tag tables and can
    // therefore run even where NoteAttachment has been renamed.
    EXPECT_EQ(tagsOf("L"), QStringList({ "kept 1/0" }));
    EXPECT_EQ(tagsOf("P"), QStringList({ "sea 0/0" }));
    c.kept(*this);
}

// SQLite undoes the statement and reports the given text, which is why the expected toasts end in
// "refused". The trigger fires for each affected row, so the statement must match a row to fail.
constexpr auto kRefuseInsert = "CREATE TRIGGER f BEFORE INSERT ON NoteAttachment "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
// Also serves the delete of a synced item, because that only marks the row and so runs as an
// update.
constexpr auto kRefuseUpdate = "CREATE TRIGGER f BEFORE UPDATE ON NoteAttachment "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
constexpr auto kRefuseDelete = "CREATE TRIGGER f BEFORE DELETE ON NoteAttachment "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END";

// Compares the full shape of both rows, so an edit that was half applied would show. L must also
// still be synced, since a successful edit or delete would have reset that flag.
void keepsTheItems(NoteAttachmentDAOTest &t)
{
    EXPECT_EQ(t.items().size(), 2);
    EXPECT_EQ(NoteAttachmentDAOTest::shape(t.item("L")), "Weblink|Title|orig|file|10");
    EXPECT_EQ(NoteAttachmentDAOTest::shape(t.item("P")), "PICTURE|Title|orig|file|10");
    EXPECT_EQ(t.item("L")["isSynced"].toInt(), 1);
}

void keepsTheClue(NoteAttachmentDAOTest &t)
{
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM NoteRecommendation").toInt(), 1);
    EXPECT_EQ(t.scalar("SELECT isDeleted FROM NoteRecommendation").toInt(), 0);
}

// Each case pairs an operation with the statement it depends on. Deleting the synced clue, for
// example, is stopped by an update trigger because the row would only be marked. Renaming a table
// away makes the list reads fail, and the toast then carries SQLite's own text.
INSTANTIATE_TEST_SUITE_P(Operations, AttachmentFailures,
    testing::Values(
        FailCase { "InsertQuickText", kRefuseInsert,
            [](NoteAttachmentDAOTest &) { NoteAttachmentDAO().insertQuickNote("N1", "QuickNote"); },
            "refused", keepsTheItems },
        FailCase { "InsertLink", kRefuseInsert,
            [](NoteAttachmentDAOTest &) {
                NoteAttachmentDAO().insertNoteAttachment(
                    "N1", "Weblink", record("https://a", "a", 0, tags({ "never" })));
            },
            "refused",
            [](NoteAttachmentDAOTest &t) {
                keepsTheItems(t);
                // The link insert fails first, so its word must not have been stored as a tag.
                EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM Tag WHERE TagName = 'never'").toInt(), 0);
            } },
        FailCase { "UpdateLink", kRefuseUpdate,
            [](NoteAttachmentDAOTest &) {
                NoteAttachmentDAO().updateWeblink("L", "n", "https://b", tags({ "never" }));
            },
            "refused", keepsTheItems },
        FailCase { "UpdateComment", kRefuseUpdate,
            [](NoteAttachmentDAOTest &) {
                NoteAttachmentDAO().updateNoteAttachment("P", "PICTURE", "c");
            },
            "refused", keepsTheItems },
        // The links of an attachment that is still there stay with it.
        FailCase { "DeleteUnsynced", kRefuseDelete,
            [](NoteAttachmentDAOTest &) { NoteAttachmentDAO().deleteNoteAttachment("P", 0); },
            "refused", keepsTheItems },
        FailCase { "DeleteSynced", kRefuseUpdate,
            [](NoteAttachmentDAOTest &) { NoteAttachmentDAO().deleteNoteAttachment("L", 1); },
            "refused", keepsTheItems },
        FailCase { "InsertClue",
            "CREATE TRIGGER f BEFORE INSERT ON NoteRecommendation "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END",
            [](NoteAttachmentDAOTest &t) {
                AppModel::getInstance().oRecommendationData = clue("x");
                // The callback keeps a reference to the fixture, which is still alive because the
                // test settles before it ends. It reports success only, so the counter must stay
                // at 0 here.
                NoteAttachmentDAO().insertNoteRecommendation("N1", [&t] { ++t.completions; });
            },
            "refused",
            [](NoteAttachmentDAOTest &t) {
                keepsTheClue(t);
                EXPECT_EQ(t.completions, 0) << "a failed insert is no attached clue";
            } },
        FailCase { "DeleteClue",
            "CREATE TRIGGER f BEFORE UPDATE ON NoteRecommendation "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END",
            [](NoteAttachmentDAOTest &) { NoteAttachmentDAO().deleteRecommendation("C", 1); },
            "refused", keepsTheClue },
        FailCase { "MonthList", "ALTER TABLE NoteAttachment RENAME TO Moved",
            [](NoteAttachmentDAOTest &) { NoteAttachmentDAO().getMonths("PICTURE"); },
            "no such table: NoteAttachment", [](NoteAttachmentDAOTest &) {} },
        FailCase { "ClueMonthList", "ALTER TABLE NoteRecommendation RENAME TO Moved",
            [](NoteAttachmentDAOTest &) { NoteAttachmentDAO().getRecommendationMonths(); },
            "no such table: NoteRecommendation", [](NoteAttachmentDAOTest &) {} },
        FailCase { "LoadMorePage", "ALTER TABLE NoteRecommendation RENAME TO Moved",
            [](NoteAttachmentDAOTest &) {
                // The offset is any later page; the read fails before it matters.
                NoteAttachmentDAO().getAllRecommendation("2025-06", 10);
            },
            "no such table: NoteRecommendation",
            [](NoteAttachmentDAOTest &) {
                EXPECT_FALSE(AppModel::getInstance().loadingData) << "the screen may ask again";
                EXPECT_TRUE(AppModel::getInstance().Moredata.isEmpty());
            } }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
