// The day's event log: the record of what happened during a survey. Every
// entry is "\r\nAuto Event:\t" + date and time ("2025-03-07 093005123", the
// date alone at exactly midnight) + "\t" + text, with every line end stored
// as CR LF and no line end after the last entry.
//
// All its writers go through one RetryingWriter: an entry that cannot be
// written now is held, with the time and the file of its moment, and goes
// first at the next write that works; the log's own outage is held in it
// too, its start and its end each as an entry of its time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/RetryingWriter.h"

// Appends one entry to `path`. False when it could not be written now (it
// is then held). The start day's folders are made again when missing.
bool AppendEventLog(const std::string& text, const std::string& path);
// Appends text of its own form (an event mark's line) the same way; its
// "\n" are stored as CR LF.
bool AppendEventLogText(const std::string& text, const std::string& path);
// Appends several entries all together or none of them, now: a record that
// is only worth its moment, never held. False when not written.
bool AppendEventLogNow(const std::vector<std::string>& texts, const std::string& path);

// The writer of every entry (held items, their count at the close).
RetryingWriter& EventLogWriter();
// Where the log's own outage is shown besides the log (the message
// window); empty shows it nowhere else.
void SetEventLogReport(std::function<void(const std::string& text)> show);

// The event log of the moment: g_LogDir + DateStamp() + " Events.log".
std::string EventLogPath();
