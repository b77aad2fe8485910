// The conversation screen with many messages: UserChatView on a stage of the
// real window (phone-low, 480x800, "LOW"; phone-very-very-high, 1080x1920),
// built as its tests build it, reading its pages from the alert database
// through ShareDAO as the app does.
//
//   FirstPage/<profile>     the newest page read again on an opened screen
//                           with no rows (the first page's answer), until
//                           the list is laid out, scrolled to its end and
//                           painted
//   Pull/<profile>/<shown>  one older page pulled in front of <shown> pages
//                           already shown, until the list is laid out, the
//                           row that was at the top is back in place and the
//                           screen is painted
//
// "Laid out" is the event loop run until it has nothing left to do (the
// screen's layout passes and its deferred steps included); "painted" is a
// grab of the whole window. A pull costs what its page holds when ours stays
// flat from 1 to 16 pages shown.
//
// The reference is the same page's texts as word-wrapped QLabels (the
// message and its time line in one label, a media row a label of the
// picture's size) in a plain QVBoxLayout in a QScrollArea in a window of the
// same size: for FirstPage the list shown once; for Pull the new labels
// inserted in front of the labels of <shown> pages, the position set as the
// screen sets it. Both sides are timed in the same iterations, alternately.
//
// The conversation: 425 rows with one partner written as the native side
// writes them (sent and received; short, one-line and multi-line texts,
// shared notes, pictures with their thumbnail and file on the device,
// voice messages), no ANALYZE. Before each timed run of ours, untimed, a
// fresh screen is opened and pulled to <shown> pages.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/sharedNotes/ChatBubble.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"
#include "com/components/renderers/sharedNotes/ChatTextBubble.h"
#include "com/events/TovraAbstractEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/views/UserChatView.h"
#include "native/ScriptedNativeBridge.h"
#include "storage/StorageLocations.h"
#include "ui/DeviceProfile.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString kMe = QStringLiteral("ann@example.org");
const QString kBob = QStringLiteral("bob@example.org");
constexpr int kRows = 425; // 17 pages
constexpr int kPage = ShareDAO::PAGE_SIZE;

// What a row of the conversation is, in a cycle of twelve.
struct Kind
{
    const char *notificationType;
    const char *text;
};
const Kind kKinds[] {
    { "MESSAGE", "Ok" },
    { "MESSAGE", "Are we still on for lunch tomorrow at the usual place?" },
    { "MESSAGE",
        "I looked at the flat on Harbour Street this morning. The kitchen is smaller than in "
        "the pictures, but the rooms get the sun all afternoon and the rent includes heating, "
        "so I think it is worth a second visit with you before we decide anything." },
    { "MESSAGE", "Yes!" },
    { "NOTE", "Shopping list for the weekend" },
    { "PICTURE", "" },
    { "MESSAGE", "On my way, ten minutes" },
    { "MESSAGE",
        "Three things for tomorrow:\n1. bring the charger\n2. the tickets are in my bag\n3. "
        "call your aunt about Sunday, she asked twice already" },
    { "VOICE", "" },
    { "MESSAGE", "Thanks, see you later" },
    { "MESSAGE", "Did you get the photos from the trip? The ones from the lake came out well." },
    { "MESSAGE", "Sure" },
};

QByteArray stamp(int i)
{
    return QDateTime::fromSecsSinceEpoch(1767225600 + 97 * i, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toLatin1();
}

QString fileNameOf(int i, const char *kind)
{
    if (qstrcmp(kind, "PICTURE") == 0)
        return QStringLiteral("IMG_%1.jpg").arg(i);
    if (qstrcmp(kind, "VOICE") == 0)
        return QStringLiteral("VOICE_%1.m4a").arg(i);
    return {};
}

bool savePicture(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG");
}

// The alert database with the conversation, and the pictures on the device.
bool makeConversation()
{
    if (!BenchDatabase::createAlertDatabase())
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &db);
    bool ok = BenchDatabase::run(db, "BEGIN");
    {
        BenchDatabase::Inserter row(db, R"(INSERT INTO ShareHistory (ShareHistoryID, ShareID,
            ByEmailID, ByName, ToEmailID, FriendsEmailID, FriendsName, ShareType,
            NotificationType, isViewed, isNoteViewed, NoteID, NoteTitle, DbName, isSynced,
            isDeleted, isNoteDeleted, isContactUnfriended, FileName, FileSize, SharedOn)
            VALUES (?1, 0, ?2, ?3, ?4, ?5, 'Bob', ?6, ?7, 1, 1, ?8, ?9, '', 0, 0, 0, 0, ?10, ?11,
            ?12))");
        const QByteArray me = kMe.toLatin1();
        const QByteArray bob = kBob.toLatin1();
        for (int i = 0; i < kRows; ++i) {
            const Kind &k = kKinds[i % std::size(kKinds)];
            const bool sent = (i * 7 + i / 3) % 2 == 0;
            const QString file = fileNameOf(i, k.notificationType);
            row.text(1, "SH-" + QByteArray::number(i));
            row.text(2, sent ? me : bob);
            row.text(3, sent ? "Ann" : "Bob");
            row.text(4, sent ? bob : me);
            row.text(5, bob);
            row.text(6, sent ? "SHARED" : "RECEIVED");
            row.text(7, k.notificationType);
            row.text(8, "n" + QByteArray::number(i));
            row.text(9, file.isEmpty() ? QByteArray(k.text) : file.toUtf8());
            row.text(10, file.toUtf8());
            row.integer(11, file.isEmpty() ? 0 : 48213);
            row.text(12, stamp(i));
            row.step();
            if (qstrcmp(k.notificationType, "PICTURE") == 0) {
                ok = ok
                    && savePicture(QDir(StorageLocations::externalMediaFolder()).filePath(file),
                        QSize(640, 480), QColor::fromHsv(i % 360, 120, 200))
                    && savePicture(QDir(MediaFolder::thumbnailFolder())
                                       .filePath(MediaFolder::pictureThumbnailName(file)),
                        QSize(160, 120), QColor::fromHsv(i % 360, 120, 200));
            }
        }
    }
    ok = ok && BenchDatabase::run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Every event the loop has, until it has none (a cap for timers that never
// stop).
void settle()
{
    QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::sendPostedEvents();
        if (!loop->processEvents(QEventLoop::AllEvents))
            break;
    }
}

