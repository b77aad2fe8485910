// Spoken phrases per second through the voice controller's command chain,
// createActivity(text, execute), over a fixed list that reaches every
// recogniser and every item form, and one 10,000-word phrase.
//
// Everything past the chain is a sink: the data stores, the item search and
// the answer pop-up are no-ops in a ListenInCore subclass, the browser opener
// only counts, and the native side (voice context, camera, toasts) is a
// bridge that answers nothing. The clock is fixed so every run parses the
// same dates.
//
// Execute: createActivity(text, true), as a spoken command runs. Test: the
// same list with execute false, as the heard pieces are sorted. LongPhrase:
// one 10,000-word item phrase, executed. Recognisers: the chain's checks
// alone, in its order and in test mode, on the list's prepared texts.

#include "BenchDatabase.h"
#include "clock/Clock.h"
#include "com/components/controls/ListenInCore.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/type/AppLaunchCommand.h"
#include "com/components/controls/command/voice/type/CallCommand.h"
#include "com/components/controls/command/voice/type/ContactSearchCommand.h"
#include "com/components/controls/command/voice/type/EmailCommand.h"
#include "com/components/controls/command/voice/type/GeographicCommand.h"
#include "com/components/controls/command/voice/type/ItemSearchCommand.h"
#include "com/components/controls/command/voice/type/SMSCommand.h"
#include "com/components/controls/command/voice/type/WebCommands.h"
#include "native/NativeBridge.h"
#include "ui/SystemBrowser.h"

#include <QApplication>
#include <QObject>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

