/*
 * Thin wrappers that hand project bytes to the platform's atomic writer and its size-checked
 * regular-file reader.
 */
#include "canvas/ProjectFileIo.h"

#include "platform/TextFiles.h"

namespace vlm {

bool WriteProjectFile(const std::string& path, std::string_view bytes) {
    return platform::WriteFileAtomic(path, bytes);
}

bool ReadProjectFile(const std::string& path, std::string& bytes, size_t maxBytes) {
    // Only the status's ok() is kept, so every kind of read failure becomes the same false.
    return platform::ReadRegularFile(path, bytes, maxBytes).ok();
}

}  // namespace vlm
