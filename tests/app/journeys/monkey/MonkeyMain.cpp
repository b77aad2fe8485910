#include "JourneyApp.h"
#include "JourneyRun.h"
#include "MonkeySettings.h"
#include "SocialSteps.h"
#include "app/DesktopApp.h"
#include "support/SpeechClips.h"
#include "ui/DeviceProfile.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

// A seeded random exerciser of the real app, run by hand (no ctest case):
//
//   tovra_monkey [--seed N] [--actions M] [--seconds S] [--log FILE] [--signed-in]
//                [--profile NAME|any] [--start NAME,NAME...] [--hang S]
//
// The run starts the server and Dropbox stand-ins as the journeys do, then
// the app in a scratch home (this program again, as a journey step), which
// taps, types, swipes, goes back, resizes the window and, while ListenIn
// listens, speaks its commands into the microphone, at random from the
// seed until M actions (300) are done or S seconds have passed. The window
// starts in the desktop's profile, in the one --profile names, or with
// "any" in one the seed picks at each start (a tablet's or a dense phone's
// layouts, which a resize alone never brings). Back on the
// last screen leaves the app; the next start goes on in the same home. The
// same seed replays the same actions. A crash, a sanitizer's report, a
// message the app prints, a toast or dialog of an internal failure, or an
// event loop that does not come back within 5 s (--hang S: within S, for
// the slower sanitized build) fails the run, with the actions that led
// there. --log keeps every start's actions in FILE.
//
// --signed-in first runs the social journey's steps (SocialSteps.h): Ann and
// Bob sign up through the app's screens, become buddies, Ann shares a note
// and they chat; the exerciser then goes on in the home of one of them, the
// seed's pick. Their messages carry the server's real time, so the app's
// clock runs from the moment the run began rather than a fixed day; a replay
// then sees other dates.
//
// --start taps the widgets of those object names (or texts) in turn at each
// start of the app, before the random actions, to begin where a run seldom gets
// (e.g. "drawer,hSchedule" for the week; "Search,txtField,=milk" types
// "milk" into the field and presses Enter; "ListenIn,?Start Listening,>search
// milk,ctrlListenIn" taps "Start Listening" when ListenIn asks first, says
// "search milk" and stops listening); it draws nothing from the seed.

namespace {

struct Options
{
    quint64 seed = 0;
    int actions = 300;
    int seconds = 0;
    int hang = 0;
    QString log;
    QString profile;
    QString start;
    bool signedIn = false;
};
Options s_options;

const char *kUsage
    = "usage: tovra_monkey [--seed N] [--actions M] [--seconds S] [--log FILE] [--signed-in]\n"
      "                    [--profile NAME|any] [--start NAME,NAME...] [--hang S]\n";

bool parse(int argc, char **argv, Options *options)
{
    options->seed = QRandomGenerator::system()->generate();
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--signed-in") {
            options->signedIn = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        bool ok = false;
        const QByteArray value(argv[++i]);
        if (flag == "--seed")
            options->seed = value.toULongLong(&ok);
        else if (flag == "--actions")
            options->actions = value.toInt(&ok);
        else if (flag == "--seconds")
            options->seconds = value.toInt(&ok);
        else if (flag == "--hang") {
            options->hang = value.toInt(&ok);
            ok = ok && options->hang > 0;
        } else if (flag == "--log") {
            options->log = QFile::decodeName(value);
            ok = !value.isEmpty();
        } else if (flag == "--start") {
            options->start = QString::fromUtf8(value);
            ok = !value.isEmpty();
        } else if (flag == "--profile") {
            options->profile = QString::fromUtf8(value);
            ok = options->profile == QLatin1String("any")
                || DeviceProfile::byName(options->profile).isValid();
        }
        if (!ok || options->actions < 0 || options->seconds < 0)
            return false;
    }
    return true;
}

