// The main window's files on their way in and out beside the survey: at
// most one import or project open (ImportRun) and any saves and exports
// (WriteRun), each on a worker of its own. The workers wake it; while shapes
// are handed over or copied it also runs on every turn of the event loop, a
// slice of at most kSlice each time, so that the survey's handlers run
// between two slices. What a transfer does at its end runs on the GUI thread
// after the slices of that turn (it may show a box). A stopped import ends on
// its worker and is dropped then.
//
// GUI thread only. The drawing must outlive this object.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "navigation/ImportRun.h"
#include "navigation/WriteRun.h"
#include "platform/GuiWake.h"

class QTimer;

class FileTransfers {
  public:
    static constexpr std::chrono::milliseconds kSlice{10};

    // `changed` runs after every turn that moved a transfer (the window shows
    // Status()).
    FileTransfers(TCanvasModel& drawing, std::function<void()> changed);
    // Stops the import; waits for every worker (writes not finished are lost:
    // FinishWrites first).
    ~FileTransfers();
    FileTransfers(const FileTransfers&) = delete;
    FileTransfers& operator=(const FileTransfers&) = delete;

    // `verb` names it in Status() ("Importing", "Opening").
    void StartImport(std::string path, QString verb, ImportRun::Build build,
                     std::function<void(const ImportRun&)> ended);
    // The import in flight, or null.
    const ImportRun* Import() const { return import_ ? import_->run.get() : nullptr; }
    // Stops the import in flight (its end does not run); returns its path,
    // nullopt when none was in flight.
    std::optional<std::string> StopImport();
    // Waits for the workers of the stopped imports.
    void DropStopped() { stopped_.clear(); }

    void StartWrite(std::string path, QString verb, WriteRun::Write write,
                    std::function<void(const WriteRun&)> ended);
    bool Writing() const { return !writes_.empty(); }
    // Takes every write to its end now, their ends included.
    void FinishWrites();

    // "Importing a.kml: 40%  Saving b.vlm: 10%"; empty when nothing runs.
    QString Status() const;

    // One turn: a slice of each hand-over and copy, then the ends.
    void Tick();

  private:
    struct PendingImport {
        std::unique_ptr<ImportRun> run;
        QString verb;
        std::function<void(const ImportRun&)> ended;
    };
    struct PendingWrite {
        std::unique_ptr<WriteRun> run;
        QString verb;
        std::function<void(const WriteRun&)> ended;
    };
    std::function<void()> Notify();

    TCanvasModel& drawing_;
    const std::function<void()> changed_;
    platform::GuiWake wake_;  // before the runs: it outlives their workers
    std::unique_ptr<QTimer> slices_;
    std::optional<PendingImport> import_;
    std::vector<std::unique_ptr<ImportRun>> stopped_;
    std::vector<PendingWrite> writes_;
};
