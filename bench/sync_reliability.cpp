// Two phones of one user syncing through the loopback Dropbox stand-in:
// seeded random edits through the data-access objects (create, edit and
// delete notes, attachments and to-do lists; pictures and voice clips
// attached as files), the phones syncing alternately; then one run dropped
// at each of its requests in turn, each followed by clean runs on both.
// What every edit should have left is kept aside and compared with both
// phones at the end.
//
//   bench_sync_reliability [--edits N] [--seed S] [--batch K] [--drops N]
//                          [--concurrent]
//
// --concurrent lets both phones edit before either syncs: the merge then
// lets the copy win over the later phone's unsynced edits of rows the copy
// holds, which "titles not the last" counts.
//
// Prints how many notes and files were lost or duplicated, how many deleted
// notes or items came back, and how many rows and files differ between the
// phones; exits 1 when any of them is not 0 (2 when a run could not be
// driven at all).
//
// Both phones live in this one process and take turns (SyncDevice switches
// HOME, the database connections and the token store), so the stand-in's
// request counter, which the dropped runs aim at, counts exactly one
// phone's run, and a thousand edits cost no process starts.

#include "DropboxStandIn.h"
#include "support/SyncCompare.h"
#include "support/SyncDevice.h"
#include "ui/SystemBrowser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

namespace {

const QString kKey = QStringLiteral("reliabilitykey1");
const QString kSecret = QStringLiteral("reliabilitysec1");

struct Expected
{
    struct File
    {
        QString kind;
        QString fileName; // the row's
        QString noteId;
        QByteArray bytes;
        QByteArray thumb;
        bool deleted = false;
    };
    struct Note
    {
        QString title;
        bool deleted = false;
    };
    std::map<QString, Note> notes;
    std::map<QString, File> files; // by attachment id
    std::map<QString, std::pair<QString, bool>> todos; // id: note, deleted
    // Ids in the order made: picks go by position, so a seed gives the same
    // edits whatever ids the phones drew.
    std::vector<QString> noteOrder, fileOrder, todoOrder;
};

struct Counts
{
    int notesLost = 0;
    int notesDuplicated = 0;
    int filesLost = 0;
    int filesDuplicated = 0;
    int deletedBack = 0;
    int rowsDiffering = 0;
    int filesDiffering = 0;
    int titlesWrong = 0;
    int runsFailed = 0; // clean runs that did not complete
    int runsHung = 0; // dropped runs that never ended
    int pendingLeft = 0;
    int total() const
    {
        return notesLost + notesDuplicated + filesLost + filesDuplicated + deletedBack
            + rowsDiffering + filesDiffering + titlesWrong + runsFailed + runsHung + pendingLeft;
    }
};

class Bench
{
public:
    Bench(unsigned seed, const QString &root)
        : m_rng(seed)
        , m_root(root)
        , m_standIn(QDir(root).filePath("dropbox"), kKey, kSecret)
        , m_a(QDir(root).filePath("phoneA"))
        , m_b(QDir(root).filePath("phoneB"))
    {
    }

    bool begin()
    {
        if (!m_standIn.start()) {
            std::fprintf(stderr, "stand-in: %s\n", qPrintable(m_standIn.errorText()));
            return false;
        }
        SystemBrowser::setOpener([this](const QUrl &url) {
            QNetworkReply *page = m_browser.get(QNetworkRequest(url));
            QObject::connect(page, &QNetworkReply::finished, page, [page] {
                SyncPopupDriver::browserDoneFlag() = true;
                page->deleteLater();
            });
            return true;
        });
        for (SyncDevice *d : { &m_a, &m_b }) {
            if (!enter(*d))
                return false;
            const SyncPopupDriver::Outcome linked = d->link();
            if (!linked.completed) {
                std::fprintf(stderr, "linking failed: %s | %s\n",
                    qPrintable(linked.words.join(',')), qPrintable(linked.errors.join(" / ")));
                return false;
            }
        }
        return true;
    }

