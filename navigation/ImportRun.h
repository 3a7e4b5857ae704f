// One import (or project open) on its way into the drawing: its shapes
// built on a worker (DrawingImport.h), then handed to the drawing a slice at
// a time on the GUI thread. The window calls Advance whenever the worker
// wakes it and on every turn of its event loop while the shapes go in; one
// call never holds the GUI thread much longer than the time it is given.
//
// The builder's model is seeded from the drawing when the run starts; the
// drawing must stay the one the run started in (the window stops the run
// before it empties or replaces the drawing).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "navigation/DrawingImport.h"
#include "platform/WorkerJob.h"

class ImportRun {
  public:
    using Build =
        std::function<BuiltImport(std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job)>;
    enum class State { Building, HandingOver, Done, Failed };

    // GUI thread: seeds the builder's model from `drawing` and starts the
    // worker; `notify` is the worker's wake-up call (platform::WorkerJob).
    ImportRun(std::string path, const TCanvasModel& drawing, Build build,
              std::function<void()> notify);
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // GUI thread. Building: nothing until the worker has ended, then the
    // drawing is readied (PrepareHandOver) and the state moves on.
    // HandingOver: shapes for about `budget`, and FinishHandOver after the
    // last one.
    State Advance(TCanvasModel& drawing, std::chrono::milliseconds budget);

    State GetState() const { return state_; }
    const std::string& Path() const { return path_; }
    // The worker's part of the work takes 0 to 90, the hand-over the rest.
    int Percent() const;

    // Once Done or Failed: what was built (Failed: `failed` with the file's
    // messages, or none), and why the work itself failed (what the worker
    // or the hand-over threw; empty when the file was refused).
    const BuiltImport& Result() const { return built_; }
    const std::string& Failure() const { return failure_; }

    // Asks the worker to stop; it has ended once WorkerDone.
    void Stop() { job_->Stop(); }
    bool WorkerDone() const { return job_->Done(); }

  private:
    const std::string path_;
    const Build build_;
    std::unique_ptr<TCanvasModel> seed_;  // handed to the builder on the worker
    BuiltImport built_;                   // written by the worker before it ends
    State state_ = State::Building;
    std::string failure_;
    std::unique_ptr<TShapeHandOver> handOver_;
    std::unique_ptr<platform::WorkerJob> job_;  // last: starts once the members above exist
};
