/*
 * Reads, lists, edits and writes the TAB-separated caster profile text. ReadNtripProfiles turns
 * the file's bytes into text, ListNtripProfiles and NtripProfileFields read that text,
 * PutNtripProfile returns a new text with one profile put in, and WriteNtripProfiles stores it.
 * Each function splits the whole text into lines again, so a fileLine from ListNtripProfiles is an
 * index into platform::SplitLines' result and holds only for that same text.
 */
#include "devices/NtripProfiles.h"

#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

namespace devices {
namespace {

// Empty fields are kept. "a\t\tb" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> Split(std::string_view line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        // When no separator is left, npos as the length takes the rest of the line.
        fields.emplace_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// The name comes first so that ListNtripProfiles and the prefix match in PutNtripProfile find it
// before the first TAB.
std::string ProfileLine(const NtripProfile& p) {
    return NtripProfileName(p.server, p.port, p.user) + "\t" + p.server + "\t" + p.port + "\t" +
           p.user + "\t" + p.password + "\t" + p.latitude + "\t" + p.longitude;
}

}  // namespace

std::string NtripProfileName(const std::string& server, const std::string& port,
                             const std::string& user) {
    // For example, user "u", server "host" and port "2101" give "u@host:2101". With no user the
    // name is "host:2101".
    return (user.empty() ? "" : user + "@") + server + ":" + port;
}

std::vector<NtripProfileEntry> ListNtripProfiles(std::string_view fileText) {
    std::vector<NtripProfileEntry> entries;
    const std::vector<std::string> lines = platform::SplitLines(fileText);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only lines with a TAB count. i stays the line's own index, so skipped lines never shift
        // a later profile's number.
        const size_t tab = lines[i].find('\t');
        if (tab != std::string::npos) entries.push_back({lines[i].substr(0, tab), i});
    }
    return entries;
}

std::vector<std::string> NtripProfileFields(std::string_view fileText, size_t fileLine) {
    const std::vector<std::string> lines = platform::SplitLines(fileText);
    if (fileLine >= lines.size()) return {};
    return Split(lines[fileLine], '\t');
}

std::string PutNtripProfile(std::string_view fileText, const NtripProfile& profile) {
    std::vector<std::string> lines = platform::SplitLines(fileText);
    // The TAB in the prefix keeps "host:2101" from matching a line named "host:21010".
    const std::string prefix = NtripProfileName(profile.server, profile.port, profile.user) + "\t";
    bool replaced = false;
    for (std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            line = ProfileLine(profile);
            replaced = true;
            // Only the first line with this name is replaced. Later lines with the same name stay
            // as they were.
            break;
        }
    }
    if (!replaced) lines.push_back(ProfileLine(profile));
    std::string text;
    // Every line, the last included, ends with CR LF.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::optional<std::string> ReadNtripProfiles(const std::string& path) {
    std::string bytes;
    const platform::FileReadResult read =
        platform::ReadRegularFile(path, bytes, kNtripProfilesMaxFileBytes);
    // A missing file reads as empty text, so the first PutNtripProfile simply appends. Any other
    // failure gives nullopt, so a caller can tell an unreadable file from an empty one.
    if (read.status == platform::FileReadStatus::Missing) return std::string();
    if (!read.ok()) return std::nullopt;
    return platform::DecodeText(bytes);
}

bool WriteNtripProfiles(const std::string& path, std::string_view fileText) {
    return platform::WriteFileAtomic(path, platform::ToCrLf(fileText), platform::kPrivateFileModes);
}

}  // namespace devices