    // Edits in batches, each batch on one phone and then synced there and
    // on the other.
    // concurrent: both phones edit in a round before either syncs, so the
    // second to sync merges a copy with the first one's edits over its own
    // unsynced ones (the merge lets the copy win those).
    void edit(int edits, int batch, bool concurrent)
    {
        SyncDevice *phones[] = { &m_a, &m_b };
        int done = 0;
        for (int round = 0; concurrent && done < edits; ++round) {
            // Only what both phones hold when the round begins is picked.
            m_held = { m_expected.noteOrder.size(), m_expected.fileOrder.size(),
                m_expected.todoOrder.size() };
            for (SyncDevice *d : phones) {
                enter(*d);
                for (int i = 0; i < batch / 2 && done < edits; ++i, ++done)
                    randomEdit(*d);
            }
            for (SyncDevice *d : { &m_a, &m_b, &m_a }) {
                enter(*d);
                cleanRun(*d);
            }
        }
        m_held.reset();
        for (int round = 0; done < edits; ++round) {
            SyncDevice &d = *phones[round % 2];
            SyncDevice &other = *phones[(round + 1) % 2];
            enter(d);
            for (int i = 0; i < batch && done < edits; ++i, ++done)
                randomEdit(d);
            cleanRun(d);
            enter(other);
            cleanRun(other);
        }
    }

    // A run dropped at its n-th request for every n of a run, each followed
    // by clean runs on both phones. The edits are made on the phone whose
    // copy is the latest, so no merge may take them back. First pass: the
    // editing phone's run (files and database up) is dropped; second pass:
    // the other phone's (database down, merge, files down).
    void drops(int limit)
    {
        SyncDevice *phones[] = { &m_a, &m_b };
        // The phone that uploaded last holds the latest copy.
        int last = m_lastCompleted == &m_a ? 0 : 1;
        for (const bool dropSender : { true, false }) {
            int perRun = 0;
            {
                SyncDevice &x = *phones[last];
                SyncDevice &y = *phones[1 - last];
                enter(x);
                for (int i = 0; i < 3; ++i)
                    randomEdit(x);
                if (!dropSender)
                    cleanRun(x);
                SyncDevice &measured = dropSender ? x : y;
                enter(measured);
                const int before = m_standIn.requestCount();
                cleanRun(measured);
                perRun = qMin(limit, m_standIn.requestCount() - before);
                if (dropSender) {
                    enter(y);
                    cleanRun(y);
                }
                last = 1 - last;
            }
            int stopped = 0;
            for (int n = 1; n <= perRun; ++n) {
                SyncDevice &x = *phones[last];
                SyncDevice &y = *phones[1 - last];
                enter(x);
                for (int i = 0; i < 2; ++i)
                    randomEdit(x);
                if (!dropSender)
                    cleanRun(x);
                SyncDevice &dropped = dropSender ? x : y;
                enter(dropped);
                m_standIn.dropAt(m_standIn.requestCount() + n);
                const SyncPopupDriver::Outcome o = dropped.sync();
                m_standIn.clearFaults();
                ++m_runs;
                stopped += o.completed ? 0 : 1;
                if (!o.ended) {
                    ++m_counts.runsHung;
                    std::fprintf(stderr, "dropped run %d did not end: %s\n", n,
                        qPrintable(o.words.join(',')));
                }
                cleanRun(dropped);
                SyncDevice &next = dropSender ? y : x;
                enter(next);
                cleanRun(next);
                // Whoever ran last holds the latest copy.
                last = (&next == &m_a) ? 0 : 1;
            }
            std::printf("%s runs dropped at each of %d requests: %d stopped\n",
                dropSender ? "sending" : "receiving", perRun, stopped);
        }
    }

