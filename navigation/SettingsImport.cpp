/*
 * Copies a settings file over the program's own: the source is read, then any existing target is
 * read and saved to its backup path, and only then are the source's bytes written over the target;
 * a target that is present but cannot be read stops the import before anything is written.
 */
#include "navigation/SettingsImport.h"

#include "platform/IniFile.h"
#include "platform/TextFiles.h"

SettingsImport ImportSettingsFile(const std::string& source, const std::string& target) {
    using platform::FileReadStatus;
    std::string bytes;
    const platform::FileReadResult read =
        platform::ReadRegularFile(source, bytes, platform::kSettingsMaxFileBytes);
    if (read.status == FileReadStatus::Missing) return {SettingsImportResult::SourceMissing, {}};
    if (!read.ok())
        return {SettingsImportResult::CopyFailed, platform::FileReadProblem(source, read)};
    // The old file first, so that an import is never left without the file
    // it replaced; one that cannot be read is never replaced.
    std::string old;
    const platform::FileReadResult kept =
        platform::ReadRegularFile(target, old, platform::kSettingsMaxFileBytes);
    if (kept.status != FileReadStatus::Missing) {
        // The target's own read failure sets settingsUnreadable, so the caller can tell it from a
        // bad source.
        if (!kept.ok())
            return {SettingsImportResult::CopyFailed, platform::FileReadProblem(target, kept),
                    true};
        if (!platform::WriteFileAtomic(SettingsBackupPath(target), old,
                                       platform::kPrivateFileModes))
            return {SettingsImportResult::CopyFailed, {}};
    }
    // When the target was missing, no backup is made and this write is the only one.
    if (!platform::WriteFileAtomic(target, bytes, platform::kPrivateFileModes))
        return {SettingsImportResult::CopyFailed, {}};
    return {SettingsImportResult::Imported, {}};
}
