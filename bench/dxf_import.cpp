// The DXF import as the window runs it (BuildDxfImport on a worker): the
// time of an ordinary file of 200,000 mixed entities; how long a stop asked
// for during each pass of a 210 MB file takes to end the work
// (goal: well under a second); and MINSERT grids whose shapes pass the
// import budget (3000 x 3000 cells of a one-line block, 1000 x 1000 of a
// 100-vertex polyline): their time, the peak memory they take (goal: near
// the budget) and how long a stop takes in the middle of them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "canvas/CanvasModel.h"
#include "canvas/DxfReader.h"
#include "canvas/ShapeDisposal.h"
#include "navigation/DrawingImport.h"
#include "platform/WorkerJob.h"
#include "tests/support/DxfRecords.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string TempPath(const char* name) {
    return "/tmp/phx_bench_dxf_" + std::to_string(::getpid()) + "_" + name;
}

// Lines, polylines, circles, arcs, texts and points in turn.
void WriteMixed(const std::string& path, int entities) {
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    char text[256];
    for (int i = 0; i < entities; ++i) {
        const double x = 655000 + (i % 500) * 10.0, y = 5328000 + (i / 500) * 10.0;
        switch (i % 6) {
            case 0:
                std::snprintf(text, sizeof text,
                              "0\nLINE\n8\nquay\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n", x, y,
                              x + 8, y + 3);
                break;
            case 1:
                std::snprintf(text, sizeof text,
                              "0\nLWPOLYLINE\n8\ncontour\n90\n3\n70\n0\n10\n%.3f\n20\n%.3f\n42\n"
                              "0.4\n10\n%.3f\n20\n%.3f\n10\n%.3f\n20\n%.3f\n",
                              x, y, x + 2, y + 2, x + 4, y);
                break;
            case 2:
                std::snprintf(text, sizeof text,
                              "0\nCIRCLE\n8\nbuoy\n10\n%.3f\n20\n%.3f\n40\n2.5\n", x, y);
                break;
            case 3:
                std::snprintf(text, sizeof text,
                              "0\nARC\n8\npier\n10\n%.3f\n20\n%.3f\n40\n4\n50\n0\n51\n90\n", x, y);
                break;
            case 4:
                std::snprintf(text, sizeof text,
                              "0\nTEXT\n8\nnames\n10\n%.3f\n20\n%.3f\n40\n2\n1\nBerth %d\n", x, y,
                              i);
                break;
            default:
                std::snprintf(text, sizeof text, "0\nPOINT\n8\nsoundings\n10\n%.3f\n20\n%.3f\n", x,
                              y);
                break;
        }
        out << text;
    }
    out << "0\nENDSEC\n0\nEOF\n";
}

// A MINSERT of `side` x `side` cells of a block holding one line, or one
// polyline of 100 vertices.
void WriteGrid(const std::string& path, int side, bool polyline) {
    std::string block = phxtest::kDxfLine;
    if (polyline) {
        block = "0\nLWPOLYLINE\n90\n100\n70\n0\n";
        for (int k = 0; k < 100; ++k)
            block += "10\n" + std::to_string(k) + "\n20\n" + std::to_string(k % 2) + "\n";
    }
    std::ofstream(path, std::ios::binary)
        << phxtest::DxfFile(phxtest::DxfBlock("CELL", block),
                            "0\nINSERT\n2\nCELL\n70\n" + std::to_string(side) + "\n71\n" +
                                std::to_string(side) + "\n44\n200\n45\n2\n");
}

// The peak resident memory since the last reset, in MiB. The reset first
// lets the shapes of the last run go and hands their memory back.
void ResetPeak() {
    WaitForShapeDisposal();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
    return 0;
}

struct Run {
    double seconds = 0;      // start to end
    double stopSeconds = 0;  // the stop asked for to the end
    std::size_t shapes = 0;
    int percentAtStop = 0;  // the job's percentage when the stop was asked for
    bool failed = false;
};

