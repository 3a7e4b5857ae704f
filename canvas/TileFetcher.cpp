/*
 * Downloads map tiles on one worker thread while callers on other threads only touch shared state
 * under mutex_. Request and KeepOnly shape queue_, which keeps the newest request at the front and
 * is indexed by key in queued_. Each pass of the worker drops transfers from an older generation,
 * moves queued tiles into libcurl easy handles up to the allowed limit, drives the multi handle
 * and gives each completed transfer to Finish. Finish checks, decodes and writes the body under
 * diskMutex_, then updates the per-tile and whole-server back-off and posts the tile to inbox_ for
 * TakeArrivals. CancelAll raises generation_, so transfers started before it are dropped and their
 * results discarded.
 */
#include "canvas/TileFetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <optional>

#include "canvas/JpegTile.h"
#include "canvas/TileMath.h"
#include "platform/TextFiles.h"

namespace tiles {

// One request on the worker; its generation is compared with generation_ to tell whether its
// result still counts after a CancelAll.
struct TileFetcher::Transfer {
    CURL* easy = nullptr;
    TileRequest tile;
    std::string key;
    std::string body;
    std::size_t cap = 0;
    // Set by OnBody when the body would pass cap or could not grow; Finish then treats the tile as
    // incomplete.
    bool overCap = false;
    std::uint64_t generation = 0;
};

namespace {

// call_once makes libcurl's global set-up run a single time, however many fetchers are built and
// from whichever thread.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl write callback; user is the Transfer given as CURLOPT_WRITEDATA. Returning anything but
// size*count makes libcurl end the transfer with a write error. For example, with cap 4 MiB and
// 100 bytes of room left, a 16384-byte chunk is refused whole.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<TileFetcher::Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->overCap = true;
        return 0;  // aborts the transfer
    }
    // No exception may pass through the library's frames: a body that finds
    // no memory ends its transfer as one too large does.
    try {
        t->body.append(data, n);
    } catch (const std::bad_alloc&) {
        t->overCap = true;
        return 0;
    }
    return n;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// No connection, no name or no TLS session: the server, not the tile, failed.
bool ServerUnreachable(int code, long connectTimeUs) {
    // A timeout with a connect time of 0 never reached the server and counts against it; a timeout
    // after connecting counts against the tile only.
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return true;
        case CURLE_OPERATION_TIMEDOUT:
            return connectTimeUs == 0;
        default:
            return false;
    }
}

}  // namespace

// The directory error is discarded, so only WriteFileAtomic's result decides the return value.
bool WriteTileFile(const std::string& file, const std::string& body) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return platform::WriteFileAtomic(file, body);
}

TileFetcher::TileFetcher(TileFetcherOptions options, std::function<void()> notify)
    : options_(std::move(options)), notify_(std::move(notify)) {
    GlobalInitOnce();
    if (options_.server.empty()) options_.server = kDefaultTileServer;
    while (!options_.server.empty() && options_.server.back() == '/') options_.server.pop_back();
    // Decided once here; StartTransfers uses it to allow only HTTPS, redirects included, when the
    // server is HTTPS.
    https_ = StartsWithNoCase(options_.server, "https://");
    // A zero or negative option would stop every transfer, so both limits are kept at 1 or more.
    options_.maxTransfers = std::max(options_.maxTransfers, 1);
    options_.queueCapacity = std::max<std::size_t>(options_.queueCapacity, 1);
    multi_ = curl_multi_init();
    // A header with nothing after the colon makes libcurl send no Accept header at all.
    headers_ = curl_slist_append(nullptr, "Accept:");
    // Started last, because Run uses multi_ and headers_ at once.
    worker_ = std::thread([this] { Run(); });
}

TileFetcher::~TileFetcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Wakes curl_multi_poll so stop_ is seen at once, not after its 250 ms timeout. The join must
    // come before the cleanup, because Run still removes its handles from multi_.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

std::chrono::steady_clock::time_point TileFetcher::Now() const {
    return options_.now ? options_.now() : std::chrono::steady_clock::now();
}

// Doubles from backoffBase for each failure past the first. With 30 s and 600 s: 30, 60, 120, 240,
// 480, then 600. The loop stops once the maximum is reached, so a large count does not keep
// multiplying.
std::chrono::milliseconds TileFetcher::Delay(int failures) const {
    auto delay = options_.backoffBase;
    for (int i = 1; i < failures && delay < options_.backoffMax; ++i) delay *= 2;
    return std::min(delay, options_.backoffMax);
}

std::string TileFetcher::UrlOf(int zoom, int column, int row) const {
    return options_.server + TileRequestPath(zoom, column, row);
}

