/*
 * Feeds spoken sentences to AppLaunchCommand::CheckAppLaunch and compares answer, item type and
 * broadcast with a table. One parameterized test serves the whole table: the probe listens, the
 * command runs, and expectContextOutcome judges the result against the row.
 */
#include "com/components/controls/command/voice/type/AppLaunchCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

constexpr const char *kUnchanged = VoiceCommandTest::kUnchanged;

class AppLaunchCommandCases : public VoiceCommandTest,
                              public ::testing::WithParamInterface<ContextCase>
{
};

// An app launch never writes the item type.
TEST_P(AppLaunchCommandCases, AnswersAndBroadcastsTheAppName)
{
    const ContextCase &c = GetParam();
    // Created before the call, so that it can hear what the call broadcasts.
    VoiceBusProbe probe;
    const bool answer = AppLaunchCommand::CheckAppLaunch(spoken(c.sentence), c.execute);
    expectContextOutcome(c, answer, probe, "LAUNCH_APP_RESPONSE");
}

// Words in front of the trigger stay in the app name: "please launch maps" gives "please maps".
// The first field becomes the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sentences, AppLaunchCommandCases,
    ::testing::Values(ContextCase { "open_calculator", "open calculator", true, true, kUnchanged,
                          "Launch calculator", "calculator" },
        ContextCase { "launch_maps", "please launch maps", true, true, kUnchanged,
            "Launch please maps", "please maps" },
        // Only the first " open " and the first " launch " go.
        ContextCase { "launch_and_open", "launch and open camera", true, true, kUnchanged,
            "Launch and camera", "and camera" },
        ContextCase { "reminder_excludes", "open the reminder", true, false, kUnchanged },
        ContextCase { "todo_excludes", "open my todo", true, false, kUnchanged },
        ContextCase { "open_alone", "open", true, false, kUnchanged },
        ContextCase { "open_needs_its_blanks", "reopen notes", true, false, kUnchanged },
        ContextCase { "test_mode", "open maps", false, true, kUnchanged }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
