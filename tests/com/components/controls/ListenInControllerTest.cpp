#include "com/components/controls/ListenInController.h"

#include "com/components/SearchHost.h"
#include "com/model/AppModel.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A header that only counts how often it was asked for its normal look.
class RecordingHost : public QWidget, public SearchHost
{
public:
    void unLoadSearch() override { ++unloads; }
    int unloads = 0;
};

struct StopCase
{
    const char *name;
    bool tap; // else "unloadListenIn" on AppModel
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInControllerStop : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(ListenInControllerStop, EndsListeningOnceAndRestoresTheHost)
{
    RecordingHost host;
    auto *inner = new QWidget(&host); // the header's title row
    auto *control = new ListenInController(inner);
    host.resize(400, 60);
    control->resize(400, 60);
    host.show();

    // Not listening yet: the app's back key reaches nobody.
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(host.unloads, 0);

    control->OnVoiceActivate();
    control->startListening();
    ASSERT_TRUE(control->isListening());
    if (GetParam().tap)
        QTest::mouseClick(control, Qt::LeftButton);
    else
        AppModel::getInstance().dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(host.unloads, 1);
    EXPECT_FALSE(control->isListening());

    // The registration went with it.
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(host.unloads, 1);
    EXPECT_EQ(control->calls().first(), "OnVoiceActivate");
    EXPECT_TRUE(control->calls().contains("removeListenIn"));
}

INSTANTIATE_TEST_SUITE_P(Stops, ListenInControllerStop,
    ::testing::Values(StopCase { "Tap", true }, StopCase { "UnloadListenIn", false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