// A tile already queued is spliced to the front, which keeps its iterator in queued_ valid. A new
// tile is pushed at the front and the oldest is evicted past queueCapacity. With capacity 256, a
// 257th distinct tile drops the back one.
bool TileFetcher::Request(const TileRequest& tile) {
    const std::string key = TileKey(tile.zoom, tile.column, tile.row);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_.count(key)) return false;
        const auto failed = failures_.find(key);
        if (failed != failures_.end() && Now() < failed->second.retryAt) return false;
        const auto queued = queued_.find(key);
        if (queued != queued_.end()) {
            queue_.splice(queue_.begin(), queue_, queued->second);
        } else {
            queue_.push_front(tile);
            queued_[key] = queue_.begin();
            while (queue_.size() > options_.queueCapacity) {
                const TileRequest& oldest = queue_.back();
                queued_.erase(TileKey(oldest.zoom, oldest.column, oldest.row));
                queue_.pop_back();
            }
        }
    }
    // The worker is woken even when a tile was only moved, so a free slot is filled without
    // waiting for the poll timeout.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return true;
}

// The wanted keys must be in TileKey form; running transfers are not touched.
void TileFetcher::KeepOnly(const std::set<std::string>& wantedKeys) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        const std::string key = TileKey(it->zoom, it->column, it->row);
        if (wantedKeys.count(key)) {
            ++it;
        } else {
            queued_.erase(key);
            it = queue_.erase(it);
        }
    }
}

void TileFetcher::CancelAll() {
    {
        // A tile being written is waited for: after this, none is.
        std::lock_guard<std::mutex> disk(diskMutex_);
        std::lock_guard<std::mutex> lock(mutex_);
        // Raising the generation makes AbortCancelled drop running transfers and makes Finish
        // discard late results. Clearing running_ lets the same tiles be requested again at once.
        ++generation_;
        queue_.clear();
        queued_.clear();
        running_.clear();
        failures_.clear();
        server_ = {};
        serverProbing_ = false;
        inbox_.clear();
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

std::vector<TileArrival> TileFetcher::TakeArrivals() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TileArrival> out;
    // Leaves the inbox empty, so the next arrival again triggers notify in Finish.
    out.swap(inbox_);
    return out;
}

bool TileFetcher::IsBackedOff(int zoom, int column, int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto failed = failures_.find(TileKey(zoom, column, row));
    return failed != failures_.end() && Now() < failed->second.retryAt;
}

std::size_t TileFetcher::FailedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_.size();
}

std::size_t TileFetcher::QueuedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::vector<std::string> TileFetcher::QueuedKeys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> keys;
    for (const TileRequest& t : queue_) keys.push_back(TileKey(t.zoom, t.column, t.row));
    return keys;
}

std::size_t TileFetcher::RunningCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_.size();
}

// ---------------------------------------------------------------------------
// The worker

void TileFetcher::Run() {
    // Whatever the serving throws (out of memory included) ends the
    // fetching, never the program: the map goes on with the tiles on disk.
    try {
        Serve();
    } catch (...) {
    }
    // Reached both on stop and after an exception, so no easy handle outlives the worker.
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto& t : transfers_) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
}

void TileFetcher::Serve() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) break;
        }
        AbortCancelled();
        StartTransfers();
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        bool ended = false;
        // Each completed handle is matched back to its Transfer. Unknown handles are skipped.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                         [&](const auto& t) { return t->easy == message->easy_handle; });
            if (it == transfers_.end()) continue;
            const int code = message->data.result;  // read before the handle goes
            Finish(**it, code);
            ended = true;
            curl_multi_remove_handle(multi, (*it)->easy);
            curl_easy_cleanup((*it)->easy);
            transfers_.erase(it);
        }
        // A transfer that ended makes room: the queue is served before waiting.
        if (!ended) curl_multi_poll(multi, nullptr, 0, 250, nullptr);
    }
}

// Transfers from an older generation are dropped without Finish: nothing is written or kept. They
// still count in finished_.
void TileFetcher::AbortCancelled() {
    std::uint64_t current = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current = generation_;
    }
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        if ((*it)->generation == current) {
            ++it;
            continue;
        }
        curl_multi_remove_handle(multi, (*it)->easy);
        curl_easy_cleanup((*it)->easy);
        it = transfers_.erase(it);
        ++finished_;
    }
}

