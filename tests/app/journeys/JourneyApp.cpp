/*
 * Drives the running application in-process as a person would: it opens the real window, sends
 * clicks, wheel turns and keys to it, and reads back the text its widgets show. Taps go through
 * one aiming step that refuses a hidden, disabled or covered target, and reading uses the same
 * on-top test. Waiting turns the Qt event loop in short slices, so the app keeps working while a
 * step waits. Before the app starts, the process gets its own home and settings; at tear-down a
 * failed step leaves a picture, then the window is closed. Signals from other processes arrive on
 * stdin and go out on stdout, one line each.
 */
#include "JourneyApp.h"

#include "app/DesktopApp.h"
#include "bitmap/BitmapData.h"
#include "com/TOVRA.h"
#include "com/model/AppModel.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "native/CurrentBridge.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "support/NmeaFix.h"
#include "ui/NoticeStrip.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QSocketNotifier>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Labels may hold HTML. Only text that Qt could take for rich text goes through the HTML parser,
// so "a < b" in a label set to PlainText stays as it is, while "<b>Save</b>" in an automatic label
// reads "Save".
QString plainText(const QLabel *label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(text))
        return text;
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}

// What a person reads off the widget; "" for a widget that shows no text of
// its own.
QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return plainText(label);
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    // An empty field reads as its placeholder, since that is what stands in it on the window; a
    // search for the placeholder text therefore finds the field until something is typed.
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text().isEmpty() ? line->placeholderText() : line->text();
    if (auto *edit = qobject_cast<const QTextEdit *>(w))
        return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    return {};
}

} // namespace

// Gives class, object name and up to 40 characters of the shown text, such as QPushButton#ok
// "Save". Null is accepted because callers pass the result of childAt(), which may be null.
QString JourneyApp::describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += u'#' + w->objectName();
    const QString shown = textOf(w);
    if (!shown.isEmpty())
        text += QStringLiteral(" \"") + shown.left(40) + u'"';
    return text;
}

namespace {

// Fatal failures in the helpers end the step's test body, as they would in
// the body itself; the step's tear-down then still runs.
class ThrowOnFatalFailure : public testing::EmptyTestEventListener
{
    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        // Only fatal results throw. A failed EXPECT or an ADD_FAILURE is recorded and the step
        // runs on.
        if (result.type() == testing::TestPartResult::kFatalFailure)
            throw testing::AssertionException(result);
    }
};

} // namespace

