/*
 * Formats timestamped event lines and appends them to the events file through one shared
 * RetryingWriter. The writer's hooks make the data folders and write its own outage notices into
 * that same log. Each notice also goes to the report callback, once one is set.
 */
#include "foundation/EventLog.h"

#include "foundation/DayPaths.h"
#include "platform/Clock.h"
#include "platform/TextFiles.h"

namespace {

std::function<void(const std::string&)>& ReportShown() {
    static std::function<void(const std::string&)> show;
    return show;
}

// Each entry starts with a newline, so appended entries each begin on a line of their own.
std::string Entry(const std::string& text) {
    return platform::ToCrLf("\nAuto Event:\t" + platform::DateTimeToStr(platform::Now()) + "\t" +
                            text);
}

}  // namespace

RetryingWriter& EventLogWriter() {
    static RetryingWriter writer(
        "Event lines", nullptr,
        RetryingWriter::Hooks{[] { return MakeDataFolders(); },
                              [](const std::string& text, const std::string& path) {
                                  // The outage goes into the log it is about, at its
                                  // moment: its start is held with the entries it
                                  // holds back, its end written after them.
                                  if (EventLogWriter().Held() > 0)
                                      EventLogWriter().Hold(path, Entry(text), true);
                                  else
                                      EventLogWriter().Write(path, Entry(text));
                                  // The callback is empty until SetEventLogReport sets it; until
                                  // then notices reach only the log.
                                  if (ReportShown()) ReportShown()(text);
                              }});
    return writer;
}

void SetEventLogReport(std::function<void(const std::string&)> show) {
    ReportShown() = std::move(show);
}

bool AppendEventLog(const std::string& text, const std::string& path) {
    return EventLogWriter().Write(path, Entry(text));
}

bool AppendEventLogText(const std::string& text, const std::string& path) {
    return EventLogWriter().Write(path, platform::ToCrLf(text));
}

// The entries are joined into one string, so they are written together or dropped together.
bool AppendEventLogNow(const std::vector<std::string>& texts, const std::string& path) {
    std::string entries;
    for (const std::string& text : texts) entries += Entry(text);
    return EventLogWriter().WriteNowOrDrop(path, std::move(entries));
}

// The folder keeps the start date, while the file name takes today's date. After midnight, the new
// day's file still lands in the start day's LOG folder.
std::string EventLogPath() { return g_LogDir + DateStamp() + " Events.log"; }
