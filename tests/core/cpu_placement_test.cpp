// Thread placement on few cores: a thread moved off a busy core keeps the cores it may use, and
// llvmpipe's rasterising threads get a core each only where there are no cores to spare.
#include "platform/cpu_placement.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using veltrane::moveOffCpu;
using veltrane::pinRasterThreads;

std::vector<int> allowedCpus() {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            cpus.push_back(c);
    return cpus;
}

cpu_set_t setOf(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    return set;
}

// Runs `body` on a thread whose cores are `cpus` (threads made there inherit them).
template <typename Body> void onCores(const std::vector<int>& cpus, Body body) {
    std::thread([&] {
        const cpu_set_t set = setOf(cpus);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        body();
    }).join();
}

// Threads named as llvmpipe names its own, asleep until released.
struct FakeRasterThreads {
    explicit FakeRasterThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, i] {
                pthread_setname_np(pthread_self(), ("llvmpipe-" + std::to_string(i)).c_str());
                ++named;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        while (named < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeRasterThreads() {
        release = true;
        for (auto& t : threads)
            t.join();
    }
    std::vector<int> coresOf(std::size_t i) {
        cpu_set_t set;
        pthread_getaffinity_np(threads[i].native_handle(), sizeof set, &set);
        std::vector<int> cpus;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
        return cpus;
    }
    std::vector<std::thread> threads;
    std::atomic<int> named{0};
    std::atomic<bool> release{false};
};

TEST(CpuPlacement, AThreadMovedOffACoreKeepsItsCores) {
    const std::vector<int> cpus = allowedCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "needs two cores";
    const std::vector<int> two{cpus[0], cpus[1]};
    onCores(two, [&] {
        const cpu_set_t first = setOf({two[0]}), both = setOf(two);
        ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0); // now on the first core
        ASSERT_EQ(sched_setaffinity(0, sizeof both, &both), 0);   // and free to stay there
        moveOffCpu(two[0]);
        EXPECT_EQ(sched_getcpu(), two[1]);
        EXPECT_EQ(allowedCpus(), two);
        moveOffCpu(two[0]); // not there: nothing to do
        EXPECT_EQ(sched_getcpu(), two[1]);
        moveOffCpu(-1);
        EXPECT_EQ(allowedCpus(), two);
    });
    onCores({cpus[0]}, [&] {
        moveOffCpu(cpus[0]); // nowhere else to go
        EXPECT_EQ(allowedCpus(), std::vector<int>{cpus[0]});
    });
}

TEST(CpuPlacement, RasterThreadsGetACoreEachOnlyWithNoneToSpare) {
    const std::vector<int> cpus = allowedCpus();
    if (cpus.size() < 3)
        GTEST_SKIP() << "needs three cores";
    const std::vector<int> two{cpus[0], cpus[1]}, three{cpus[0], cpus[1], cpus[2]};
    onCores(two, [&] {
        FakeRasterThreads raster(2);
        EXPECT_EQ(pinRasterThreads(), 2);
        EXPECT_EQ(raster.coresOf(0), std::vector<int>{two[0]});
        EXPECT_EQ(raster.coresOf(1), std::vector<int>{two[1]});
    });
    onCores(two, [&] { // more threads than cores: they take turns at them
        FakeRasterThreads raster(3);
        EXPECT_EQ(pinRasterThreads(), 3);
        EXPECT_EQ(raster.coresOf(2), std::vector<int>{two[0]});
    });
    onCores(three, [&] { // a core to spare: the scheduler places them
        FakeRasterThreads raster(2);
        EXPECT_EQ(pinRasterThreads(), 0);
        EXPECT_EQ(raster.coresOf(0), three);
    });
    onCores({cpus[0]}, [&] {
        FakeRasterThreads raster(2);
        EXPECT_EQ(pinRasterThreads(), 0);
    });
}

} // namespace
#endif
