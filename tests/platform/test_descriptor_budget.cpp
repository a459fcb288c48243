// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "common/SoftDescriptorLimit.h"
#include "platform/DescriptorBudget.h"

namespace {

TEST(DescriptorBudget, EachKindTakesAQuarterOfTheLimitAtMostSixtyFour) {
    const struct {
        int limit, perKind;
    } cases[] = {{0, 1}, {3, 1}, {8, 2}, {64, 16}, {100, 25}, {256, 64}, {1024, 64}, {524288, 64}};
    for (const auto& c : cases) EXPECT_EQ(DescriptorBudget::PerKind(c.limit), c.perKind) << c.limit;
}

TEST(DescriptorBudget, TakingMoreMustLeaveTheReserveFree) {
    constexpr int kept = DescriptorBudget::kKeptFree;
    const struct {
        int limit, inUse, more;
        bool leaves;
    } cases[] = {
        {64, 64 - kept - 1, 1, true},
        {64, 64 - kept, 1, false},
        {64, 64 - kept, 0, true},
        {64, 64, 1, false},
        {1024, 40, 1, true},
        {16, 2, 1, false},
        {64, -1, 1, true},  // not counted: the limit alone decides
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptorBudget::LeavesEnough(c.limit, c.inUse, c.more), c.leaves)
            << c.limit << " " << c.inUse << " " << c.more;
}

TEST(DescriptorBudget, TheSoftLimitRisesToTheHardOne) {
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    if (now.rlim_max < 64) GTEST_SKIP() << "a hard limit of " << now.rlim_max << " descriptors";
    const SoftDescriptorLimit lowered(now.rlim_max / 2);
    ASSERT_TRUE(lowered.ok);
    ASSERT_EQ(DescriptorBudget::Limit(), static_cast<int>(now.rlim_max / 2));
    const int raised = DescriptorBudget::RaiseLimit();
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, now.rlim_max);
    EXPECT_EQ(raised, DescriptorBudget::Limit());
}

TEST(DescriptorBudget, CountsWhatIsOpenAndKeepsTheReserve) {
    const int before = DescriptorBudget::InUse();
    ASSERT_GT(before, 0);
    std::vector<int> opened;
    for (int i = 0; i < 5; ++i) opened.push_back(::dup(0));
    EXPECT_EQ(DescriptorBudget::InUse(), before + 5);
    {
        const SoftDescriptorLimit tight(
            static_cast<rlim_t>(before + 5 + DescriptorBudget::kKeptFree));
        ASSERT_TRUE(tight.ok);
        EXPECT_FALSE(DescriptorBudget::CanTakeOne());
        ::close(opened.back());
        opened.pop_back();
        EXPECT_TRUE(DescriptorBudget::CanTakeOne());
    }
    for (int fd : opened) ::close(fd);
    EXPECT_EQ(DescriptorBudget::InUse(), before);
}

}  // namespace
