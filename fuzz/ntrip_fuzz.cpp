// The reader of a caster's answer on arbitrary bytes, fed whole and in
// chunks whose size comes from the input's first byte. It must never crash.
// Whether an answer is an error, and its message, is the same however the
// bytes arrive (for answers within the header's cap, which a chunked feed
// reaches first); an error carries the fixed message of its status line's
// code, is refused only for 401 and 403, and its server line for the log
// holds printable ASCII alone; the data of a stream are the input's own last
// bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/NTRIPProtocol.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The answer to `input` fed `chunk` bytes at a time, the connection closed
// when nothing was settled.
NtripAnswer Answer(std::string_view input, size_t chunk) {
    NtripResponseReader reader("MNT");
    NtripAnswer answer;
    for (size_t at = 0; at < input.size() && answer.kind == NtripAnswer::NeedMore; at += chunk)
        answer = reader.Feed(input.substr(at, chunk));
    if (answer.kind == NtripAnswer::NeedMore && !reader.InTable()) answer = reader.Closed();
    return answer;
}

// An error's message and refusal follow its status line's code alone.
void CheckError(const NtripAnswer& answer, std::string_view input) {
    const std::string_view message = answer.message;
    const int code = NtripStatusCode(NtripStatusLine(input));
    if (message == "401 - Invalid username or password")
        Check(code == 401 && answer.refused);
    else if (message == "404 - Mount point not found: MNT")
        Check(code == 404 && !answer.refused);
    else if (message == "403 - Access forbidden")
        Check(code == 403 && answer.refused);
    else
        Check(message == "Unknown server response" && !answer.refused);
    for (const char c : answer.serverResponse) Check(c >= 0x20 && c < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = data[0] % 64 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const NtripAnswer whole = Answer(input, input.size() + 1);
    const NtripAnswer pieces = Answer(input, chunk);
    for (const NtripAnswer* answer : {&whole, &pieces})
        if (answer->kind == NtripAnswer::Error) CheckError(*answer, input);
    if (whole.kind == NtripAnswer::Stream)
        Check(input.substr(input.size() - whole.data.size()) == whole.data);
    // Whether the caster refused, and why, never depends on how the bytes
    // arrive (whether a stream is a source table may: the word SOURCETABLE
    // is looked for in whatever has arrived with the header).
    if (input.size() <= NtripResponseReader::kHeaderCap) {
        Check((whole.kind == NtripAnswer::Error) == (pieces.kind == NtripAnswer::Error));
        Check(whole.message == pieces.message);
    }
    return 0;
}
