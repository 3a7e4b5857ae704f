// The KML reader's limits: the tag reader's time at N and 4N end tags that
// match no open element (goal: at most 5x, as for any linear reader), the
// text decoder's at N and 4N '&' that start no reference, and the peak memory
// of the import of a 20 MB file of short tuples ("1,1 1,1 ...") as one line
// and as points, against the file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "navigation/KmlImport.h"
#include "navigation/PlacemarkReader.h"
#include "platform/TextFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `n` elements opened and never closed, each followed by an end tag that
// matches none of them.
std::string UnmatchedEndTags(int n) {
    std::string kml = "<kml><Document><Placemark><name>p</name>";
    for (int i = 0; i < n; ++i) kml += "<a></b>";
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
        smallSeconds += SecondsOf([&] { benchmark::DoNotOptimize(reader.ParseKml(small)); });
        largeSeconds += SecondsOf([&] { benchmark::DoNotOptimize(reader.ParseKml(large)); });
    }
    const double runs = static_cast<double>(state.iterations());
    ReportGrowth(state, smallSeconds / runs, largeSeconds / runs);
}
BENCHMARK(BM_TagReaderUnmatchedEndTags)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeAmpersands(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string small(n, '&'), large(4 * n, '&');
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += SecondsOf([&] { benchmark::DoNotOptimize(KmlDecodeText(small)); });
        largeSeconds += SecondsOf([&] { benchmark::DoNotOptimize(KmlDecodeText(large)); });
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

// Argument 0: the tuples as one line; 1: as one point geometry (each a point).
void BM_ImportPeakMemoryOfShortTuples(benchmark::State& state) {
    const char* element = state.range(0) ? "Point" : "LineString";
    std::string kml = std::string("<kml><Placemark><") + element + "><coordinates>";
    while (kml.size() < 20000000) kml += "1,1 ";
    kml += std::string("</coordinates></") + element + "></Placemark></kml>";
    const std::string path = "/tmp/phx_bench_kml_reader_" + std::to_string(::getpid()) + ".kml";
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

}  // namespace

BENCHMARK_MAIN();
