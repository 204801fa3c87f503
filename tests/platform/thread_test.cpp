/*
 * Exercises CThread from the test thread. Each case starts a body, joins it, and then checks what
 * the body wrote into atomics or what the object reports. The priority cases read the started
 * thread's nice value from inside its body and compare it with the starter's own value, which must
 * not change.
 */
#include "platform/core/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
int NiceOfCallingThread()
{
    // On Linux nice values are per thread, so getpriority with PRIO_PROCESS and a thread id reads
    // this thread's value alone. errno is reset first because -1 is a valid nice value.
    const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    return ::getpriority(PRIO_PROCESS, tid);
}

TEST(Thread, RunsTheBodyAndJoins)
{
    CThread thread;
    EXPECT_FALSE(thread.IsJoinable());
    std::atomic<int> runs{0};
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    EXPECT_TRUE(thread.IsJoinable());
    thread.Join();
    EXPECT_FALSE(thread.IsJoinable());
    EXPECT_EQ(runs, 1);

    // Joined: the same object starts the next thread.
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    thread.Join();
    EXPECT_EQ(runs, 2);
}

TEST(Thread, RefusesASecondStartAndAnEmptyBody)
{
    CThread thread;
    EXPECT_FALSE(thread.Start(nullptr));
    ASSERT_TRUE(thread.Start([] {}));
    // The first body is still joinable here, so a second Start on the same object returns false.
    EXPECT_FALSE(thread.Start([] {}));
    thread.Join();
}

TEST(Thread, JoinOnTheThreadItselfDoesNotDeadlock)
{
    CThread thread;
    std::atomic<bool> wasCurrent{false};
    ASSERT_TRUE(thread.Start([&] {
        wasCurrent = thread.IsCurrentThread();
        // Join called from the body's own thread is expected to return at once; the outer Join
        // then does the waiting.
        thread.Join();
    }));
    thread.Join();
    EXPECT_TRUE(wasCurrent);
    EXPECT_FALSE(thread.IsCurrentThread());
}

TEST(Thread, LowersItsOwnPriorityOnly)
{
    const int ownNice = NiceOfCallingThread();
    struct Case
    {
        int priority;
        int expectedNice;
    };
    // With the starter at nice 0, LOWEST expects 5 and BELOW_NORMAL expects 2. At nice 10 both
    // expect 10, since the thread never ends up less nice than its starter. NORMAL and HIGHEST
    // keep the starter's value.
    const Case cases[] = {
        // Lowest stays well above the bottom of the scale, so that busy
        // processes beside the program do not starve its work.
        {THREAD_PRIORITY_LOWEST, std::max(ownNice, 5)},
        {THREAD_PRIORITY_IDLE, 19},
        {THREAD_PRIORITY_BELOW_NORMAL, std::max(ownNice, 2)},
        {THREAD_PRIORITY_NORMAL, ownNice},
        {THREAD_PRIORITY_HIGHEST, ownNice},
    };
    for (const Case& c : cases)
    {
        // -100 lies outside the nice range of -20 to 19, so a body that never ran fails the
        // comparison.
        std::atomic<int> seen{-100};
        CThread thread;
        ASSERT_TRUE(thread.Start([&] { seen = NiceOfCallingThread(); }, c.priority));
        thread.Join();
        EXPECT_EQ(seen, c.expectedNice) << "priority " << c.priority;
    }
    EXPECT_EQ(NiceOfCallingThread(), ownNice) << "the starting thread keeps its priority";
}
} // namespace
