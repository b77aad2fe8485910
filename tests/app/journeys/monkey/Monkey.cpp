#include "JourneyApp.h"
#include "MonkeySettings.h"
#include "audio/Microphone.h"
#include "clock/Clock.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/model/AppModel.h"
#include "native/CurrentBridge.h"
#include "native/DesktopNativeBridge.h"
#include "native/DesktopVoiceService.h"
#include "speech/SpeechModel.h"
#include "speech/SpeechRecognizer.h"
#include "speech/SpeechSink.h"
#include "support/SpeechClips.h"
#include "ui/DeviceProfile.h"
#include "ui/GestureArea.h"
#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/TapFilter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>
#include <QTimeZone>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// Under the sanitizers, the stack of the stuck thread comes symbolised.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// The event loop may stay away this long; a sanitized build on a busy
// machine needs more (--hang).
int hangMs()
{
    const int seconds = qEnvironmentVariableIntValue(MonkeySettings::HangSeconds);
    return (seconds > 0 ? seconds : 5) * 1000;
}
// Symbolising the stack of a large sanitized binary takes seconds; the
// process waits for it (up to kStackWaitMs) before it ends.
std::atomic<bool> s_stackPrinted { false };
constexpr int kStackWaitMs = 60000;
// What a person waits after an action before the next: animations run out.
constexpr int kSettleMs = 150;

// What Qt prints on its own in a headless run, about no code of ours.
bool harmless(const QString &text)
{
    static const QList<QRegularExpression> noise {
        // Qt Multimedia on a machine without a sound server (a headless
        // one): its PulseAudio backend says it found none.
        QRegularExpression(QStringLiteral("^PulseAudioService: pa_context_connect\\(\\) failed")),
    };
    for (const QRegularExpression &re : noise)
        if (re.match(text).hasMatch())
            return true;
    return false;
}

// The toasts and dialogs the app shows for a failure of its own (a data
// access class's, a manager's, a connection's), never for what a person did.
const QRegularExpression kInternalFailure(QStringLiteral(
    "DAO Err|Manager Error|SQL Connection|DB Compact Error|Instance error|DB Config Error"
    "|Database merge error|Shared DB error|Unable to set Alert|view .*error"));

// What a person types: words, and the characters our storage and codecs
// treat apart (quotes, the caret, percent, other scripts).
const QStringList kTexts {
    QStringLiteral("milk"),
    QStringLiteral("Call mom"),
    QStringLiteral("tomorrow 7 am"),
    QStringLiteral("O'Brien"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("a^b^c"),
    QStringLiteral("100% sure"),
    QStringLiteral("x'); DROP TABLE x;--"),
    QStringLiteral("Grüße, Zoë"),
    QStringLiteral("日本語"),
    QStringLiteral("#tag"),
    QStringLiteral("https://example.org/a?b=c"),
    QStringLiteral("ann@example.org"),
    QStringLiteral("12:30"),
    QStringLiteral("   "),
    QStringLiteral("a\\b/c"),
    QStringLiteral("<b>bold</b>"),
    QStringLiteral("0"),
};

const QStringList &kSpoken = MonkeySettings::Spoken;
// The rate of espeak-ng's clips, which the microphone delivers as they are.
constexpr int kClipRate = 22050;

QMutex s_messagesLock;
QStringList s_messages;
QtMessageHandler s_previousHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (s_previousHandler)
        s_previousHandler(type, context, text);
    if (type == QtDebugMsg || type == QtInfoMsg || harmless(text))
        return;
    QMutexLocker lock(&s_messagesLock);
    s_messages << text;
}

void printStack(int)
{
    // The raw frames first: the sanitizer's symbolised stack of a large
    // binary can take longer than the watchdog waits.
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDOUT_FILENO);
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    s_stackPrinted = true;
}

