/*
 * Tests CWorkerThread through a subclass whose Run body counts its runs, records the thread's nice
 * value, then waits until a stop is requested or m_finish is set. The tests cover starting,
 * stopping and restarting, and the stop flag read as 1 when stopped and 0 while running. They also
 * cover Stop before any Start, a body that ends by itself, a body that skips OnThreadExit, Stop
 * called from inside the body, and how the object's priority maps to the thread's nice value.
 */
#include "foundation/threads/WorkerThread.h"
#include "platform/core/Event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Timeout for waits that should end quickly, long enough not to fail on a slow machine.
constexpr uint32_t kGenerousMs = 10000;

// A body that waits for its stop (or for `finish`), the usual shape of a
// worker. `callExit` false plays a body that forgot OnThreadExit.
class CTestWorker : public CWorkerThread
{
public:
    explicit CTestWorker(bool callExit = true) : m_callExit(callExit) {}
    // Stop runs in the derived destructor, before the events that Run waits on are destroyed.
    ~CTestWorker() override { Stop(); }

    void SetPriority(int priority) { m_priority = priority; }

    std::atomic<int> m_runs{0};
    std::atomic<int> m_stopHooks{0};
    // -100 lies outside any nice value, so it shows that Run never recorded one.
    std::atomic<int> m_nice{-100};
    std::atomic<bool> m_stopFromBody{false};
    CEvent m_started{false};
    CEvent m_finish{true};
    CEvent m_returning{true};

protected:
    // Setting m_wake ends the body's INFINITE wait so the loop rechecks IsStopRequested; without
    // it Stop would wait forever on a blocked body.
    void OnStopRequested() override
    {
        ++m_stopHooks;
        m_wake.Set();
    }

    int Run() override
    {
        ++m_runs;
        // getpriority can return -1 as a real nice value, so errno is cleared first to tell that
        // apart from an error.
        errno = 0;
        // On Linux, getpriority with the kernel thread id from SYS_gettid reads this thread's own
        // nice value.
        m_nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        m_started.Set();
        if (m_stopFromBody)
            Stop();
        while (!IsStopRequested())
        {
            CEvent* events[] = {&m_wake, &m_finish};
            // Index 1 is m_finish: the body leaves without any stop. Index 0 only loops back to
            // recheck the stop flag.
            if (WaitForAnyEvent(events, 2, INFINITE) == 1)
                break;
        }
        if (m_callExit)
            OnThreadExit();
        m_returning.Set();
        return 0;
    }

private:
    bool m_callExit;
    CEvent m_wake{false};
};

TEST(WorkerThread, StartStopAndRestart)
{
    CTestWorker worker;
    // IsStopRequested returns an int, so it is compared with 1 and 0.
    EXPECT_EQ(worker.IsStopRequested(), 1);
    EXPECT_FALSE(worker.IsRunning());

    for (int round = 1; round <= 3; ++round)
    {
        ASSERT_TRUE(worker.Start()) << "round " << round;
        EXPECT_TRUE(worker.IsRunning());
        EXPECT_EQ(worker.IsStopRequested(), 0);
        ASSERT_TRUE(worker.m_started.Wait(kGenerousMs));

        // A second Start while running fails and does not raise the stop flag.
        EXPECT_FALSE(worker.Start()) << "a running worker is not started twice";
        EXPECT_EQ(worker.IsStopRequested(), 0);

        worker.Stop();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(worker.IsStopRequested(), 1);
        EXPECT_EQ(worker.m_runs, round);
        // Each round runs the body once and each Stop calls OnStopRequested once.
        EXPECT_EQ(worker.m_stopHooks, round);
    }
}

TEST(WorkerThread, StopOnANeverStartedWorkerReturnsAtOnce)
{
    CTestWorker worker;
    worker.Stop();
    // Stop on a worker that never started still calls OnStopRequested once.
    EXPECT_EQ(worker.m_stopHooks, 1);
    EXPECT_EQ(worker.IsStopRequested(), 1);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.m_runs, 0);
}

TEST(WorkerThread, BodyThatEndsByItselfLeavesTheStopFlagDown)
{
    CTestWorker worker;
    ASSERT_TRUE(worker.Start());
    worker.m_finish.Set();
    ASSERT_TRUE(worker.m_returning.Wait(kGenerousMs));
    // OnThreadExit came before m_returning.
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.IsStopRequested(), 0);

    // These events are reset by hand before the second run can signal them again.
    worker.m_finish.Reset();
    worker.m_returning.Reset();
    EXPECT_TRUE(worker.Start());
    worker.Stop();
    EXPECT_EQ(worker.m_runs, 2);
}

TEST(WorkerThread, BodyThatForgotOnThreadExitStillStopsAndRestarts)
{
    CTestWorker worker(false);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.m_started.Wait(kGenerousMs));
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());

    // Ending by itself, without a stop, frees the worker too.
    ASSERT_TRUE(worker.Start());
    worker.m_finish.Set();
    ASSERT_TRUE(worker.m_returning.Wait(kGenerousMs));
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.m_runs, 2);
}

TEST(WorkerThread, StopFromTheBodyItselfDoesNotWaitForItself)
{
    CTestWorker worker;
    worker.m_stopFromBody = true;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.m_returning.Wait(kGenerousMs));
    // The Stop inside the body raised the flag and returned; the test's own Stop afterwards ends
    // the worker.
    EXPECT_EQ(worker.IsStopRequested(), 1);
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerThread, ThreadRunsAtTheObjectsPriority)
{
    errno = 0;
    const int ownNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    CTestWorker lowest;
    ASSERT_TRUE(lowest.Start());
    ASSERT_TRUE(lowest.m_started.Wait(kGenerousMs));
    // A default worker runs at nice 5 unless the starting thread is already nicer: own nice 0
    // gives 5, own nice 10 gives 10.
    EXPECT_EQ(lowest.m_nice, std::max(ownNice, 5));
    lowest.Stop();

    CTestWorker normal;
    normal.SetPriority(THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(normal.Start());
    ASSERT_TRUE(normal.m_started.Wait(kGenerousMs));
    EXPECT_EQ(normal.m_nice, ownNice);
    normal.Stop();
}
} // namespace
