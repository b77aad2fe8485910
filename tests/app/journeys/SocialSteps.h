#pragma once

#include "JourneyRun.h"

#include <gtest/gtest.h>

// The social journey's steps, for the journey and for the exerciser's
// signed-in start: Ann (home "a") and Bob (home "b") sign up through the
// app's screens with the codes the server mails, become buddies, Ann shares
// a note with its picture, and they chat. The run's server must be up.
testing::AssertionResult runSocialSteps(JourneyRun &run);