// The chat screen's side: a stage of the profile with the home screen under
// the chat.
class Screen
{
public:
    explicit Screen(const DeviceProfile &profile)
        : m_profile(profile)
    {
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = QStringLiteral("Ann");
        model.gcmRegisteredUserID = QStringLiteral("11");
        model.bWIFIConnected = model.bNetConnected = false;
        m_stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*m_stage);
        ResolutionManager resolution(profile);
        m_stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        m_stage->show();
        settle();
    }
    ~Screen()
    {
        close();
        m_stage.reset();
        settle();
    }

    UserChatView *view() const
    {
        return qobject_cast<UserChatView *>(m_stage->screens()->activeScreen());
    }

    // A fresh chat screen, laid out, with `pages` pages shown.
    bool open(int pages)
    {
        close();
        AppModel::getInstance().loadingMoreData = false;
        OptionDataClass chat;
        chat.Type = kBob;
        chat.Action = QStringLiteral("Bob");
        m_stage->screens()->pushScreen(
            UiRegistry::screen(QString(UserChatView::NAME)), QVariant::fromValue(chat));
        settle();
        for (int i = 1; i < pages; ++i)
            pull();
        return view() && view()->bubbles().size() == pages * kPage;
    }

    // The opened screen without rows, as before its first page.
    void empty()
    {
        view()->clearRows();
        settle();
    }

    void firstPage()
    {
        view()->reloadFromNewest();
        settle();
        paint();
    }

    void pull()
    {
        view()->pullPastTop();
        settle();
    }

    void paint() { m_painted = m_stage->grab(); }

private:
    void close()
    {
        while (view())
            m_stage->screens()->popScreen();
        settle();
    }

    DeviceProfile m_profile;
    std::unique_ptr<Stage> m_stage;
    QPixmap m_painted;
};

