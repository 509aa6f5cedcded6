// The count of processors a thread may use follows its affinity, not the machine's size: a
// game pinned to one core starts one helper thread, not one per core of the machine.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Cores.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace dw {
namespace {

TEST(Cores, FollowTheThreadsAffinity) {
    EXPECT_GE(usableCores(), 1u);
#if defined(__linux__)
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    unsigned pinned = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) pinned = usableCores();
    }).join();
    EXPECT_EQ(pinned, 1u);
#endif
}

}  // namespace
}  // namespace dw
