// The KML reader's limits: the tag reader's time at N and 4N end tags that
// match no open element (goal: at most 5x, as for any linear reader), the
// text decoder's at N and 4N '&' that start no reference, the peak memory
// of the import of a 20 MB file of short tuples ("1,1 1,1 ...") as one line
// and as points, against the file's size, and how long an import job takes
// to end when it is dropped in the middle of such a file (goal: under a
// second).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "canvas/CanvasModel.h"
#include "navigation/DrawingImport.h"
#include "navigation/KmlImport.h"
#include "navigation/PlacemarkReader.h"
#include "platform/TextFiles.h"
#include "platform/WorkerJob.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor seconds this thread spends on the work: steadier than the
// wall time on a shared machine.
double ThreadSecondsOf(const std::function<void()>& work) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    work();
    return now() - start;
}

// `n` elements opened and never closed (at most 100000 may be), each
// followed by `strays` end tags that match none of them.
std::string UnmatchedEndTags(int n, int strays = 1) {
    std::string kml = "<kml><Document><Placemark><name>p</name>";
    for (int i = 0; i < n; ++i) {
        kml += "<a>";
        for (int j = 0; j < strays; ++j) kml += "</b>";
    }
    return kml + "<Point><coordinates>27,40</coordinates></Point></Placemark></Document></kml>";
}

// Seconds at n and 4n, their ratio as "growth".
void ReportGrowth(benchmark::State& state, double small, double large) {
    state.counters["N_s"] = small;
    state.counters["4N_s"] = large;
    state.counters["growth"] = small > 0 ? large / small : 0;
}

void BM_TagReaderUnmatchedEndTags(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string small = UnmatchedEndTags(n), large = UnmatchedEndTags(4 * n);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        TPlacemarkReader reader;
        smallSeconds += ThreadSecondsOf([&] { benchmark::DoNotOptimize(reader.ParseKml(small)); });
        largeSeconds += ThreadSecondsOf([&] { benchmark::DoNotOptimize(reader.ParseKml(large)); });
    }
    const double runs = static_cast<double>(state.iterations());
    ReportGrowth(state, smallSeconds / runs, largeSeconds / runs);
}
BENCHMARK(BM_TagReaderUnmatchedEndTags)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeAmpersands(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string small(n, '&'), large(4 * n, '&');
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += ThreadSecondsOf([&] { benchmark::DoNotOptimize(KmlDecodeText(small)); });
        largeSeconds += ThreadSecondsOf([&] { benchmark::DoNotOptimize(KmlDecodeText(large)); });
    }
    const double runs = static_cast<double>(state.iterations());
    ReportGrowth(state, smallSeconds / runs, largeSeconds / runs);
}
BENCHMARK(BM_DecodeAmpersands)->Arg(250000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The import of the file in a child process: its peak resident memory
// beyond what the process held before, in bytes; 0 when the import failed.
double ImportPeakBytes(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        KmlImportShapes shapes;
        std::string error;
        const bool ok = ComputeKmlImport(
            path,
            [](double lat, double lon, double& x, double& y) {
                x = lon * 1000;
                y = lat * 1000;
                return true;
            },
            shapes, error);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double peak = ok ? (after.ru_maxrss - before.ru_maxrss) * 1024.0 : 0;
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &peak, sizeof peak);
        _exit(0);
    }
    ::close(fds[1]);
    double peak = 0;
    if (child < 0 || ::read(fds[0], &peak, sizeof peak) != sizeof peak) peak = 0;
    ::close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return peak;
}

std::string ShortTuples(const char* element) {
    std::string kml = std::string("<kml><Placemark><") + element + "><coordinates>";
    while (kml.size() < 20000000) kml += "1,1 ";
    return kml + "</coordinates></" + element + "></Placemark></kml>";
}

std::string TempPath(const char* name) {
    return "/tmp/phx_bench_kml_reader_" + std::to_string(::getpid()) + "_" + name;
}

// Argument 0: the tuples as one line; 1: as one point geometry (each a point).
void BM_ImportPeakMemoryOfShortTuples(benchmark::State& state) {
    const std::string kml = ShortTuples(state.range(0) ? "Point" : "LineString");
    const std::string path = TempPath("tuples.kml");
    platform::WriteFileAtomic(path, kml);
    double peak = 0;
    for (auto _ : state) peak = ImportPeakBytes(path);
    ::unlink(path.c_str());
    if (peak == 0) state.SkipWithError("the import failed");
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["per_file_byte"] = peak / static_cast<double>(kml.size());
}
BENCHMARK(BM_ImportPeakMemoryOfShortTuples)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Argument 0: a 20 MB coordinates text; 1: 80,000 open elements and
// 4,000,000 end tags that match none of them. The job is dropped 100 ms
// after it started.
void BM_DropAnImportJobMidFile(benchmark::State& state) {
    const std::string path = TempPath("drop.kml");
    platform::WriteFileAtomic(
        path, state.range(0) ? UnmatchedEndTags(80000, 50) : ShortTuples("LineString"));
    double stopSeconds = 0;
    for (auto _ : state) {
        auto job = std::make_unique<platform::WorkerJob>(
            [&path](platform::WorkerJob& j) {
                BuildKmlImport(
                    path,
                    [](double lat, double lon, double& x, double& y) {
                        x = lon;
                        y = lat;
                        return true;
                    },
                    std::make_unique<TCanvasModel>(), j);
            },
            std::function<void()>{});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (job->Done()) state.SkipWithError("the import ended before it was dropped");
        stopSeconds += SecondsOf([&] { job.reset(); });
    }
    ::unlink(path.c_str());
    state.counters["stop_ms"] = 1000 * stopSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DropAnImportJobMidFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
