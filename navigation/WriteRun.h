// One file written from the drawing beside the window (the project's save,
// an export): the drawing is copied a slice at a time on the GUI thread
// (TDrawingSnapshot), then the file is made from the copy and written on a
// worker. The window calls Advance whenever the worker wakes it and on every
// turn of its event loop while the copy is made; one call never holds the
// GUI thread much longer than the time it is given.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "canvas/DrawingSnapshot.h"
#include "platform/WorkerJob.h"

class TCanvasModel;

class WriteRun {
  public:
    // On the worker: makes and writes the file from the copy; false when it
    // could not be written. It may report its percentage through the job.
    using Write = std::function<bool(const TCanvasModel& copy, platform::WorkerJob& job)>;
    enum class State { Copying, Writing, Done, Failed };

    // GUI thread: starts the copy of `drawing`, which must outlive the copy
    // (Advance until Writing, or the run's end).
    WriteRun(std::string path, TCanvasModel& drawing, Write write, std::function<void()> notify);
    WriteRun(const WriteRun&) = delete;
    WriteRun& operator=(const WriteRun&) = delete;

    State Advance(std::chrono::milliseconds budget);
    State GetState() const { return state_; }
    const std::string& Path() const { return path_; }
    // The copy takes 0 to 20, the writing the rest.
    int Percent() const;
    // Once Failed: what the copy or the writer threw, empty when the writer
    // said the file could not be written.
    const std::string& Failure() const { return failure_; }

  private:
    void Fail(std::string why);

    const std::string path_;
    const Write write_;
    const std::function<void()> notify_;
    std::unique_ptr<TDrawingSnapshot> snapshot_;
    std::unique_ptr<TCanvasModel> copy_;  // the worker's from Writing on
    bool written_ = false;                // by the worker
    State state_ = State::Copying;
    std::string failure_;
    std::unique_ptr<platform::WorkerJob> job_;
};
