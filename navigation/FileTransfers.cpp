/*
 * Drives the window's imports and writes from the GUI thread. Each run's worker calls the wake
 * made by Notify, and the wake runs Tick. Tick advances every write and the import by one slice of
 * kSlice, and keeps the zero-interval timer going while any of them is still handing over or
 * copying. It then reports the change through changed_, and only after that runs the ends of the
 * runs that finished. A stopped import moves to stopped_ and stays there until its worker is done.
 */
#include "navigation/FileTransfers.h"

#include <QStringList>
#include <QTimer>
#include <thread>

#include "navigation/DrawingImport.h"
#include "platform/HandlerGuard.h"

FileTransfers::FileTransfers(TCanvasModel& drawing, std::function<void()> changed)
    : drawing_(drawing),
      changed_(std::move(changed)),
      wake_([this] { Tick(); }),
      slices_(std::make_unique<QTimer>()) {
    // Zero: the slices run on every turn of the event loop.
    slices_->setInterval(0);
    QObject::connect(slices_.get(), &QTimer::timeout,
                     [this] { platform::GuardHandler([this] { Tick(); }); });
}

// Only the import is stopped here; writes still in flight are not, so FinishWrites must come first
// if their results matter.
FileTransfers::~FileTransfers() {
    if (import_) import_->run->Stop();
}

std::function<void()> FileTransfers::Notify() {
    // The lambda holds a pointer to wake_ rather than to this. wake_ is declared before the runs,
    // so it is destroyed after them and stays valid for any worker still calling it.
    platform::GuiWake* wake = &wake_;
    return [wake] { wake->Wake(); };
}

void FileTransfers::StartImport(std::string path, QString verb, ImportRun::Build build,
                                std::function<void(const ImportRun&)> ended) {
    import_ = PendingImport{
        std::make_unique<ImportRun>(std::move(path), drawing_, std::move(build), Notify()),
        std::move(verb), std::move(ended)};
}

std::optional<std::string> FileTransfers::StopImport() {
    // Stopped runs are dropped once their workers have ended.
    std::erase_if(stopped_, [](const auto& run) { return run->WorkerDone(); });
    if (!import_) return std::nullopt;
    std::string path = import_->run->Path();
    import_->run->Stop();
    stopped_.push_back(std::move(import_->run));
    import_.reset();
    // With no import left, only copying writes need the timer; when there are none it stops now
    // rather than at the next Tick.
    if (writes_.empty()) slices_->stop();
    return path;
}

void FileTransfers::StartWrite(std::string path, QString verb, WriteRun::Write write,
                               std::function<void(const WriteRun&)> ended) {
    writes_.push_back(
        {std::make_unique<WriteRun>(std::move(path), drawing_, std::move(write), Notify()),
         std::move(verb), std::move(ended)});
    // A turn at once gives the new write its first slice if it is already copying, and shows it in
    // Status through changed_.
    Tick();
}

void FileTransfers::FinishWrites() {
    while (!writes_.empty()) {
        Tick();
        // The 1 ms pause between turns keeps the loop from spinning while the workers finish; each
        // write's end runs inside the Tick that sees it done.
        if (!writes_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString FileTransfers::Status() const {
    QStringList parts;
    const auto add = [&parts](const QString& verb, const std::string& path, int percent) {
        parts << QStringLiteral("%1 %2: %3%")
                     .arg(verb, QString::fromStdString(FileNameOf(path)))
                     .arg(percent);
    };
    if (import_) add(import_->verb, import_->run->Path(), import_->run->Percent());
    for (const PendingWrite& write : writes_)
        add(write.verb, write.run->Path(), write.run->Percent());
    return parts.join(QStringLiteral("  "));
}

void FileTransfers::Tick() {
    std::erase_if(stopped_, [](const auto& run) { return run->WorkerDone(); });
    bool slicing = false;
    std::vector<PendingWrite> written;
    for (auto it = writes_.begin(); it != writes_.end();) {
        const WriteRun::State state = it->run->Advance(kSlice);
        // Only Copying needs the timer; a write in any other unfinished state waits for its
        // worker's wake.
        slicing = slicing || state == WriteRun::State::Copying;
        if (state == WriteRun::State::Done || state == WriteRun::State::Failed) {
            written.push_back(std::move(*it));
            it = writes_.erase(it);
        } else {
            ++it;
        }
    }
    std::optional<PendingImport> imported;
    if (import_) {
        const ImportRun::State state = import_->run->Advance(drawing_, kSlice);
        slicing = slicing || state == ImportRun::State::HandingOver;
        // Finished runs leave import_ and writes_ before changed_ and the ends run, so Status()
        // and the timer no longer count them.
        if (state == ImportRun::State::Done || state == ImportRun::State::Failed) {
            imported = std::move(import_);
            import_.reset();
        }
    }
    if (slicing)
        slices_->start();
    else
        slices_->stop();
    if (changed_) changed_();
    // Last: an end may show a box, and run the event loop meanwhile.
    for (const PendingWrite& write : written) write.ended(*write.run);
    if (imported) imported->ended(*imported->run);
}
