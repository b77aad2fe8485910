#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the run (MonkeyMain) hands each start of the app, by environment:
// the seed, which start of the app this is, how many actions are left and
// until when, where its clock starts, the window's profile, and the file the
// start writes its tally to.
namespace MonkeySettings {

inline constexpr const char *Seed = "TOVRA_MONKEY_SEED";
inline constexpr const char *Round = "TOVRA_MONKEY_ROUND";
inline constexpr const char *Actions = "TOVRA_MONKEY_ACTIONS";
// Milliseconds since the epoch; 0 for no end but the count.
inline constexpr const char *Until = "TOVRA_MONKEY_UNTIL";
// Milliseconds since the epoch the app's clock runs from at the first start;
// unset for the fixed day of a plain run.
inline constexpr const char *From = "TOVRA_MONKEY_FROM";
// The device profile the app's window starts in: a profile's name, "any"
// for the seed's pick at each start; unset for the desktop's.
inline constexpr const char *Profile = "TOVRA_MONKEY_PROFILE";
// Comma-separated object names each start taps in turn before acting at
// random (the drawer, then a row of it: a screen a run reaches rarely);
// none when unset.
inline constexpr const char *Start = "TOVRA_MONKEY_START";
// Seconds the event loop may stay away before the window counts as stuck;
// 5 when unset.
inline constexpr const char *HangSeconds = "TOVRA_MONKEY_HANG_SECONDS";
// The speech model folder whose grammar knows the phrases below; the run
// makes it once, so a model still loading as one start ends finds it.
inline constexpr const char *Grammar = "TOVRA_MONKEY_GRAMMAR";
// What a person says to ListenIn: its commands, and the answers to its
// questions. The recogniser knows only these.
inline const QStringList Spoken {
    QStringLiteral("remind me to call mom tomorrow at seven am"),
    QStringLiteral("schedule lunch with bob on friday at noon"),
    QStringLiteral("make a to do list for the trip"),
    QStringLiteral("call anna on mobile"),
    QStringLiteral("text anna saying running late"),
    QStringLiteral("email anna"),
    QStringLiteral("open calculator"),
    QStringLiteral("search milk"),
    QStringLiteral("weather in berlin"),
    QStringLiteral("navigate to the station"),
    QStringLiteral("yes"),
    QStringLiteral("no"),
};
// A file every start appends its actions to; none when unset.
inline constexpr const char *Log = "TOVRA_MONKEY_LOG";
// The tally file, relative to the home: "actions N", "left 0|1", then one
// "screen NAME COUNT" line for each screen (and pop-up) seen.
inline constexpr const char *TallyFile = "monkey-tally.txt";

} // namespace MonkeySettings