// The bare side: labels in a plain column in a scroll area.
class Labels
{
public:
    explicit Labels(const DeviceProfile &profile)
    {
        const ResolutionManager resolution(profile);
        const ChatTextBubble::Metrics m = ChatTextBubble::metricsFor(resolution.densityClass());
        m_font = ChatBubble::chatFont(m.messageFont);
        m_picture = ChatMediaView::pictureAreaFor(profile.size, resolution.getDeviceType());
        m_window.resize(profile.size);
        auto *column = new QVBoxLayout(&m_window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(&m_area);
        m_area.setWidgetResizable(true);
        m_area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // A fresh list of `pages` pages, shown and laid out.
    void build(int pages)
    {
        auto *list = new QWidget;
        m_column = new QVBoxLayout(list);
        m_column->setSpacing(4);
        m_column->addStretch(1);
        m_shown = 0;
        for (int p = 0; p < pages; ++p)
            addPage();
        m_area.setWidget(list); // deletes the list before
        m_window.show();
        settle();
    }

    void firstPage()
    {
        build(1);
        QScrollBar *bar = m_area.verticalScrollBar();
        bar->setValue(bar->maximum());
        paint();
    }

    void pull()
    {
        const int before = m_area.widget()->height();
        addPage();
        settle();
        m_area.verticalScrollBar()->setValue(
            m_area.widget()->height() - before - UserChatView::OLDER_PAGE_OVERLAP);
        paint();
    }

private:
    // The page below the oldest shown, in front, oldest first.
    void addPage()
    {
        const QList<QVariantMap> rows = pageRows(m_shown);
        int at = 0;
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            m_column->insertWidget(at++, label(*it));
        m_shown += kPage;
    }

    QLabel *label(const QVariantMap &row)
    {
        auto *l = new QLabel;
        const QString kind = row.value(QStringLiteral("NotificationType")).toString();
        if (kind == QLatin1String("PICTURE")) {
            l->setFixedSize(m_picture);
            return l;
        }
        l->setFont(m_font);
        l->setWordWrap(true);
        l->setText(row.value(QStringLiteral("NoteTitle")).toString() + u'\n'
            + ChatBubble::timeText(row.value(QStringLiteral("SharedDateTime"))));
        return l;
    }

    // The rows of a page as the screen gets them, newest first: the
    // page's rows skip `shownRows` from the newest.
    static QList<QVariantMap> pageRows(int shownRows)
    {
        static QList<QList<QVariantMap>> pages;
        if (pages.isEmpty()) {
            QList<QVariantMap> all;
            QObject listener;
            TovraEvent::getInstance().addEventListener(
                TovraEvent::TOVRA_EVENT, &listener, [&all](const TovraAbstractEvent &e) {
                    if (const auto *d = e.dataAs<OptionDataClass>())
                        for (const QVariant &r : d->resultArr)
                            all << r.toMap();
                });
            for (int offset = 0; offset < kRows; offset += kPage)
                ShareDAO().getUserChatHistory(kMe, kBob, offset);
            TovraEvent::getInstance().removeEventListeners(&listener);
            for (int i = 0; i < all.size(); i += kPage)
                pages << all.mid(i, kPage);
        }
        const int index = shownRows / kPage;
        return index < pages.size() ? pages.at(index) : QList<QVariantMap> {};
    }

    void paint() { m_painted = m_window.grab(); }

    QWidget m_window;
    QScrollArea m_area;
    QVBoxLayout *m_column = nullptr;
    QFont m_font;
    QSize m_picture;
    int m_shown = 0;
    QPixmap m_painted;
};

DeviceProfile profileOf(int index)
{
    return DeviceProfile::byName(
        index == 0 ? QStringLiteral("phone-low") : QStringLiteral("phone-very-very-high"));
}

void firstPage(benchmark::State &state)
{
    const DeviceProfile profile = profileOf(int(state.range(0)));
    state.SetLabel(profile.name.toStdString());
    Screen screen(profile);
    Labels labels(profile);
    // The first window shown and the first fonts loaded are no page's cost.
    screen.open(1);
    labels.firstPage();
    PairedTiming::Options options;
    options.beforeOurs = [&] {
        screen.open(1);
        screen.empty();
    };
    options.beforeReference = [&] { labels.build(0); };
    PairedTiming::compare(
        state, [&] { screen.firstPage(); }, [&] { labels.firstPage(); }, options);
    if (!screen.view() || screen.view()->bubbles().size() != kPage)
        state.SkipWithError("the first page did not come");
}

void pull(benchmark::State &state)
{
    const DeviceProfile profile = profileOf(int(state.range(0)));
    const int shown = int(state.range(1));
    state.SetLabel(profile.name.toStdString());
    Screen screen(profile);
    Labels labels(profile);
    screen.open(1);
    labels.firstPage();
    bool opened = true;
    PairedTiming::Options options;
    options.beforeOurs = [&] { opened = opened && screen.open(shown); };
    options.beforeReference = [&] { labels.build(shown); };
    PairedTiming::compare(
        state, [&] { screen.pull(); }, [&] { labels.pull(); }, options);
    if (!opened) {
        state.SkipWithError("the pages before the pull did not come");
        return;
    }
    UserChatView *view = screen.view();
    if (!view || view->bubbles().size() != (shown + 1) * kPage) {
        state.SkipWithError("the older page did not come");
        return;
    }
    // The row that was at the top stays in view below the new rows' last ones.
    const int below
        = view->bubbles().at(kPage)->y() - view->chatScroller()->verticalScrollBar()->value();
    if (std::abs(below - UserChatView::OLDER_PAGE_OVERLAP) > 10)
        state.SkipWithError("the row that was at the top moved");
}

} // namespace

void registerAll()
{
    for (int profile : { 0, 1 })
        PairedTiming::paired(benchmark::RegisterBenchmark("FirstPage", firstPage))
            ->ArgName("profile")
            ->Arg(profile)
            ->Iterations(5);
    for (int profile : { 0, 1 })
        for (int shown : { 1, 4, 16 })
            PairedTiming::paired(benchmark::RegisterBenchmark("Pull", pull))
                ->ArgNames({ "profile", "shown" })
                ->Args({ profile, shown })
                ->Iterations(5);
}

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedNativeBridge bridge;
    UserChatView::registerWithUi();
    if (!makeConversation()) {
        std::fprintf(stderr, "bench_ChatPagesBench: the conversation could not be made\n");
        return 1;
    }
    registerAll();
    return PairedTiming::runBenchmarks(argc, argv,
        "The chat screen (profile 0 phone-low 480x800, 1 phone-very-very-high 1080x1920) "
        "against word-wrapped QLabels in a QScrollArea");
}