// The event loop's pulse, watched from a thread of its own: when it stops
// for hangMs(), the window is stuck. The UI thread's stack goes to the
// output, and the process ends, failing its step.
class Watchdog
{
public:
    Watchdog()
        : m_ui(pthread_self())
        , m_hangMs(hangMs())
    {
        // backtrace() loads its unwinder at its first call; not in the handler.
        void *frame;
        backtrace(&frame, 1);
        std::signal(SIGUSR2, printStack);
        beat();
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        std::signal(SIGUSR2, SIG_DFL);
    }
    void beat() { m_lastBeat = nowMs(); }
    void doing(const QString &what)
    {
        std::lock_guard lock(m_mutex);
        m_doing = what.toUtf8();
    }

private:
    static qint64 nowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
            if (m_stop || nowMs() - m_lastBeat < m_hangMs)
                continue;
            dprintf(STDOUT_FILENO,
                "monkey: HANG: the event loop did not come back within %d s of: %s\n"
                "monkey: the UI thread is at:\n",
                m_hangMs / 1000, m_doing.constData());
            pthread_kill(m_ui, SIGUSR2);
            // A thread stuck with its signals blocked never prints.
            for (int waited = 0; !s_stackPrinted && waited < kStackWaitMs; waited += 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            _exit(70);
        }
    }

    pthread_t m_ui;
    const int m_hangMs;
    std::atomic<qint64> m_lastBeat { 0 };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    QByteArray m_doing;
    std::thread m_thread;
};

bool isEditor(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    return false;
}

// A widget a finger's tap does something on.
bool takesTaps(const QWidget *w)
{
    if (!w->isEnabled())
        return false;
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const ListItemRenderer *>(w)
        || qobject_cast<const QTabBar *>(w) || qobject_cast<const QAbstractSlider *>(w)
        || qobject_cast<const QComboBox *>(w) || isEditor(w))
        return true;
    // ListenIn's strip stops listening on a tap of its own.
    if (qobject_cast<const ListenInController *>(w))
        return true;
    // A date, time or option field that its form hears taps on through a
    // filter of its own shows the pointing hand.
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor)
        return true;
    for (const QObject *child : w->children())
        if (dynamic_cast<const TapFilter *>(child) || qobject_cast<const GestureArea *>(child))
            return true;
    return false;
}

bool takesSwipes(const QWidget *w)
{
    if (!w->isEnabled())
        return false;
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return true;
    for (const QObject *child : w->children())
        if (qobject_cast<const GestureArea *>(child))
            return true;
    return false;
}

// Takes the desktop's file and web addresses in place of its viewers and
// browser; opens none, so nothing leaves the run.
class DesktopViewer : public QObject
{
    Q_OBJECT
public:
    std::function<void(const QUrl &)> onOpen;
    Q_INVOKABLE void open(const QUrl &url)
    {
        if (onOpen)
            onOpen(url);
    }
};

} // namespace

// One start of the app, acting at random from the seed until its actions
// are done or the person leaves the app (back on the last screen).
class Monkey : public JourneyApp
{
protected:
    void SetUp() override
    {
        JourneyApp::SetUp();
        s_previousHandler = qInstallMessageHandler(onMessage);
    }

