/*
 * Counts change signals with a spy. A manual notice uses no backend and signals once per
 * notifyChanged(), while a system notice stays silent after start() as long as nothing has
 * changed.
 */
#include "network/NetworkChangeNotice.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(NetworkChangeNoticeTest, ManualNoticeComesOnlyWhenRaised)
{
    NetworkChangeNotice notice(NetworkChangeNotice::Source::Manual);
    QSignalSpy spy(&notice, &NetworkChangeNotice::networkChanged);
    EXPECT_FALSE(notice.usesBackend());
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    notice.notifyChanged();
    notice.notifyChanged();
    EXPECT_EQ(spy.count(), 2);
}

TEST(NetworkChangeNoticeTest, SystemNoticeStartsWithoutAChange)
{
    // With a backend or with the poll, nothing changed yet: no notice.
    NetworkChangeNotice notice;
    QSignalSpy spy(&notice, &NetworkChangeNotice::networkChanged);
    notice.start();
    // A repeated start() must not signal either; the zero count covers both calls.
    notice.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
