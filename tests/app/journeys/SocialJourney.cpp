// Two people, side by side, each with the app on a phone of their own and the
// server between them: both sign up with the codes mailed to them, become
// buddies, share a note with its picture and chat, as they would
// (SocialSteps.cpp).

#include "JourneyRun.h"
#include "SocialSteps.h"

TEST(Journey, Social)
{
    JourneyRun run;
    ASSERT_TRUE(run.startServer());
    ASSERT_TRUE(runSocialSteps(run));
}