    Counts check()
    {
        // Two more rounds so that both have everything.
        for (SyncDevice *d : { &m_a, &m_b, &m_a }) {
            enter(*d);
            cleanRun(*d);
        }
        Counts c = m_counts;
        struct Seen
        {
            QString db, media, thumbs;
        };
        std::vector<Seen> seen;
        for (SyncDevice *d : { &m_a, &m_b }) {
            enter(*d);
            seen.push_back({ DatabaseConnectionManager::mainDatabasePath(), MediaFolder::folder(),
                MediaFolder::thumbnailFolder() });
            c.pendingLeft += PendingSyncFiles::count();
        }
        for (const Seen &s : seen) {
            std::map<QString, int> liveNotes;
            std::map<QString, QString> titles;
            for (const QVariantMap &r : SyncCompare::rowsOf(s.db,
                     QStringLiteral("SELECT UNoteID, NoteTitle FROM Notes WHERE isDeleted = 0"))) {
                ++liveNotes[r.value("UNoteID").toString()];
                titles[r.value("UNoteID").toString()] = r.value("NoteTitle").toString();
            }
            std::map<QString, int> titleCount;
            for (const auto &[id, title] : titles)
                ++titleCount[title];
            for (const auto &[id, note] : m_expected.notes) {
                const bool live = liveNotes.count(id) > 0;
                if (!note.deleted && !live)
                    ++c.notesLost;
                if (note.deleted && live) {
                    ++c.deletedBack;
                    std::fprintf(stderr, "note back: %s\n", qPrintable(id));
                }
                if (!note.deleted && live && titles[id] != note.title) {
                    ++c.titlesWrong;
                    std::fprintf(stderr, "title of %s: %s, last edit %s\n", qPrintable(id),
                        qPrintable(titles[id]), qPrintable(note.title));
                }
                if (!note.deleted && titleCount[note.title] > 1)
                    ++c.notesDuplicated;
            }
            std::map<QString, int> liveFiles;
            std::set<QString> liveAttachments;
            for (const QVariantMap &r : SyncCompare::rowsOf(s.db,
                     QStringLiteral("SELECT UNoteAttachmentID, FileName FROM NoteAttachment "
                                    "WHERE isDeleted = 0"))) {
                ++liveFiles[r.value("FileName").toString()];
                liveAttachments.insert(r.value("UNoteAttachmentID").toString());
            }
            for (const auto &[id, f] : m_expected.files) {
                const bool live = liveAttachments.count(id) > 0;
                if (f.deleted) {
                    if (live)
                        std::fprintf(stderr, "attachment back: %s\n", qPrintable(id));
                    c.deletedBack += live ? 1 : 0;
                    continue;
                }
                if (!live || !fileIsThere(s.media, s.thumbs, f))
                    ++c.filesLost;
                if (liveFiles[f.fileName] > 1)
                    ++c.filesDuplicated;
            }
            std::set<QString> liveTodos;
            for (const QVariantMap &r : SyncCompare::rowsOf(
                     s.db, QStringLiteral("SELECT UTodoID FROM Todo WHERE isDeleted = 0")))
                liveTodos.insert(r.value("UTodoID").toString());
            for (const auto &[id, t] : m_expected.todos) {
                if (t.second && liveTodos.count(id)) {
                    ++c.deletedBack;
                    std::fprintf(stderr, "list back: %s\n", qPrintable(id));
                }
            }
        }
        c.rowsDiffering = SyncCompare::differingRowCount(seen[0].db, seen[1].db);
        const auto fa = SyncCompare::attachmentFiles(seen[0].db, seen[0].media, seen[0].thumbs);
        const auto fb = SyncCompare::attachmentFiles(seen[1].db, seen[1].media, seen[1].thumbs);
        for (const auto &[path, hash] : fa) {
            if (fb.count(path) == 0 || fb.at(path) != hash) {
                ++c.filesDiffering;
                std::fprintf(stderr, "file %s: %s / %s\n", qPrintable(path), hash.constData(),
                    fb.count(path) ? fb.at(path).constData() : "none");
            }
        }
        for (const auto &[path, hash] : fb) {
            if (fa.count(path) == 0) {
                ++c.filesDiffering;
                std::fprintf(stderr, "file %s only on the second\n", qPrintable(path));
            }
        }
        const QStringList differ = SyncCompare::differingRows(seen[0].db, seen[1].db, 8);
        for (const QString &line : differ)
            std::fprintf(stderr, "differs: %s\n", qPrintable(line.left(700)));
        return c;
    }