void TileFetcher::StartTransfers() {
    std::vector<std::unique_ptr<Transfer>> fresh;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t limit = static_cast<std::size_t>(options_.maxTransfers);
        // After the wait, limit 1 lets exactly one probe start. Because transfers_ still holds
        // older running transfers, the probe also waits until those have ended.
        if (server_.count > 0) {
            // Backed off: nothing until the wait is over, then one probe.
            limit = Now() < server_.retryAt || serverProbing_ ? 0 : 1;
        }
        // With maxTransfers 4, two running and five queued, two start, newest first.
        while (transfers_.size() + fresh.size() < limit && !queue_.empty()) {
            auto t = std::make_unique<Transfer>();
            t->tile = queue_.front();
            t->key = TileKey(t->tile.zoom, t->tile.column, t->tile.row);
            t->generation = generation_;
            t->cap = options_.maxBodyBytes;
            queued_.erase(t->key);
            queue_.pop_front();
            // The generation is kept so that Finish of an older transfer does not erase a newer
            // entry with the same key.
            running_[t->key] = generation_;
            if (server_.count > 0) serverProbing_ = true;
            fresh.push_back(std::move(t));
        }
    }
    // The easy handles are configured outside mutex_, so callers are not held up.
    for (auto& t : fresh) {
        CURL* easy = curl_easy_init();
        t->easy = easy;
        const std::string url = UrlOf(t->tile.zoom, t->tile.column, t->tile.row);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "PlovanHX/1.0");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
        // When the server is HTTPS, neither the first request nor any redirect may use HTTP.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, https_ ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https_ ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.transferTimeoutMs));
        // Stops a transfer whose announced size is too large; OnBody's cap covers bodies with no
        // announced size.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
        curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
        ++started_;
        transfers_.push_back(std::move(t));
    }
}

void TileFetcher::Finish(Transfer& t, int code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t declared = -1, connectUs = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectUs);
    // A declared length of -1 means none was announced. With 5000 announced and 4800 received, the
    // tile is incomplete and goes into back-off.
    const bool complete = code == CURLE_OK && status == 200 && !t.overCap &&
                          (declared < 0 || static_cast<std::size_t>(declared) == t.body.size());
    std::optional<QImage> image;
    if (complete) image = DecodeJpegTile(t.body);
    const bool unreachable = ServerUnreachable(code, static_cast<long>(connectUs));

    // The tile goes to the disk outside the paint's lock; CancelAll cannot
    // run meanwhile, so a tile of the current generation stays current.
    std::unique_lock<std::mutex> disk(diskMutex_);
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The generation is read while diskMutex_ is held, so CancelAll cannot come between this
        // check and the write.
        current = t.generation == generation_;
    }
    const bool written = current && image &&
                         (options_.writeTile ? options_.writeTile(t.tile.file, t.body)
                                             : WriteTileFile(t.tile.file, t.body));
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted as the lock is let go, so whoever sees the count also
        // sees the tile's outcome (its inbox entry or its back-off).
        struct CountOnExit {
            // Declared after the lock_guard, it is destroyed first, so the count rises while
            // mutex_ is still held, early return included.
            std::atomic<std::size_t>& count;
            ~CountOnExit() { ++count; }
        } countOnExit{finished_};
        const auto running = running_.find(t.key);
        // Erased only when the entry is this transfer's own, not one for the same key started
        // after a CancelAll.
        if (running != running_.end() && running->second == t.generation) running_.erase(running);
        if (t.generation != generation_) return;  // cleared meanwhile: nothing is kept
        const auto now = Now();
        // Any completed transfer ends the probe, so the next pass of StartTransfers may send
        // another.
        if (serverProbing_) serverProbing_ = false;
        if (unreachable) {
            // Transfers that were already under way when the server went do
            // not lengthen its wait.
            if (now >= server_.retryAt) {
                // First unreachable: count 1, wait 30 s with the defaults. A failed probe after
                // it: count 2, wait 60 s.
                ++server_.count;
                server_.retryAt = now + Delay(server_.count);
            }
        } else {
            // Any answer from the server, even a bad tile, clears the server back-off.
            server_ = {};
        }
        if (written) {
            failures_.erase(t.key);
            // Notify runs only when the inbox goes from empty to not empty, not for every tile.
            wake = inbox_.empty();
            inbox_.push_back({t.tile, std::move(*image)});
        } else {
            // operator[] creates an entry with count 0, so a first failure gets count 1 and waits
            // backoffBase.
            Failure& f = failures_[t.key];
            ++f.count;
            f.retryAt = now + Delay(f.count);
            BoundFailures(now);
        }
    }
    disk.unlock();
    // Called outside both locks, so notify may call TakeArrivals or Request without deadlock.
    if (wake && notify_) notify_();
}

// Expired entries go first, then the soonest-ending ones. With cap 2 and waits ending in 10, 20
// and 40 s, the 10 s entry goes.
void TileFetcher::BoundFailures(std::chrono::steady_clock::time_point now) {
    const std::size_t cap = std::max<std::size_t>(options_.maxFailedTiles, 1);
    if (failures_.size() <= cap) return;
    std::erase_if(failures_, [now](const auto& entry) { return entry.second.retryAt <= now; });
    while (failures_.size() > cap) {
        failures_.erase(std::min_element(failures_.begin(), failures_.end(),
                                         [](const auto& a, const auto& b) {
                                             return a.second.retryAt < b.second.retryAt;
                                         }));
    }
}

}  // namespace tiles
