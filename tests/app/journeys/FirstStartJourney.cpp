#include "JourneyApp.h"
#include "JourneyRun.h"

#include "com/views/Homescreen.h"

namespace {

class FirstStart : public JourneyApp
{
};

TEST_F(FirstStart, FirstLaunch)
{
    startApp();
    EXPECT_TRUE(screen<Homescreen>() != nullptr);
    shot(QStringLiteral("first-launch"));
}

TEST_F(FirstStart, SecondLaunch)
{
    startApp();
    shot(QStringLiteral("second-launch"));
}

} // namespace

TEST(Journey, FirstStart)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("FirstStart.FirstLaunch")));
    ASSERT_TRUE(run.run(QStringLiteral("FirstStart.SecondLaunch")));
}
