// Long work beside the GUI thread: whatever the work throws ends it as a
// failure with its reason (never the program), the stop reaches it at its
// next progress, and the messages a reader shows on the worker are kept for
// the GUI thread.
#include "platform/WorkerJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Dialogs.h"
#include "tests/support/ScopedDialogs.h"

using platform::WorkerJob;

namespace {

bool WaitDone(const WorkerJob& job) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!job.Done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return job.Done();
}

}  // namespace

TEST(WorkerJob, WhatTheWorkThrowsIsItsFailure) {
    const struct {
        const char* what;
        std::function<void()> work;
        const char* failure;
    } cases[] = {
        {"returns", [] {}, ""},
        {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"an exception's text", [] { throw std::runtime_error("damaged block 7"); },
         "damaged block 7"},
        {"an exception without text", [] { throw std::runtime_error(""); }, "unknown error"},
        {"anything else", [] { throw 42; }, "unknown error"},
    };
    for (const auto& c : cases) {
        std::atomic<int> notified{0};
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> elsewhere{false};
        WorkerJob job(
            [&](WorkerJob&) {
                elsewhere = std::this_thread::get_id() != caller;
                c.work();
            },
            [&] { ++notified; });
        ASSERT_TRUE(WaitDone(job)) << c.what;
        EXPECT_EQ(job.Failure(), c.failure) << c.what;
        EXPECT_TRUE(elsewhere) << c.what;
        EXPECT_GE(notified, 1) << c.what;  // the end is told
    }
}

TEST(WorkerJob, ProgressIsToldAndTheStopReachesTheWork) {
    std::atomic<int> notified{0};
    std::atomic<bool> go{false};
    std::atomic<int> steps{0};
    WorkerJob job(
        [&](WorkerJob& self) {
            while (!go) std::this_thread::yield();
            for (int p = 0;; p = (p + 1) % 100) {
                ++steps;
                if (!self.Progress(p)) throw platform::WorkStopped{};
            }
        },
        [&] { ++notified; });
    go = true;
    while (steps < 1000) std::this_thread::yield();
    EXPECT_FALSE(job.Done());
    EXPECT_GT(notified, 10);  // each new percentage wakes the GUI thread
    job.Stop();
    ASSERT_TRUE(WaitDone(job));
    EXPECT_EQ(job.Failure(), "stopped");
    EXPECT_TRUE(job.Stopping());
}

TEST(WorkerJob, DroppingTheJobStopsAndWaitsForIt) {
    std::atomic<bool> ended{false};
    {
        WorkerJob job(
            [&](WorkerJob& self) {
                while (self.Progress(1)) std::this_thread::yield();
                ended = true;
            },
            {});
    }
    EXPECT_TRUE(ended);
}

TEST(CapturedMessages, AWorkersMessagesWaitForTheGuiThread) {
    phxtest::ScopedDialogs dialogs;
    QStringList kept;
    std::thread worker([&] {
        platform::CapturedMessages said;
        platform::ShowMessage(std::string("DXF load failed: ENTITIES section not found"));
        {
            platform::CapturedMessages inner;  // the innermost one takes them
            platform::ShowMessage(QStringLiteral("inner"));
            EXPECT_EQ(inner.texts, QStringList{"inner"});
        }
        kept = said.texts;
    });
    worker.join();
    EXPECT_EQ(kept, QStringList{"DXF load failed: ENTITIES section not found"});
    EXPECT_TRUE(dialogs.scripted->messages.isEmpty());
    // Another thread, and this one once the capture is gone, show as ever.
    platform::ShowMessage(QStringLiteral("shown"));
    EXPECT_EQ(dialogs.scripted->messages, QStringList{"shown"});
}