    int runs() const { return m_runs; }
    // What the edits made: notes, deleted notes, files, to-do lists.
    QString made() const
    {
        int deleted = 0;
        for (const auto &[id, n] : m_expected.notes)
            deleted += n.deleted ? 1 : 0;
        return QStringLiteral("%1 notes (%2 deleted), %3 files, %4 lists")
            .arg(m_expected.notes.size())
            .arg(deleted)
            .arg(m_expected.files.size())
            .arg(m_expected.todos.size());
    }

private:
    bool enter(SyncDevice &d)
    {
        if (d.isRunning())
            return true;
        if (!d.start()) {
            std::fprintf(stderr, "start: %s\n", qPrintable(d.errorText()));
            return false;
        }
        QSettings settings;
        for (const char *k : { "dropbox/apiBase", "dropbox/contentBase", "dropbox/wwwBase" })
            settings.setValue(QLatin1String(k), m_standIn.baseUrl());
        settings.setValue(QStringLiteral("dropbox/appKey"), kKey);
        settings.setValue(QStringLiteral("dropbox/appSecret"), kSecret);
        return true;
    }

    void cleanRun(SyncDevice &d)
    {
        ++m_runs;
        const SyncPopupDriver::Outcome o = d.sync();
        if (m_trace)
            std::fprintf(
                stderr, "run %s: %s\n", &d == &m_a ? "A" : "B", qPrintable(o.words.join(',')));
        if (o.completed)
            m_lastCompleted = &d;
        if (!o.completed) {
            ++m_counts.runsFailed;
            std::fprintf(stderr, "clean run failed: %s | %s\n", qPrintable(o.words.join(',')),
                qPrintable(o.errors.join(" / ").left(400)));
        }
    }

    static bool fileIsThere(const QString &media, const QString &thumbs, const Expected::File &f)
    {
        if (f.kind == QLatin1String("PICTURE"))
            return SyncCompare::fileHash(QDir(thumbs).filePath(f.fileName))
                == QCryptographicHash::hash(f.thumb, QCryptographicHash::Sha256).toHex()
                && SyncCompare::fileHash(QDir(media).filePath(f.fileName.mid(3)))
                == QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256).toHex();
        return SyncCompare::fileHash(QDir(media).filePath(f.fileName))
            == QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256).toHex();
    }

    QByteArray randomBytes(int size)
    {
        QByteArray out(size, '\0');
        for (char &c : out)
            c = char(m_rng() & 0xff);
        return out;
    }

    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }

    template <typename Map, typename Live>
    QString liveKey(const Map &map, const std::vector<QString> &order, Live live)
    {
        std::vector<QString> keys;
        size_t held = order.size();
        if (m_held) {
            const auto &[notes, files, todos] = *m_held;
            held = &order == &m_expected.noteOrder ? notes
                : &order == &m_expected.fileOrder  ? files
                                                   : todos;
        }
        for (size_t i = 0; i < held; ++i)
            if (live(map.at(order[i])))
                keys.push_back(order[i]);
        return keys.empty() ? QString() : keys[size_t(pick(int(keys.size())))];
    }

    QString liveNote()
    {
        return liveKey(m_expected.notes, m_expected.noteOrder,
            [](const Expected::Note &n) { return !n.deleted; });
    }

    void randomEdit(SyncDevice &d)
    {
        const int roll = pick(100);
        const QString note = liveNote();
        if (note.isEmpty() || roll < 20) {
            const QString title = QStringLiteral("n%1").arg(++m_serial);
            const QString id = d.createNote(title);
            if (!id.isEmpty()) {
                m_expected.notes[id] = { title, false };
                m_expected.noteOrder.push_back(id);
            }
        } else if (roll < 40) {
            const QString title = QStringLiteral("n%1 edited %2").arg(++m_serial).arg(roll);
            if (d.editNote(note, title))
                m_expected.notes[note].title = title;
            if (m_trace)
                std::fprintf(stderr, "edit %s on %s: %s\n", qPrintable(note),
                    &d == &m_a ? "A" : "B", qPrintable(title));
        } else if (roll < 48) {
            if (d.deleteNote(note)) {
                m_expected.notes[note].deleted = true;
                for (auto &[id, f] : m_expected.files)
                    f.deleted = f.deleted || f.noteId == note;
                for (auto &[id, t] : m_expected.todos)
                    t.second = t.second || t.first == note;
            }
        } else if (roll < 70) {
            Expected::File f;
            f.kind = roll < 60 ? QStringLiteral("PICTURE") : QStringLiteral("VOICE");
            f.noteId = note;
            f.bytes = randomBytes(1000 + pick(12000));
            const QString base = QStringLiteral("f%1").arg(++m_serial);
            if (f.kind == QLatin1String("PICTURE")) {
                f.thumb = randomBytes(200 + pick(800));
                f.fileName = MediaFolder::cameraPictureRowName(base);
            } else {
                f.fileName = base + QStringLiteral(".m4a");
            }
            const QString id = d.attach(note, f.kind, base, f.bytes, f.thumb);
            if (!id.isEmpty()) {
                m_expected.files[id] = f;
                m_expected.fileOrder.push_back(id);
            }
        } else if (roll < 80) {
            const QString id = liveKey(m_expected.files, m_expected.fileOrder,
                [](const Expected::File &f) { return !f.deleted; });
            if (!id.isEmpty() && d.deleteAttachment(id))
                m_expected.files[id].deleted = true;
        } else if (roll < 92) {
            const QString id = d.createTodo(note, QStringLiteral("list %1").arg(++m_serial),
                { QStringLiteral("one"), QStringLiteral("two") });
            if (!id.isEmpty()) {
                m_expected.todos[id] = { note, false };
                m_expected.todoOrder.push_back(id);
            }
        } else {
            const QString id = liveKey(m_expected.todos, m_expected.todoOrder,
                [](const std::pair<QString, bool> &t) { return !t.second; });
            if (!id.isEmpty() && d.deleteTodo(id))
                m_expected.todos[id].second = true;
        }
    }

    std::mt19937 m_rng;
    QString m_root;
    DropboxStandIn m_standIn;
    QNetworkAccessManager m_browser;
    SyncDevice m_a;
    SyncDevice m_b;
    Expected m_expected;
    Counts m_counts;
    int m_serial = 0;
    int m_runs = 0;
    SyncDevice *m_lastCompleted = nullptr;
    // While set: how many notes, files and lists both phones hold.
    std::optional<std::tuple<size_t, size_t, size_t>> m_held;
    bool m_trace = qEnvironmentVariableIsSet("TOVRA_RELIABILITY_TRACE");
};