// Every recogniser of the chain, in the forms people say them, then the
// items: reminders, events and to-do lists with their repeat and until forms.
const QStringList &phrases()
{
    // Built on the first call and kept for the whole process, so later calls hand out the same
    // list by reference. The callers fetch it outside their timed loops, so building the strings
    // is not measured. A phrase added here changes the work of a pass, and with it every rate and
    // count that Execute, Test and Recognisers report. The list holds 116 phrases.
    static const QStringList list = {
        // Map, weather and route.
        QStringLiteral("show me the map of paris"),
        QStringLiteral("where is central park"),
        QStringLiteral("map of new york"),
        QStringLiteral("weather in london"),
        QStringLiteral("what is the weather in berlin"),
        QStringLiteral("weather forecast for tokyo"),
        QStringLiteral("temperature in madrid"),
        QStringLiteral("directions to the airport"),
        QStringLiteral("navigate to fifth avenue"),
        QStringLiteral("route from home to office"),
        QStringLiteral("directions from london to paris"),
        QStringLiteral("navigate me from the station to the hotel"),
        // Call.
        QStringLiteral("call anna"),
        QStringLiteral("call anna on mobile"),
        QStringLiteral("call john at work"),
        QStringLiteral("call mom at home"),
        QStringLiteral("connect to john on cell"),
        QStringLiteral("call anna on her mobile"),
        // Text message.
        QStringLiteral("text anna saying running late"),
        QStringLiteral("send a message to john saying i will be late"),
        QStringLiteral("text anna on her mobile saying hi"),
        QStringLiteral("tell mom that i am home"),
        QStringLiteral("write to anna saying hello"),
        // E-mail.
        QStringLiteral("email anna about the party"),
        QStringLiteral("send an email to john"),
        QStringLiteral("send mail to sarah at work"),
        QStringLiteral("email mom at home"),
        QStringLiteral("email anna and ben"),
        // Contact look-up.
        QStringLiteral("what is anna's mobile number"),
        QStringLiteral("what is the email address of anna"),
        QStringLiteral("get me the home address of sarah"),
        QStringLiteral("contact number of bob"),
        QStringLiteral("find the email id of my sister"),
        QStringLiteral("what is the work email of anna"),
        // Item search.
        QStringLiteral("search milk"),
        QStringLiteral("search for groceries"),
        QStringLiteral("please search milk and search bread"),
        QStringLiteral("search receipts"),
        QStringLiteral("search for the rent"),
        // App launch.
        QStringLiteral("open calculator"),
        QStringLiteral("launch camera"),
        QStringLiteral("please launch maps"),
        QStringLiteral("open music player"),
        QStringLiteral("launch and open camera"),
        // Web, encyclopedia, images and news.
        QStringLiteral("search the web for pizza recipes"),
        QStringLiteral("search google for pizza"),
        QStringLiteral("search wikipedia for albert einstein"),
        QStringLiteral("wiki black holes"),
        QStringLiteral("who is the president of france"),
        QStringLiteral("what is the capital of france"),
        QStringLiteral("show images of cats on bing"),
        QStringLiteral("pictures of the eiffel tower"),
        QStringLiteral("news about elections"),
        QStringLiteral("where is the station"),
        // Reminders.
        QStringLiteral("remind me to buy milk"),
        QStringLiteral("remind me to call mom tomorrow at 9 am"),
        QStringLiteral("remind me to pay rent every month"),
        QStringLiteral("remind me to take pills every day at 8 pm"),
        QStringLiteral("remind me to water plants every alternate day"),
        QStringLiteral("remind me to call dad every 3 days"),
        QStringLiteral("remind me to renew passport every 5 years"),
        QStringLiteral("remind me to stretch every morning"),
        QStringLiteral("remind me to drink water every 2 hours"),
        QStringLiteral("remind me to take medicine for the next 3 days"),
        QStringLiteral("remind me to jog till friday"),
        QStringLiteral("remind me to diet till june 2030"),
        QStringLiteral("remind me to read till the end of the month"),
        QStringLiteral("remind me to practise piano until next week"),
        QStringLiteral("remind me to study till mid june"),
        QStringLiteral("remind me to walk till next 2 weeks"),
        QStringLiteral("remind me to save till christmas"),
        QStringLiteral("remind me at midnight to lock the door"),
        QStringLiteral("remind me tonight to pay the bill"),
        QStringLiteral("remind me in the afternoon to call the bank"),
        QStringLiteral("set a reminder for lunch at 12 noon"),
        QStringLiteral("set a reminder to send cards every christmas"),
        QStringLiteral("remind me to buy a gift before thanksgiving"),
        QStringLiteral("remind me daily to take vitamins"),
        QStringLiteral("remind me weekly to clean the house"),
        // Events and appointments.
        QStringLiteral("meeting with john on friday at 3 pm"),
        QStringLiteral("meeting tomorrow from 4 pm to 5:30 pm"),
        QStringLiteral("create a meeting tomorrow"),
        QStringLiteral("dinner with anna"),
        QStringLiteral("lookup info paris tomorrow at 5 pm"),
        QStringLiteral("schedule a meeting tomorrow at 10 am"),
        QStringLiteral("create an event team lunch next friday at 1 pm"),
        QStringLiteral("add an appointment with the dentist next tuesday"),
        QStringLiteral("schedule gym every monday at 9 am"),
        QStringLiteral("meeting from 5 pm to 7 pm"),
        QStringLiteral("meeting monday wednesday and friday at 6 pm"),
        QStringLiteral("meeting today and tomorrow at 9 am"),
        QStringLiteral("meeting day after tomorrow at 10 am"),
        QStringLiteral("schedule a party on the last weekend of june"),
        QStringLiteral("appointment with the doctor on march 3rd 2030"),
        QStringLiteral("schedule a review every alternate week"),
        QStringLiteral("schedule football every thurs"),
        QStringLiteral("schedule a trip every june"),
        QStringLiteral("schedule a club every 2nd monday"),
        QStringLiteral("schedule swimming from monday till friday"),
        QStringLiteral("schedule a standup every day at 10 am till june"),
        QStringLiteral("event parade on independence day"),
        QStringLiteral("schedule a budget review monthly"),
        QStringLiteral("schedule a car service yearly"),
        QStringLiteral("schedule yoga every monday for the next 3 weeks"),
        QStringLiteral("schedule a hike on the first weekend of july"),
        QStringLiteral("schedule a dinner at 7:30 pm"),
        QStringLiteral("schedule a call at 5pm"),
        // To-do lists.
        QStringLiteral("create a todo list groceries with milk, eggs and bread"),
        QStringLiteral("make a list party with cake and juice and chips"),
        QStringLiteral("create todo list errands with post office"),
        QStringLiteral("create a todo list shop with items soap and towels"),
        QStringLiteral("make a playlist with songs"),
        QStringLiteral("create a todo list camping with"),
        // Nothing the chain takes.
        QStringLiteral("hello there"),
        QStringLiteral("thank you very much"),
        QStringLiteral("the quick brown fox jumps over the lazy dog"),
    };
    return list;
}