void JourneyApp::enterHome(const QByteArray &home)
{
    // A home of its own, as a user's: every folder of the app hangs off it.
    QDir().mkpath(QString::fromLocal8Bit(home));
    qputenv("HOME", home);
    // With these unset, the XDG folders fall back to their defaults below HOME. A value inherited
    // from the developer's session would lead the app to that person's own data.
    for (const char *name :
        { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        qunsetenv(name);
    const QString runtime = QDir(QString::fromLocal8Bit(home)).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone, that is mode 0700, whatever
    // the umask gave it on creation.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // Appended so that it comes after the listeners already there: its throw stops the round, and
    // those before it, such as the result printer, have then seen the failure. The list owns the
    // listener and deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(new ThrowOnFatalFailure);
}

void JourneyApp::applyRunSettings()
{
    // Needs enterHome() to have run first, because the settings file is located through HOME.
    QSettings settings;
    // No server of the run: one that nobody listens on, never a server
    // started by hand.
    const QString server = qEnvironmentVariable(ServerVariable);
    // Written on each call, even without a server, so an address left in this home by an earlier
    // process doesn't stay in force.
    settings.setValue(QStringLiteral("server/url"),
        server.isEmpty() ? QStringLiteral("ws://127.0.0.1:9") : server);
    const QString dropbox = qEnvironmentVariable(DropboxVariable);
    // Without the variable, the Dropbox settings already in this home stay untouched.
    if (!dropbox.isEmpty()) {
        for (const char *key : { "dropbox/apiBase", "dropbox/contentBase", "dropbox/wwwBase" })
            settings.setValue(QLatin1String(key), dropbox);
        // The stand-in's development key; a real one never goes to it.
        settings.setValue(QStringLiteral("dropbox/appKey"), QStringLiteral("tovradevkey0001"));
        settings.setValue(QStringLiteral("dropbox/appSecret"), QStringLiteral("tovradevsecret1"));
    }
    settings.sync();
}

JourneyApp::JourneyApp()
    : m_home(qEnvironmentVariable(HomeVariable))
{
    // On a terminal no other process feeds signals. Marking stdin closed makes waitForSignal()
    // give up at once instead of sitting out its timeout.
    if (::isatty(STDIN_FILENO))
        m_stdinOpen = false;
    else {
        // The notifier has no parent, so the destructor deletes it. It is also the connection's
        // context, which ends the connection along with it. It fires only while the event loop
        // turns, as it does inside waitUntil().
        m_stdinNotice = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_stdinNotice, &QSocketNotifier::activated, m_stdinNotice,
            [this] { readSignals(); });
    }
}

JourneyApp::~JourneyApp()
{
    delete m_stdinNotice;
}

void JourneyApp::TearDown()
{
    // The picture and the description need the living window, so they come before quitApp(). A
    // step that failed with no app running has nothing to show.
    if (HasFailure() && m_app) {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        const QString file = shot(QStringLiteral("failure-") + QLatin1String(info->name()));
        std::printf("journey: the window at the failure: %s\n%s\n", qPrintable(file),
            qPrintable(describeScreen()));
        std::fflush(stdout);
    }
    quitApp();
}

// The order matters: the bridge is hooked up before the app exists, so toasts, alarm notices and
// file requests raised during start-up are caught too. Then the window must be exposed and active
// before keys can reach it, and last the home screen must be up.
void JourneyApp::startApp(const DeviceProfile &profile)
{
    ASSERT_FALSE(m_app) << "the app is running already";
    ASSERT_FALSE(m_home.isEmpty()) << "a journey step runs inside a journey run";
    auto *desktop = qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance());
    ASSERT_NE(desktop, nullptr) << "the app must run on the desktop native layer";
    QObject::connect(desktop, &DesktopNativeBridge::toastRequested, desktop,
        [this](const QString &text) {
            if (!text.isEmpty())
                m_toasts << text;
        });
    QObject::connect(desktop, &DesktopNativeBridge::alarmNotice, desktop,
        [this](const QString &text) { m_alarms << text; });
    // An empty queue answers with an empty path, so a file dialog the step didn't prepare for
    // still returns and never blocks the run.
    desktop->setFileChooser([this](const QString &) {
        return m_files.isEmpty() ? QString() : m_files.takeFirst();
    });

    m_app = std::make_unique<DesktopApp>(profile);
    m_app->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage()));
    stage().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage()));
    // Both conditions are needed, since the home screen being active doesn't by itself say that
    // start-up has finished.
    ASSERT_TRUE(waitUntil([this] {
        return m_app->tovra().isStarted() && activeScreenName() == QLatin1String("Homescreen");
    })) << "the app did not come up on its home screen; it shows "
        << describeScreen().toStdString();
}

void JourneyApp::quitApp()
{
    // Makes a second call harmless: a step may quit the app itself, and TearDown() calls this
    // again.
    if (!m_app)
        return;
    // The app may have closed its window itself (back on its last screen),
    // while no loop of its own ran to end.
    if (stage().isVisible()) {
        // As the window's close button: the last window closing ends the loop.
        QTimer::singleShot(0, &stage(), [this] { stage().close(); });
        // exec() below blocks until the application quits. If the window stays open after the
        // close request, this timer records a failure after kWaitMs and ends the loop, so the run
        // can't hang here.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] {
            ADD_FAILURE() << "closing the window did not end the app";
            QCoreApplication::quit();
        });
        guard.start(kWaitMs);
        QApplication::exec();
        guard.stop();
    }
    // The app is destroyed only after its loop has ended. Toasts and alarms start afresh for the
    // next start, while queued files and received signals are kept.
    m_app.reset();
    m_toasts.clear();
    m_alarms.clear();
}