    void TearDown() override
    {
        JourneyApp::TearDown();
        // The bridge and its recogniser live for the process; a start that
        // ended while listening leaves them the microphone, which points
        // into this fixture.
        if (auto *desktop = qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance())) {
            SpeechRecognizer &recognizer = desktop->voiceService().recognizer();
            recognizer.stop();
            recognizer.setMicrophoneFactory({});
        }
        qInstallMessageHandler(s_previousHandler);
        SystemBrowser::setOpener(nullptr);
        for (const char *scheme : { "file", "http", "https", "mailto", "tel", "sms" })
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // The desktop around the app: the browser, the viewer of files, the file
    // chooser, microphone and loudspeaker stand in for the real ones, so
    // nothing leaves the run.
    void prepareDesktop()
    {
        SystemBrowser::setOpener([this](const QUrl &url) {
            note(QStringLiteral("  (the browser opens %1)").arg(url.toString().left(80)));
            return true;
        });
        for (const char *scheme : { "file", "http", "https", "mailto", "tel", "sms" })
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_viewer, "open");
        m_viewer.onOpen = [this](const QUrl &url) {
            note(QStringLiteral("  (the desktop opens %1)").arg(url.toString().left(80)));
        };
        const QString files = QDir(home()).filePath(QStringLiteral("monkey-files"));
        QDir().mkpath(files);
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        const QString png = QDir(files).filePath(QStringLiteral("sky.png"));
        picture.save(png, "PNG");
        const QString text = QDir(files).filePath(QStringLiteral("list.txt"));
        QFile out(text);
        if (out.open(QIODevice::WriteOnly))
            out.write("tent\nstove\n");
        // Each pick of the chooser: a picture, a file, or cancelled.
        for (int i = 0; i < 200; ++i) {
            const int which = m_rng.bounded(3);
            willChooseFile(which == 0 ? png : which == 1 ? text : QString());
        }
    }

    // The recogniser decodes what the run says into its microphone, by a
    // grammar of the phrases it says.
    void prepareVoice()
    {
        DesktopVoiceService &voice = bridge().voiceService();
        if (const QString grammar = qEnvironmentVariable(MonkeySettings::Grammar);
            !grammar.isEmpty())
            QSettings().setValue(QString::fromLatin1(SpeechModel::SETTING), grammar);
        voice.recognizer().setCaptureRate(kClipRate);
        QObject::connect(&voice, &DesktopVoiceService::notice, &voice,
            [this](const QString &code, const QString &) {
                if (code == QLatin1String("VOICE_RECOGNIZED"))
                    ++m_heard;
            });
        voice.recognizer().setMicrophoneFactory([this]() -> std::unique_ptr<Microphone> {
            return std::make_unique<SlotFeeder>(&m_mic);
        });
        voice.synthesizer().setSinkFactory([] { return std::make_unique<RecordingSink>(); });
    }

    // --- the actions ---

    template <typename T> T *pick(const QList<T *> &from)
    {
        return from.isEmpty() ? nullptr : from.at(int(m_rng.bounded(quint32(from.size()))));
    }

    QString tapSomething()
    {
        QWidget *w = pick(visible<QWidget>(takesTaps));
        if (!w)
            return {};
        if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && tabs->count() > 0) {
            const int index = int(m_rng.bounded(quint32(tabs->count())));
            const QString what = QStringLiteral("tap tab %1 of %2").arg(index).arg(describe(w));
            tap(tabs, tabs->tabRect(index).center());
            return what;
        }
        // Named first: a tap may take the widget away.
        const QString what = QStringLiteral("tap ") + describe(w);
        tap(w);
        return what;
    }

    QString doubleTapSomething()
    {
        QWidget *w = pick(visible<QWidget>(takesTaps));
        if (!w)
            return {};
        const QString what = QStringLiteral("double tap ") + describe(w);
        doubleTap(w);
        return what;
    }

    QString longPressSomething()
    {
        QWidget *w = pick(visible<QWidget>(takesTaps));
        if (!w)
            return {};
        const QString what = QStringLiteral("long press ") + describe(w);
        longPress(w);
        return what;
    }

    QString tapAnywhere()
    {
        const QPoint at(int(m_rng.bounded(stage().width())), int(m_rng.bounded(stage().height())));
        const QString under = describe(stage().childAt(at));
        QTest::mouseClick(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        return QStringLiteral("tap at %1,%2 on %3").arg(at.x()).arg(at.y()).arg(under);
    }

    QString typeSomething()
    {
        QWidget *field = nullptr;
        for (QWidget *w = QApplication::focusWidget(); w && !field; w = w->parentWidget())
            if (isEditor(w) && w->isVisible() && Stage::containing(w) == &stage())
                field = w;
        QString how;
        if (!field) {
            field = pick(visible<QWidget>([](QWidget *w) { return isEditor(w) && w->isEnabled(); }));
            if (!field)
                return {};
            how = QStringLiteral("tap ") + describe(field);
            QPointer<QWidget> tapped(field);
            tap(field);
            if (!tapped || !tapped->hasFocus())
                return how + QStringLiteral(" (took no focus)");
            how += QStringLiteral(", ");
        }
        const QString text = kTexts.at(int(m_rng.bounded(quint32(kTexts.size()))));
        how += QStringLiteral("type \"%1\" into %2").arg(text, describe(field));
        typeText(text);
        if (m_rng.bounded(4) == 0) {
            pressEnter();
            how += QStringLiteral(", Enter");
        }
        return how;
    }

    // Key by key into whatever has the focus; a character no key of Qt's
    // names comes as a keyboard's text without a key, as an input method's.
    static void typeText(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                return;
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                QTest::keyClick(focus, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Words into the microphone while ListenIn holds it.
    QString speak()
    {
        if (!m_mic)
            return {};
        const QString phrase = kSpoken.at(int(m_rng.bounded(quint32(kSpoken.size()))));
        const SpeechClip clip = SpeechClips::speak(phrase);
        if (clip.isEmpty())
            return {};
        clip.padded(0.3, 1.0).feed(*m_mic);
        return QStringLiteral("say \"%1\"").arg(phrase);
    }

    QString back()
    {
        pressBack();
        return QStringLiteral("back");
    }

    QString swipe()
    {
        QWidget *area = pick(visible<QWidget>(takesSwipes));
        if (!area)
            return {};
        auto *list = qobject_cast<ListRenderer *>(area);
        const bool across = list ? list->orientation() == Qt::Horizontal : m_rng.bounded(2) == 1;
        const int sign = m_rng.bounded(2) ? 1 : -1;
        if (!across && m_rng.bounded(2)) {
            const int notches = sign * (1 + int(m_rng.bounded(3)));
            const QString what = QStringLiteral("wheel %1 over %2").arg(notches).arg(describe(area));
            wheel(area, notches);
            return what;
        }
        // A finger's quick drag, from a point of the area inside the window.
        const QRect shown = area->visibleRegion().boundingRect();
        const QPoint local(shown.left() + int(m_rng.bounded(quint32(qMax(1, shown.width())))),
            shown.top() + int(m_rng.bounded(quint32(qMax(1, shown.height())))));
        const QPoint from = area->mapTo(&stage(), local);
        const int distance = sign * (60 + int(m_rng.bounded(200)));
        const QPoint step = across ? QPoint(distance / 6, 0) : QPoint(0, distance / 6);
        const QString what = QStringLiteral("swipe %1 %2 over %3")
                                 .arg(across ? QStringLiteral("across") : QStringLiteral("along"))
                                 .arg(distance)
                                 .arg(describe(area));
        QWindow *window = stage().windowHandle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QPoint at = from;
        for (int i = 0; i < 6; ++i) {
            at += step;
            at.setX(qBound(0, at.x(), stage().width() - 1));
            at.setY(qBound(0, at.y(), stage().height() - 1));
            QTest::mouseMove(window, at, 15);
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at, 15);
        return what;
    }

    // The window as a window system resizes it: another profile's size, or
    // the same turned.
    QString resizeWindow()
    {
        QList<QSize> sizes;
        for (const DeviceProfile &profile : DeviceProfile::profiles())
            for (const QSize size : { profile.size, profile.landscapeSize() })
                if (size != stage().size() && !sizes.contains(size))
                    sizes << size;
        if (sizes.isEmpty())
            return {};
        const QSize size = sizes.at(int(m_rng.bounded(quint32(sizes.size()))));
        stage().resize(size);
        return QStringLiteral("window to %1x%2").arg(size.width()).arg(size.height());
    }

    QString act()
    {
        struct Kind
        {
            int weight;
            QString (Monkey::*run)();
        };
        static const Kind kinds[] = {
            { 50, &Monkey::tapSomething },
            { 12, &Monkey::typeSomething },
            { 8, &Monkey::back },
            { 12, &Monkey::swipe },
            { 6, &Monkey::tapAnywhere },
            { 4, &Monkey::longPressSomething },
            { 4, &Monkey::doubleTapSomething },
            { 4, &Monkey::resizeWindow },
            { 16, &Monkey::speak },
        };
        int total = 0;
        for (const Kind &k : kinds)
            total += k.weight;
        // One that applies to what the window shows; back always does.
        for (int tries = 0; tries < 10; ++tries) {
            int roll = int(m_rng.bounded(total));
            for (const Kind &k : kinds) {
                if ((roll -= k.weight) >= 0)
                    continue;
                if (QString done = (this->*k.run)(); !done.isEmpty())
                    return done;
                break;
            }
        }
        return back();
    }

    // The taps --start names, each on the first widget of that object name
    // on show, else on the one a person reads it on ("=TEXT" types TEXT into
    // the focus and presses Enter, ">WORDS" says one of the phrases ListenIn
    // knows and waits until it was heard, "?NAME" is tapped when it comes
    // up); stops at one that does not come up within seconds (the screen
    // differs).
    void steer()
    {
        const QString names = qEnvironmentVariable(MonkeySettings::Start);
        if (names.isEmpty())
            return;
        const auto named = [this](const QString &name) {
            return visible<QWidget>([&](QWidget *w) { return w->objectName() == name; }).value(0);
        };
        // A screen's hints cover it on its first showing; a double tap closes them.
        const auto closeHints = [&](int waitMs) {
            QWidget *hints = nullptr;
            waitUntil(
                [&] { return (hints = named(QStringLiteral("coachOverlay"))) != nullptr; }, waitMs);
            if (hints) {
                doubleTap(hints);
                waitUntil([&] { return !named(QStringLiteral("coachOverlay")); }, 3000);
            }
        };
        for (const QString &name : names.split(u',', Qt::SkipEmptyParts)) {
            closeHints(0);
            if (name.startsWith(u'=')) {
                const QString what = QStringLiteral("type \"%1\", Enter").arg(name.mid(1));
                typeText(name.mid(1));
                pressEnter();
                note(QStringLiteral("steer %1: %2").arg(where(), what));
                pause(kSettleMs);
                check(what);
                if (HasFailure() || !stage().isVisible())
                    return;
                continue;
            }
            if (name.startsWith(u'>')) {
                const QString words = name.mid(1);
                const int heard = m_heard;
                waitUntil([this] { return m_mic != nullptr; }, 3000);
                if (!m_mic || !kSpoken.contains(words)) {
                    note(QStringLiteral("  (no microphone open, or no phrase \"%1\", on %2: the "
                                        "steering ends)")
                             .arg(words, where()));
                    return;
                }
                SpeechClips::speak(words).padded(0.3, 1.0).feed(*m_mic);
                waitUntil([&] { return m_heard > heard; }, 30000);
                const QString what = QStringLiteral("say \"%1\"").arg(words);
                const QString unheard = m_heard > heard ? QString() : QStringLiteral(" (not heard)");
                note(QStringLiteral("steer %1: %2%3").arg(where(), what, unheard));
                check(what);
                if (HasFailure() || !stage().isVisible())
                    return;
                continue;
            }
            // "?NAME": a question that comes up only sometimes (until a box
            // of it was ticked); the steering goes on without it.
            const bool optional = name.startsWith(u'?');
            const QString wanted = optional ? name.mid(1) : name;
            QWidget *target = nullptr;
            waitUntil(
                [&] {
                    target = named(wanted);
                    if (!target)
                        target = findText(wanted);
                    if (!target)
                        scrollIntoSight(wanted);
                    return target != nullptr;
                },
                optional ? 1500 : 3000);
            if (!target && optional)
                continue;
            if (!target) {
                note(QStringLiteral("  (no %1 on show on %2: the steering ends)")
                         .arg(name, where()));
                return;
            }
            // A row below a scrolled list's fold: a person scrolls to it first.
            for (QWidget *w = target->parentWidget(); w; w = w->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    area->ensureWidgetVisible(target);
                    pause(kSettleMs);
                    break;
                }
            // The first screen's hints come after its first paint, which
            // the wait for the target may just have let happen.
            closeHints(0);
            const QString at = where();
            const QString what = QStringLiteral("tap ") + describe(target);
            tap(target);
            note(QStringLiteral("steer %1: %2").arg(at, what));
            pause(kSettleMs);
            check(what);
            if (HasFailure() || !stage().isVisible())
                return;
        }
        // The hints come up with the screen, a moment after it.
        closeHints(1500);
    }

    // A widget of that name shown in a scrolled list but below (or above) its
    // fold, as the drawer's last rows on a short window: a person scrolls to it.
    void scrollIntoSight(const QString &name)
    {
        for (QWidget *w : stage().findChildren<QWidget *>(name)) {
            if (!w->isVisible() || !w->visibleRegion().isEmpty())
                continue;
            for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(up); area && area->isVisible()) {
                    area->ensureWidgetVisible(w);
                    return;
                }
        }
    }

    // --- what the run watches ---

    // The active screen, and the pop-up on top of it when one shows.
    QString where() const
    {
        QString name = activeScreenName();
        if (name.isEmpty())
            name = QStringLiteral("(no screen)");
        const QList<QPointer<QWidget>> &popups = model().popupArray;
        for (auto it = popups.crbegin(); it != popups.crend(); ++it)
            if (*it && (*it)->isVisible())
                return name + u'/' + (*it)->objectName();
        return name;
    }

    void note(const QString &line)
    {
        m_log << line;
        std::printf("monkey: %s\n", qPrintable(line));
        std::fflush(stdout);
        if (const QString path = qEnvironmentVariable(MonkeySettings::Log); !path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(line.toUtf8() + '\n');
        }
    }

    // Fails the step for what the last action brought: a message of the
    // app's, a toast or dialog of an internal failure.
    void check(const QString &after)
    {
        QStringList faults;
        {
            QMutexLocker lock(&s_messagesLock);
            for (const QString &message : std::as_const(s_messages))
                faults << QStringLiteral("the app printed: ") + message;
            s_messages.clear();
        }
        const QStringList shown = toasts();
        for (; m_toastsSeen < shown.size(); ++m_toastsSeen) {
            const QString toast = shown.at(m_toastsSeen);
            note(QStringLiteral("  (toast: %1)").arg(toast.simplified()));
            if (kInternalFailure.match(toast).hasMatch())
                faults << QStringLiteral("an internal failure's toast: ") + toast;
        }
        for (ErrorPopup *popup : visible<ErrorPopup>()) {
            if (m_errorsSeen.contains(popup))
                continue;
            m_errorsSeen.insert(popup);
            faults << QStringLiteral("an error dialog: ") + popup->errorMessage();
        }
        if (faults.isEmpty())
            return;
        ADD_FAILURE()
            << "after " << after.toStdString() << ":\n  "
            << faults.join(QStringLiteral("\n  ")).toStdString() << "\nthe last actions:\n  "
            << m_log.mid(qMax(0, m_log.size() - 30)).join(QStringLiteral("\n  ")).toStdString()
            << "\n"
            << describeScreen().toStdString();
    }

    void writeTally(int actions, bool left) const
    {
        QFile file(QDir(home()).filePath(QLatin1String(MonkeySettings::TallyFile)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QTextStream out(&file);
        out << "actions " << actions << "\nleft " << (left ? 1 : 0) << '\n';
        for (const auto &[name, count] : m_seen)
            out << "screen " << name << ' ' << count << '\n';
    }

    SlotFeeder *m_mic = nullptr;
    int m_heard = 0;
    QRandomGenerator m_rng;
    QStringList m_log;
    std::map<QString, int> m_seen;
    qsizetype m_toastsSeen = 0;
    QSet<ErrorPopup *> m_errorsSeen;
    DesktopViewer m_viewer;
};

TEST_F(Monkey, Taps)
{
    const quint64 seed = qEnvironmentVariable(MonkeySettings::Seed).toULongLong();
    const int round = qEnvironmentVariableIntValue(MonkeySettings::Round);
    const int actions = qEnvironmentVariableIntValue(MonkeySettings::Actions);
    const qint64 until = qEnvironmentVariable(MonkeySettings::Until).toLongLong();
    const quint32 words[] = { quint32(seed), quint32(seed >> 32), quint32(round) };
    m_rng = QRandomGenerator(words, 3);

    // A Saturday morning in Berlin, or the run's start when the server's
    // messages carry real times; each start of the app an hour later.
    Clock::setZone("Europe/Berlin");
    const QByteArray from = qgetenv(MonkeySettings::From);
    const QDateTime first = from.isEmpty()
        ? QDateTime(QDate(2025, 6, 14), QTime(9, 30), QTimeZone(QByteArrayLiteral("Europe/Berlin")))
        : QDateTime::fromMSecsSinceEpoch(from.toLongLong(), QTimeZone::utc());
    Clock::setRunningFrom(first.addSecs(3600 * round));
    // Picked before anything else draws from the seed; no pick, no draw, so
    // the desktop's runs replay as they always did.
    const QString profileName = qEnvironmentVariable(MonkeySettings::Profile);
    DeviceProfile profile = DeviceProfile::desktop();
    if (profileName == QLatin1String("any")) {
        const QList<DeviceProfile> all = DeviceProfile::profiles();
        profile = all.at(int(m_rng.bounded(quint32(all.size()))));
    } else if (!profileName.isEmpty()) {
        profile = DeviceProfile::byName(profileName);
    }
    prepareDesktop();
    startApp(profile);
    prepareVoice();
    note(QStringLiteral("start %1 of seed %2").arg(round).arg(seed)
        + (profileName.isEmpty() ? QString() : QStringLiteral(" as %1").arg(profile.name)));
    check(QStringLiteral("the start"));

    Watchdog watchdog;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, &pulse, [&watchdog] { watchdog.beat(); });
    pulse.start(50);
    watchdog.doing(QStringLiteral("the steering"));
    steer();

    int done = 0;
    bool left = false;
    while (done < actions && !HasFailure()
        && (until == 0 || QDateTime::currentMSecsSinceEpoch() < until)) {
        const QString at = where();
        ++m_seen[at];
        watchdog.doing(QStringLiteral("action %1 on %2").arg(done + 1).arg(at));
        const QString what = act();
        ++done;
        note(QStringLiteral("%1.%2 %3: %4").arg(round).arg(done).arg(at, what));
        watchdog.doing(QStringLiteral("after action %1 on %2: %3").arg(done).arg(at, what));
        pause(kSettleMs);
        check(what);
        if (!stage().isVisible()) {
            note(QStringLiteral("  (the app was left)"));
            left = true;
            break;
        }
    }
    writeTally(done, left);
}

#include "Monkey.moc"