// An item phrase of 10,000 words: a reminder with a long title that ends in
// a repeat and an until clause.
QString longPhrase()
{
    QStringList words { QStringLiteral("remind"), QStringLiteral("me"), QStringLiteral("to") };
    // Seventeen words without digits, cycled by the loop below.
    const QStringList filler = QStringLiteral(
        "water the plants and feed the cat then sort the mail pay the bills call the bank")
                                   .split(QLatin1Char(' '));
    // The bound is on the size of the list, not on i. Three words are there already, so the loop
    // adds 9,991 and stops at 9,994. i only picks the filler word and wraps after the seventeenth,
    // so i = 17 gives "water" again.
    for (int i = 0; words.size() < 9'994; ++i)
        words << filler[i % filler.size()];
    words << QStringLiteral("every") << QStringLiteral("monday") << QStringLiteral("at")
          << QStringLiteral("9") << QStringLiteral("am") << QStringLiteral("till")
          << QStringLiteral("june");
    return words.mid(0, 10'000).join(QLatin1Char(' '));
}

// The native side: every call is taken and nothing answers.
class SilentBridge : public NativeBridge
{
public:
    // The bridge is one slot for the whole process: the constructor puts this object in it and the
    // destructor empties it. Two of these alive together would leave the slot empty as soon as the
    // first one went, so each benchmark holds a single one, inside its Sinks.
    SilentBridge() { NativeBridge::install(this); }
    ~SilentBridge() override { NativeBridge::install(nullptr); }
    // Adds up over all iterations of a run and is not set back between passes.
    int calls = 0;

protected:
    QVariant invoke(NativeContext &, const QString &, const QVariantList &) override
    {
        // An invalid QVariant is what the caller gets for any method name, so a caller that
        // converts the result sees that type's default value.
        ++calls;
        return {};
    }
};

// The controller with its stores, search and pop-up as counters.
class SinkCore : public ListenInCore
{
public:
    using ListenInCore::ListenInCore;
    // Like the bridge's count, these three run on from pass to pass. Each benchmark call makes a
    // new core, so they start at 0 for every run.
    int stored = 0;
    int searched = 0;
    int answered = 0;

protected:
    // These overrides cut the chain off after the parsing: the command is recognised and its
    // option data worked out, and then only a number goes up. Without them the timing would
    // include whatever the base class does to store, search or answer.
    void storeEventReminder(const OptionDataClass &) override { ++stored; }
    void storeTodo(const OptionDataClass &) override { ++stored; }
    void searchItems(const QString &) override { ++searched; }
    void showResponse(const QString &, const QString &) override { ++answered; }
};

// The surroundings a benchmark needs, set up by the constructor and taken down by the destructor.
// It must be declared before the core: locals go in reverse order, so the core is destroyed while
// the clock, the bridge and the opener are still in place.
struct Sinks
{
    // A Wednesday at 14:20 Berlin summer time, which is 12:20 UTC. The zone is given twice, once
    // for the moment itself and once as the name handed to the clock; change both together.
    Sinks()
        : clock(QDateTime(QDate(2025, 6, 11), QTime(14, 20), QTimeZone("Europe/Berlin")),
            "Europe/Berlin")
    {
        // Returning true tells the caller that the page was opened. The lambda holds this object's
        // address, so the opener must not outlive it.
        SystemBrowser::setOpener([this](const QUrl &) {
            ++opened;
            return true;
        });
    }
    ~Sinks()
    {
        // The destructor's body runs before the members are destroyed, so the opener is taken out
        // while the count it writes to still exists.
        SystemBrowser::setOpener(nullptr);
        // The shared event instance goes too, so what one benchmark left on it does not reach the
        // next.
        VoiceCommandEvent::destroyInstance();
    }
    // Members are destroyed from the last to the first: the bridge is uninstalled first and the
    // fixed clock ends after it.
    ScopedClock clock;
    SilentBridge bridge;
    int opened = 0;
};

// The counters do not cover the same span. "taken" is the result of the last pass alone, while the
// other three are totals over all iterations. With 20 iterations that each store 50 items,
// "stored" shows 1000. Compare them between runs only after dividing by the iterations.
void report(benchmark::State &state, const Sinks &sinks, const SinkCore &core, int taken)
{
    state.counters["taken"] = taken;
    state.counters["stored"] = core.stored;
    state.counters["opened"] = sinks.opened;
    state.counters["native"] = sinks.bridge.calls;
    // Names the unit behind the items per second.
    state.SetLabel("phrases");
}

void runList(benchmark::State &state, bool execute)
{
    Sinks sinks;
    QObject owner;
    // One controller serves all the phrases and passes, so anything it keeps from one phrase is
    // there for the next, as in a running app. Its owner is declared first and therefore outlives
    // it.
    SinkCore core(&owner);
    const QStringList &list = phrases();
    int taken = 0;
    for (auto _ : state) {
        // Starting again at 0 keeps the count to one pass, whatever number of iterations the
        // library picks.
        taken = 0;
        for (const QString &phrase : list)
            taken += core.createActivity(phrase, execute) ? 1 : 0;
        benchmark::DoNotOptimize(taken);
    }
    // An item is one phrase, not one pass: 10 iterations over 116 phrases count as 1,160 items.
    state.SetItemsProcessed(state.iterations() * list.size());
    report(state, sinks, core, taken);
}

void Execute(benchmark::State &state)
{
    runList(state, true);
}
// The macro registers the function during static initialisation, before main runs, so main has
// nothing to list.
BENCHMARK(Execute);

void Test(benchmark::State &state)
{
    runList(state, false);
}
BENCHMARK(Test);

void LongPhrase(benchmark::State &state)
{
    Sinks sinks;
    QObject owner;
    SinkCore core(&owner);
    // Built once, ahead of the timed loop, so joining the words is not measured.
    const QString phrase = longPhrase();
    int taken = 0;
    // There is a single phrase, so the count is 1 or 0: whether the chain took it.
    for (auto _ : state)
        taken = core.createActivity(phrase, true) ? 1 : 0;
    // One phrase per iteration, so the iterations are the items.
    state.SetItemsProcessed(state.iterations());
    // The words are joined by single blanks, so there is one word more than there are blanks:
    // 9,999 blanks make 10,000 words.
    state.counters["words"] = double(phrase.count(QLatin1Char(' ')) + 1);
    report(state, sinks, core, taken);
}
BENCHMARK(LongPhrase)->Unit(benchmark::kMillisecond);

void Recognisers(benchmark::State &state)
{
    // No controller is made here, but the checks are still run with the fixed clock, the silent
    // bridge and the counting opener around them.
    Sinks sinks;
    using Check = bool (*)(const QString &, bool);
    // The order is part of the measurement, because the first check that accepts a text ends the
    // search for it. A text taken by the second check never reaches the other six, and one that
    // nobody takes costs all eight. Keep it in step with the controller's chain, or the figures no
    // longer describe it.
    const Check chain[] = {
        &GeographicCommand::CheckGeographicCommand,
        &CallCommand::CheckCallCommand,
        &SMSCommand::CheckSMSCommand,
        &EmailCommand::CheckEmailCommand,
        &ContactSearchCommand::CheckContactSearchCommand,
        &ItemSearchCommand::SearchItemCommands,
        &AppLaunchCommand::CheckAppLaunch,
        &WebCommands::CheckWebCommands,
    };
    // The texts as the chain hands them on: lower case, framed by blanks.
    QStringList texts;
    VoicePhraseParser parser;
    for (const QString &phrase : phrases()) {
        // The parser leaves its prepared text in strInput, so it is copied out before the next
        // phrase goes in. All of this happens before the timed loop: the checks are measured
        // without the preparation.
        parser.SplitData(phrase.toLower() + QLatin1Char(' '));
        texts << parser.strInput;
    }
    int taken = 0;
    for (auto _ : state) {
        taken = 0;
        for (const QString &text : texts) {
            for (const Check check : chain) {
                if (check(text, false)) {
                    ++taken;
                    // Leaves only the loop over the checks; the next text starts again at the
                    // first one.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(taken);
    }
    // Counted per text, not per check, so the rate can be set beside that of Test, which goes
    // through the same phrases.
    state.SetItemsProcessed(state.iterations() * texts.size());
    state.counters["taken"] = taken;
    state.SetLabel("phrases");
}
BENCHMARK(Recognisers);

} // namespace

// These benchmarks have no reference side, so they go through the library's own runner and report
// plain times and rates, not ratios.
int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    // The platform plugin is chosen while the QApplication is constructed, so this has to be set
    // before it. It replaces any value from the caller's environment, and the run needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Takes the library's own flags, such as a filter, out of the arguments. It must come before
    // the run, which acts on them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