// Needs a running app, as m_app is dereferenced unchecked; callers that may run without one test
// m_app first.
Stage &JourneyApp::stage() const
{
    return m_app->stage();
}

DesktopNativeBridge &JourneyApp::bridge() const
{
    return *qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance());
}

AppModel &JourneyApp::model() const
{
    return AppModel::getInstance();
}

Screen *JourneyApp::activeScreen() const
{
    return m_app ? stage().screens()->activeScreen() : nullptr;
}

// The header only forward-declares Screen. Handing out a QWidget lets the screen<S>() template
// there cast without the full type.
QWidget *JourneyApp::activeScreenWidget() const
{
    return activeScreen();
}

QString JourneyApp::activeScreenName() const
{
    return m_app ? stage().screens()->activeScreenName() : QString();
}

// A widget counts when it is shown, has an unclipped part inside the window, and the middle of
// that part is on top. Only that middle point is tested, so a widget covered just at its edges
// still counts, and one covered at the middle doesn't.
QList<QWidget *> JourneyApp::visibleWidgets() const
{
    QList<QWidget *> out;
    if (!m_app)
        return out;
    const QRect window = stage().rect();
    for (QWidget *w : stage().findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        // The region is in the widget's own coordinates and is already clipped by its parents. A
        // 200 wide widget of which only the left 100 show is tested around x = 50, not at its own
        // middle, x = 100.
        const QRect shown = w->visibleRegion().boundingRect();
        if (shown.isEmpty())
            continue;
        const QRect inWindow(w->mapTo(&stage(), shown.topLeft()), shown.size());
        if (!window.intersects(inWindow))
            continue;
        if (!isOnTop(w, shown.center()))
            continue;
        out << w;
    }
    // Reading order by top left corner: (200, 10) comes before (0, 11), as a single pixel of
    // height decides. Widgets with the same corner keep the order findChildren() gave, thanks to
    // the stable sort.
    std::stable_sort(out.begin(), out.end(), [this](const QWidget *a, const QWidget *b) {
        const QPoint pa = a->mapTo(&stage(), QPoint());
        const QPoint pb = b->mapTo(&stage(), QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

bool JourneyApp::isOnTop(QWidget *widget, QPoint local) const
{
    const QPoint at = widget->mapTo(&stage(), local);
    QWidget *hit = stage().childAt(at);
    // childAt() reports children only, so null means the point lies on the bare stage or outside
    // it.
    if (!hit)
        return widget == &stage();
    // A press there reaches the widget, something inside it, or (when it
    // lets taps through) what holds it.
    return hit == widget || widget->isAncestorOf(hit) || hit->isAncestorOf(widget);
}

QStringList JourneyApp::visibleTexts() const
{
    QStringList out;
    for (QWidget *w : visibleWidgets()) {
        const QString text = textOf(w).trimmed();
        if (!text.isEmpty())
            out << text;
    }
    // Toasts and alarm notices let taps through, so they are not on top by
    // that test.
    if (m_app && stage().isAlarmNoticeShown())
        out << stage().alarmNoticeText();
    if (m_app && stage().isToastShown())
        out << stage().toastText();
    return out;
}

// Matches case and all, within one widget's text; a phrase spread over two labels isn't found.
bool JourneyApp::sees(const QString &text) const
{
    const QStringList texts = visibleTexts();
    return std::any_of(
        texts.cbegin(), texts.cend(), [&text](const QString &t) { return t.contains(text); });
}

testing::AssertionResult JourneyApp::marksItsCutEndAtTheWindowsEdge(const QWidget *row) const
{
    const QWidget *more = row->findChild<QWidget *>(QStringLiteral("scrollHintRight"));
    if (!more)
        return testing::AssertionFailure() << "the row's cut end is not marked";
    if (!waitUntil([more] { return more->isVisible(); }))
        return testing::AssertionFailure() << "the row's end mark does not show";
    // The point at x = width lies one past the mark's last pixel, so it compares directly with the
    // window's width. A mark 24 wide starting at 376 ends at 400 and fits a window 400 wide
    // exactly.
    const int end = more->mapTo(&stage(), QPoint(more->width(), 0)).x();
    if (end != stage().width())
        return testing::AssertionFailure()
            << "the end mark ends at " << end << ", the window at " << stage().width();
    return testing::AssertionSuccess();
}

QList<QVariantMap> JourneyApp::readRows(
    const QString &databaseFile, const QString &sql, const QVariantList &params)
{
    SqliteConnection db;
    SqliteResult result;
    // A write of the running app may hold the file a moment.
    const bool read = db.open(databaseFile, SqliteConnection::ReadOnly)
        && db.setBusyTimeout(5000) && db.run(sql, params, &result);
    // FAIL() returns without a value, which this function's return type forbids, so it sits in a
    // lambda of its own. The listener's throw then carries the failure out to the step.
    if (!read) {
        // A fatal failure ends the step (see ThrowOnFatalFailure).
        [&] {
            FAIL() << "could not read " << databaseFile.toStdString() << ": "
                   << db.errorText().toStdString();
        }();
    }
    return result.rows;
}

// The condition is checked before the deadline, so it is tried at least once even with a timeout
// of 0, and once more after the last slice of events. It may run many times and should be cheap
// and free of lasting effects.
bool JourneyApp::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves objects given to deleteLater() alive when no loop of their level
        // returns. Without this, closed screens and pop-ups would linger and still be found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(5);
    }
    return true;
}

bool JourneyApp::waitToSee(const QString &text, int timeoutMs)
{
    return waitUntil([&] { return sees(text); }, timeoutMs);
}

QStringList JourneyApp::noticeLines() const
{
    return m_app ? stage().notices()->shownLines() : QStringList();
}

// The first exact match wins at once. Otherwise a partial match counts only when it is the only
// one: with "Save" and "Save as" on show, "Save" finds the first, while "Sav" fits both and gives
// nullptr.
QWidget *JourneyApp::findText(const QString &text) const
{
    QList<QWidget *> holding;
    for (QWidget *w : visibleWidgets()) {
        const QString shown = textOf(w).trimmed();
        if (shown == text)
            return w;
        if (shown.contains(text))
            holding << w;
    }
    return holding.size() == 1 ? holding.first() : nullptr;
}

// The widget still belongs to the app and may be deleted as soon as events run again, so use it
// before the next wait.
QWidget *JourneyApp::waitForText(const QString &text, int timeoutMs)
{
    QWidget *found = nullptr;
    waitUntil([&] { return (found = findText(text)) != nullptr; }, timeoutMs);
    return found;
}

// Returns the point through a parameter because the ASSERT macros work only in void functions. It
// is written after the first checks have passed, so read it only when no assertion failed.
void JourneyApp::aimAt(QWidget *widget, QPoint at, QPoint *inWindow)
{
    ASSERT_TRUE(m_app) << "the app is not running";
    ASSERT_NE(widget, nullptr) << "nothing to tap";
    ASSERT_TRUE(widget->isVisible()) << describe(widget).toStdString() << " is not on show";
    ASSERT_TRUE(widget->isEnabled()) << describe(widget).toStdString() << " is disabled";
    // A negative coordinate stands for "no point given": both are then replaced by the middle of
    // the part that shows, which suits a half scrolled-out row.
    if (at.x() < 0 || at.y() < 0) {
        const QRect shown = widget->visibleRegion().boundingRect();
        ASSERT_FALSE(shown.isEmpty()) << describe(widget).toStdString() << " shows nothing";
        at = shown.center();
    }
    *inWindow = widget->mapTo(&stage(), at);
    ASSERT_TRUE(stage().rect().contains(*inWindow))
        << describe(widget).toStdString() << " lies outside the window";
    ASSERT_TRUE(isOnTop(widget, at))
        << describe(widget).toStdString() << " is covered by "
        << describe(stage().childAt(*inWindow)).toStdString();
}

// When aiming fails, the throwing listener ends the step before the click. Without it, the click
// would go to the unset point (0, 0).
void JourneyApp::tap(QWidget *widget, QPoint at)
{
    QPoint inWindow;
    aimAt(widget, at, &inWindow);
    QTest::mouseClick(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    // Gives the events the tap queued time to be handled before the step looks at the window.
    pause(30);
}

void JourneyApp::doubleTap(QWidget *widget)
{
    QPoint inWindow;
    aimAt(widget, QPoint(-1, -1), &inWindow);
    QTest::mouseDClick(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    pause(30);
}

void JourneyApp::tapText(const QString &text)
{
    QWidget *target = waitForText(text);
    ASSERT_NE(target, nullptr) << "no \"" << text.toStdString() << "\" to tap; the window shows "
                               << describeScreen().toStdString();
    tap(target);
}

// Qt counts 120 units per notch, positive when the wheel turns away from the user. The sign is
// flipped so that 3 notches send -360 and move further down the list.
void JourneyApp::wheel(QWidget *widget, int notches)
{
    QPoint inWindow;
    aimAt(widget, QPoint(-1, -1), &inWindow);
    // What the window system hands the window for a turn of the wheel.
    QWheelEvent event(QPointF(inWindow), QPointF(stage().mapToGlobal(inWindow)), QPoint(),
        QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As from the window system (sendEvent would make it an app's own): a
    // wheel nobody under the pointer takes goes on to the widgets holding it.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(stage().windowHandle(), &event);
    pause(30);
}

bool JourneyApp::scrollToSee(QWidget *area, const QString &text)
{
    if (sees(text))
        return true;
    // Where the area stands: its bar when it has one, else what it shows.
    auto *scrolled = qobject_cast<QAbstractScrollArea *>(area);
    // Without a scroll bar to read, the shown texts stand in for the position, so a notch that
    // changes none of them counts as the end.
    const auto position = [&] {
        return scrolled ? QStringList { QString::number(scrolled->verticalScrollBar()->value()) }
                        : visibleTexts();
    };
    // First down to the end, then up from there, which passes the starting point again and goes on
    // to the top. The limit of 200 turns each way stops an area whose position keeps changing.
    for (const int notches : { 1, -1 }) {
        for (int turns = 0; turns < 200; ++turns) {
            const QStringList before = position();
            wheel(area, notches);
            if (sees(text))
                return true;
            if (position() == before)
                break; // the end of the area
        }
    }
    return false;
}

void JourneyApp::longPress(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    const QPoint at = widget->mapTo(&stage(), widget->visibleRegion().boundingRect().center());
    ASSERT_TRUE(isOnTop(widget, widget->mapFrom(&stage(), at)))
        << describe(widget).toStdString() << " is covered";
    QTest::mousePress(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // The event loop runs while the button is held, so a timer that recognises the long press can
    // fire. The release goes to the same window point, whatever has come up there meanwhile.
    pause(1200);
    QTest::mouseRelease(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    pause(30);
}

void JourneyApp::typeInto(QWidget *field, const QString &text)
{
    tap(field);
    // The keys below go straight to the field, which would take them even unfocused; waiting for
    // the focus proves that the tap really reached it.
    ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }, 2000))
        << describe(field).toStdString() << " took no focus";
    QTest::keyClicks(field, text);
    pause(30);
}

// Sent to the window, not to a widget, so it is handled by whatever holds the focus at that
// moment.
void JourneyApp::pressKey(int qtKey)
{
    ASSERT_TRUE(m_app);
    QTest::keyClick(stage().windowHandle(), Qt::Key(qtKey));
    pause(30);
}

void JourneyApp::pressBack()
{
    // A desktop's back key.
    pressKey(Qt::Key_Escape);
}

void JourneyApp::pressEnter()
{
    pressKey(Qt::Key_Return);
}

// Unlike a plain sleep, this keeps handling events, so timers and animations go on.
void JourneyApp::pause(int ms)
{
    QTest::qWait(ms);
}

void JourneyApp::willChooseFile(const QString &path)
{
    m_files << path;
}

void JourneyApp::placeDeviceAt(double latitude, double longitude)
{
    ASSERT_TRUE(NmeaFix::placeAt(
        QDir(m_home).filePath(QStringLiteral("position.nmea")), latitude, longitude));
}

// Takes the name without its ending. A second shot of the same name in this home replaces the
// first.
QString JourneyApp::shot(const QString &name) const
{
    if (!m_app)
        return {};
    const QDir dir(QDir(m_home).filePath(QStringLiteral("shots")));
    dir.mkpath(QStringLiteral("."));
    const QString file = dir.filePath(name + QStringLiteral(".png"));
    // The app's own encoder: Qt's writer loads every image plugin there is,
    // and the journeys check which libraries the app itself loads.
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(PNGEncoder::encode(BitmapData::fromImage(stage().grab().toImage())));
    return file;
}

QString JourneyApp::describeScreen() const
{
    if (!m_app)
        return QStringLiteral("(no app)");
    QStringList lines;
    lines << QStringLiteral("screen: ") + activeScreenName();
    QStringList popups;
    // The array may hold null entries, which are passed over.
    for (const auto &popup : model().popupArray)
        if (popup)
            popups << popup->objectName();
    lines << QStringLiteral("pop-ups: ") + popups.join(QStringLiteral(", "));
    lines << QStringLiteral("texts: ") + visibleTexts().join(QStringLiteral(" | "));
    // These are the toasts recorded since the start, including those long gone; the texts above
    // list only what shows now.
    lines << QStringLiteral("toasts: ") + m_toasts.join(QStringLiteral(" | "));
    lines << QStringLiteral("notices: ") + noticeLines().join(QStringLiteral(" | "));
    return lines.join(u'\n');
}

// signal("ready", "42") prints "@@journey ready 42". Neither part may hold a line break, and the
// name no space, because the reading side splits at both. The flush matters as stdout is buffered
// when it goes to a pipe.
void JourneyApp::signal(const QString &name, const QString &value)
{
    std::printf("%s%s %s\n", SignalPrefix, qPrintable(name), qPrintable(value));
    std::fflush(stdout);
}

QString JourneyApp::waitForSignal(const QString &name, int timeoutMs)
{
    // Closed input ends the wait early, as nothing more can come. A signal that was queued before
    // the close is still delivered.
    const bool came = waitUntil(
        [&] { return !m_signals.value(name).isEmpty() || !m_stdinOpen; }, timeoutMs);
    // The wait also succeeds when stdin closes, so the queue has to be looked at again.
    if (!came || m_signals.value(name).isEmpty()) {
        ADD_FAILURE() << "no signal \"" << name.toStdString() << "\" came";
        return {};
    }
    // Each signal is used up by one wait; several of the same name come out in the order they
    // arrived.
    return m_signals[name].takeFirst();
}

void JourneyApp::readSignals()
{
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // 0 means the other end closed, below 0 a failed read, and both end the input. The notifier is
    // switched off because a closed pipe stays readable and would fire without pause.
    if (got <= 0) {
        m_stdinOpen = false;
        m_stdinNotice->setEnabled(false);
        return;
    }
    m_stdin.append(buffer, got);
    qsizetype end;
    // A read may end in mid-line. From "go 1\nsto" the signal "go" with value "1" is queued, and
    // "sto" waits in m_stdin for its rest. Decoding whole lines also keeps a UTF-8 character split
    // between two reads intact.
    while ((end = m_stdin.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdin.left(end));
        m_stdin.remove(0, end + 1);
        // Only the first space splits: "photo a b" has the name "photo" and the value "a b". A
        // line without one is queued with an empty value, so waitForSignal() still sees that it
        // came.
        const qsizetype space = line.indexOf(u' ');
        const QString name = space < 0 ? line : line.left(space);
        m_signals[name] << (space < 0 ? QString() : line.mid(space + 1));
    }
}
