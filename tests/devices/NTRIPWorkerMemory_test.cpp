// The NTRIP worker out of memory: the attempt ends as a lost connection,
// said with its reason, and the program goes on. Its own test program, as
// it replaces operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "devices/TPlovanNTRIPClient.h"
#include "tests/support/FakeCaster.h"
#include "tests/support/NTRIPRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/ReplacedNew.h"
#include "tests/support/TempHome.h"

namespace {

// While set, blocks of at least this size are refused to every thread but
// the test's own (the caster sends without taking any).
std::atomic<std::size_t> g_refuseFrom{0};
std::thread::id g_testThread;

}  // namespace

void* phxtest::TakeBlock(std::size_t size) {
    const std::size_t from = g_refuseFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from && std::this_thread::get_id() != g_testThread)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void phxtest::GiveBlock(void* p) noexcept { std::free(p); }

// A source table larger than the memory the worker finds: its reading fails,
// the client says why as a lost connection, and the program goes on.
TEST(NTRIPWorkerMemory, AWorkerOutOfMemoryEndsTheAttemptNotTheProgram) {
    phxtest::TempHome home;
    g_testThread = std::this_thread::get_id();
    std::string table = "SOURCETABLE 200 OK\r\nServer: test\r\nContent-Type: text/plain\r\n\r\n";
    while (table.size() < (std::size_t{2} << 20))
        table += "STR;MP;Istanbul;RTCM 3.2;1004(1),1005(10);2;GPS;NET;TUR;41.00;29.00;1;0;"
                 "sNTRIP;none;N;N;9600;\r\n";
    table += "ENDSOURCETABLE\r\n";
    phxtest::FakeCaster caster([&](phxtest::FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send(table);
        c.WaitClosed(2000);
    });
    TPlovanNTRIPClient client;
    phxtest::NtripRecorder events;
    events.Attach(client);
    client.FHost = "127.0.0.1";
    client.FPort = caster.port();
    g_refuseFrom = std::size_t{1} << 20;
    client.FetchSourceTable();
    const bool said = phxtest::PumpEventsUntil(
        [&] {
            for (const auto& s : events.statuses)
                if (s.second == "Disconnected: out of memory") return true;
            return false;
        },
        10000);
    g_refuseFrom = 0;
    std::string seen;
    for (const auto& s : events.statuses) seen += std::to_string(s.first) + " " + s.second + "\n";
    EXPECT_TRUE(said) << seen;
    EXPECT_EQ(events.statuses.back().first, ncsDisconnected);
    EXPECT_TRUE(events.tables.empty());
    EXPECT_FALSE(client.FConnected.load());
}