// BuildDxfImport of `path` on a worker; a stop is asked for `stopAfter`
// into the work when it is given.
Run Import(const std::string& path, std::chrono::milliseconds stopAfter = {}) {
    Run run;
    BuiltImport built;
    const auto start = Clock::now();
    Clock::time_point stopped;
    {
        platform::WorkerJob job(
            [&](platform::WorkerJob& j) {
                built = BuildDxfImport(path, std::make_unique<TCanvasModel>(), j);
            },
            {});
        if (stopAfter.count() > 0) {
            while (!job.Done() && Clock::now() - start < stopAfter)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            stopped = Clock::now();
            run.percentAtStop = job.Percent();
            job.Stop();
        }
        while (!job.Done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto end = Clock::now();
    run.seconds = std::chrono::duration<double>(end - start).count();
    if (stopAfter.count() > 0)
        run.stopSeconds = std::chrono::duration<double>(end - stopped).count();
    run.shapes = built.model ? built.model->FShapes.size() : 0;
    run.failed = built.failed;
    return run;
}

void BM_DxfImportMixed(benchmark::State& state) {
    const std::string path = TempPath("mixed.dxf");
    WriteMixed(path, 200000);
    Run run;
    for (auto _ : state) {
        run = Import(path);
        state.SetIterationTime(run.seconds);
    }
    state.counters["shapes"] = static_cast<double>(run.shapes);
    ::unlink(path.c_str());
}
BENCHMARK(BM_DxfImportMixed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A file of mixed entities near the size cap, stopped `range(0)` ms into
// the work: the longest time from the stop to the end of the work.
void BM_DxfStopLargeFile(benchmark::State& state) {
    static const struct Large {
        std::string path = TempPath("large.dxf");
        Large() { WriteMixed(path, 3'000'000); }
        ~Large() { ::unlink(path.c_str()); }
    } large;
    const std::string& path = large.path;
    double longest = 0;
    Run run;
    for (auto _ : state) {
        run = Import(path, std::chrono::milliseconds(state.range(0)));
        longest = std::max(longest, run.stopSeconds);
        state.SetIterationTime(run.stopSeconds);
    }
    state.counters["StopMs"] = longest * 1000;
    state.counters["StopAtPercent"] = run.percentAtStop;
}
BENCHMARK(BM_DxfStopLargeFile)
    ->Arg(20)
    ->Arg(200)
    ->Arg(600)
    ->Arg(1200)
    ->Arg(2500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// MINSERT grids read whole (they are refused at the budget), and stopped
// 300 ms into the work: 3000 x 3000 cells of a line (range(0) 0), 1000 x
// 1000 cells of a 100-vertex polyline (1).
void BM_DxfMinsertGrid(benchmark::State& state) {
    const bool polyline = state.range(0) == 1;
    const std::chrono::milliseconds stopAfter(state.range(1));
    const std::string path = TempPath("grid.dxf");
    WriteGrid(path, polyline ? 1000 : 3000, polyline);
    Run run;
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        run = Import(path, stopAfter);
        peak = std::max(peak, PeakMiB());
        state.SetIterationTime(stopAfter.count() > 0 ? run.stopSeconds : run.seconds);
    }
    state.counters["PeakMiB"] = peak;
    state.counters["shapes"] = static_cast<double>(run.shapes);
    state.counters["refused"] = run.failed;
    if (stopAfter.count() > 0) {
        state.counters["StopMs"] = run.stopSeconds * 1000;
        state.counters["StopAtPercent"] = run.percentAtStop;
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_DxfMinsertGrid)
    ->Args({0, 0})
    ->Args({0, 300})
    ->Args({1, 0})
    ->Args({1, 300})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One record that takes long by itself (range(0): a LWPOLYLINE of 5,000,000
// vertices, one of 50,000 bulged segments, a SPLINE of 200,000 fit points,
// one of 200,000 control points, an MTEXT of 2,000,000 chunks, a POLYLINE
// of 2,000,000 VERTEX records), read with a hook that always goes on: the
// longest time the reading went without asking (goal: well under a second).
std::string LongRecord(int kind) {
    std::string record;
    const auto add = [&](int count, auto pairs) {
        for (int k = 0; k < count; ++k) record += pairs(std::to_string(k));
    };
    switch (kind) {
        case 0:
            record = "0\nLWPOLYLINE\n";
            add(5'000'000, [](const std::string& k) { return "10\n" + k + "\n20\n0\n"; });
            break;
        case 1:
            record = "0\nLWPOLYLINE\n";
            add(50'000, [](const std::string& k) { return "10\n" + k + "000\n20\n0\n42\n1\n"; });
            break;
        case 2:
        case 3:
            record = "0\nSPLINE\n71\n3\n";
            add(200'000, [kind](const std::string& k) {
                return (kind == 2 ? "11\n" : "10\n") + k + (kind == 2 ? "\n21\n" : "\n20\n") +
                       (k.back() % 2 ? "100" : "0") + "\n";
            });
            break;
        case 4:
            record = "0\nMTEXT\n";
            add(2'000'000,
                [](const std::string&) { return "3\nabcdefghijklmnopqrstuvwxyz0123\n"; });
            record += "1\nend\n";
            break;
        default:
            record = "0\nPOLYLINE\n70\n0\n";
            add(2'000'000,
                [](const std::string& k) { return "0\nVERTEX\n10\n" + k + "\n20\n0\n"; });
            record += "0\nSEQEND\n";
            break;
    }
    return phxtest::DxfFile("", record);
}

void BM_DxfLongestUnasked(benchmark::State& state) {
    const std::string bytes = LongRecord(static_cast<int>(state.range(0)));
    double longest = 0, whole = 0;
    for (auto _ : state) {
        TCanvasModel model;
        const auto start = Clock::now();
        auto last = start;
        LoadDxfBytes(model, bytes, "_dxf_long",
                     {SIZE_MAX, [&](int) {
                          const auto now = Clock::now();
                          longest =
                              std::max(longest, std::chrono::duration<double>(now - last).count());
                          last = now;
                          return true;
                      }});
        whole = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(whole);
    }
    state.counters["LongestUnaskedMs"] = longest * 1000;
    state.counters["FileMB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_DxfLongestUnasked)
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
