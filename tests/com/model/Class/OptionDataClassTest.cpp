#include "com/model/Class/OptionDataClass.h"

#include <any>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

const OptionDataClass *addressOf(const std::any &payload)
{
    return std::any_cast<OptionDataClass>(&payload);
}

} // namespace

// An answer's payload is made on the database's thread and dropped on the UI
// thread: the block it leaves is the next payload's, wherever that is made.
TEST(OptionDataClassTest, APayloadDroppedOnAnotherThreadLeavesItsBlockForTheNext)
{
    const OptionDataClass *made = nullptr;
    std::any payload;
    std::thread([&] {
        payload = std::any(std::in_place_type<OptionDataClass>);
        made = addressOf(payload);
    }).join();
    payload.reset();

    std::any next(std::in_place_type<OptionDataClass>);
    EXPECT_EQ(addressOf(next), made);
}

// More payloads alive than blocks kept: each has its own block and its own
// values, and every one can be dropped.
TEST(OptionDataClassTest, PayloadsAliveAtOnceNeverShareABlock)
{
    // Each with the number it was given.
    std::vector<std::pair<std::unique_ptr<OptionDataClass>, int>> alive;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i) {
            const int n = 100 * round + i;
            alive.emplace_back(std::make_unique<OptionDataClass>(), n);
            alive.back().first->Action = QString::number(n);
            alive.back().first->resultArr = { n };
        }
        std::set<const OptionDataClass *> blocks;
        for (const auto &[data, n] : alive) {
            blocks.insert(data.get());
            EXPECT_EQ(data->Action, QString::number(n));
            EXPECT_EQ(data->resultArr, QVariantList { n });
        }
        EXPECT_EQ(blocks.size(), alive.size());
        alive.resize(5); // the rest go back, more than are kept
    }
}