int intOption(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    // The settings of the whole run under the temporary root, whichever
    // phone is in.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(root.path()).filePath("config")));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    const QStringList args = QCoreApplication::arguments();
    const int edits = intOption(args, "--edits", 1000);
    const unsigned seed = unsigned(intOption(args, "--seed", 37));
    const int batch = qMax(1, intOption(args, "--batch", 25));
    const int dropLimit = intOption(args, "--drops", 1000);

    QElapsedTimer clock;
    clock.start();
    Bench bench(seed, root.path());
    if (!bench.begin())
        return 2;
    bench.edit(edits, batch, args.contains(QStringLiteral("--concurrent")));
    const qint64 editMs = clock.elapsed();
    bench.drops(dropLimit);
    const Counts c = bench.check();
    std::printf("edits %d (seed %u, batch %d), clean and dropped runs %d, %.1f s (edits %.1f s)\n",
        edits, seed, batch, bench.runs(), double(clock.elapsed()) / 1000.0,
        double(editMs) / 1000.0);
    std::printf("made %s\n", qPrintable(bench.made()));
    std::printf("notes lost            %d\n", c.notesLost);
    std::printf("notes duplicated      %d\n", c.notesDuplicated);
    std::printf("files lost            %d\n", c.filesLost);
    std::printf("files duplicated      %d\n", c.filesDuplicated);
    std::printf("deleted back          %d\n", c.deletedBack);
    std::printf("rows differing        %d\n", c.rowsDiffering);
    std::printf("files differing       %d\n", c.filesDiffering);
    std::printf("titles not the last   %d\n", c.titlesWrong);
    std::printf("clean runs failed     %d\n", c.runsFailed);
    std::printf("dropped runs hung     %d\n", c.runsHung);
    std::printf("files still pending   %d\n", c.pendingLeft);
    std::fflush(stdout);
    return c.total() == 0 ? 0 : 1;
}