// The offscreen platform's screen is 800x600 by default, smaller than most
// profiles' windows: Qt finds no window under a gesture's spot off that
// screen, as no desktop would. One screen that holds every profile's window.
void useLargeScreen(const QTemporaryDir &dir)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString path = dir.filePath(QStringLiteral("offscreen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"screens": [{"name": "monkey", "x": 0, "y": 0, "width": 2560,)"
               R"( "height": 2560, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

} // namespace

TEST(MonkeyRun, Run)
{
    const Options &o = s_options;
    std::printf("monkey: seed %llu, %d actions%s\n", static_cast<unsigned long long>(o.seed),
        o.actions, o.seconds ? qPrintable(QStringLiteral(" or %1 s").arg(o.seconds)) : "");
    std::printf("monkey: replay with: %s --seed %llu --actions %d%s%s%s%s\n",
        qPrintable(QCoreApplication::applicationFilePath()),
        static_cast<unsigned long long>(o.seed), o.actions, o.signedIn ? " --signed-in" : "",
        o.profile.isEmpty() ? "" : qPrintable(QStringLiteral(" --profile ") + o.profile),
        o.start.isEmpty() ? "" : qPrintable(QStringLiteral(" --start ") + o.start),
        o.hang ? qPrintable(QStringLiteral(" --hang %1").arg(o.hang)) : "");
    std::fflush(stdout);

    JourneyRun run;
    const SpeechGrammarFolder grammar(MonkeySettings::Spoken);
    if (grammar.isValid())
        qputenv(MonkeySettings::Grammar, QFile::encodeName(grammar.path()));
    else
        qunsetenv(MonkeySettings::Grammar);
    ASSERT_TRUE(run.startServer());
    // The app's clock runs from a fixed day, an hour later at each start;
    // the stand-in would refuse its signed requests by their timestamps.
    ASSERT_TRUE(run.startDropbox({ QStringLiteral("--any-timestamp") }));
    QString instance = QStringLiteral("a");
    qunsetenv(MonkeySettings::From);
    if (o.signedIn) {
        std::printf("monkey: Ann and Bob sign up, become buddies, share a note and chat\n");
        std::fflush(stdout);
        ASSERT_TRUE(runSocialSteps(run)) << "the signed-in start";
        instance = o.seed % 2 ? QStringLiteral("b") : QStringLiteral("a");
        qputenv(MonkeySettings::From, QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
        std::printf("monkey: on %s's phone\n", instance == u'a' ? "Ann" : "Bob");
        std::fflush(stdout);
    }
    const qint64 until = o.seconds ? QDateTime::currentMSecsSinceEpoch() + o.seconds * 1000LL : 0;
    qputenv(MonkeySettings::Seed, QByteArray::number(o.seed));
    qputenv(MonkeySettings::Until, QByteArray::number(until));
    if (o.profile.isEmpty())
        qunsetenv(MonkeySettings::Profile);
    else
        qputenv(MonkeySettings::Profile, o.profile.toUtf8());
    if (o.hang)
        qputenv(MonkeySettings::HangSeconds, QByteArray::number(o.hang));
    else
        qunsetenv(MonkeySettings::HangSeconds);
    if (o.start.isEmpty())
        qunsetenv(MonkeySettings::Start);
    else
        qputenv(MonkeySettings::Start, o.start.toUtf8());
    if (!o.log.isEmpty()) {
        QFile::remove(o.log);
        qputenv(MonkeySettings::Log, QFile::encodeName(QFileInfo(o.log).absoluteFilePath()));
    }

    const QString tally
        = QDir(run.home(instance)).filePath(QLatin1String(MonkeySettings::TallyFile));
    std::map<QString, int> seen;
    int done = 0;
    int round = 0;
    while (done < o.actions && (until == 0 || QDateTime::currentMSecsSinceEpoch() < until)) {
        QFile::remove(tally);
        const int left = o.actions - done;
        qputenv(MonkeySettings::Round, QByteArray::number(round));
        qputenv(MonkeySettings::Actions, QByteArray::number(left));
        // A backstop only: a stuck window ends its step within seconds.
        int timeoutMs = 180000 + left * 5000;
        if (o.seconds)
            timeoutMs = std::min(timeoutMs, 180000 + o.seconds * 1000);
        ASSERT_TRUE(run.run({ { QStringLiteral("Monkey.Taps"), instance } }, timeoutMs))
            << "seed " << o.seed << ", start " << round << " of the app";

        QFile file(tally);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "start " << round << " left no tally";
        QTextStream in(&file);
        int actions = 0;
        while (!in.atEnd()) {
            const QStringList words = in.readLine().split(u' ');
            if (words.value(0) == QLatin1String("actions"))
                actions = words.value(1).toInt();
            else if (words.value(0) == QLatin1String("screen") && words.size() == 3)
                seen[words.at(1)] += words.at(2).toInt();
        }
        done += actions;
        ++round;
        if (actions == 0)
            break;
    }

    std::vector<std::pair<QString, int>> screens(seen.begin(), seen.end());
    std::stable_sort(screens.begin(), screens.end(),
        [](const auto &a, const auto &b) { return a.second > b.second; });
    std::printf("monkey: seed %llu: %d actions in %d starts of the app; acted on:\n",
        static_cast<unsigned long long>(o.seed), done, round);
    for (const auto &[name, count] : screens)
        std::printf("monkey:   %5d  %s\n", count, qPrintable(name));
    std::fflush(stdout);
}

// Two roles in one program, as the journeys' runner: started by hand it runs
// the exerciser; started by it, with a step's home in the environment, it is
// the app.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);

    const QByteArray home = qgetenv(JourneyApp::HomeVariable);
    std::optional<QTemporaryDir> scratch;
    if (home.isEmpty()) {
        if (!parse(argc, argv, &s_options)) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (GTEST_FLAG_GET(filter) == "*")
            GTEST_FLAG_SET(filter, "MonkeyRun.*");
        scratch.emplace();
        qputenv("HOME", scratch->path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", scratch->path().toUtf8());
        useLargeScreen(*scratch);
    } else {
        DesktopApp::keepFilesPrivate();
        JourneyApp::enterHome(home);
    }

    int noArguments = 1;
    QApplication app(noArguments, argv);
    if (!home.isEmpty()) {
        QApplication::setApplicationName(QStringLiteral("Tovra"));
        QApplication::setOrganizationName(QStringLiteral("Tovra"));
        JourneyApp::applyRunSettings();
    }
    return RUN_ALL_TESTS();
}
