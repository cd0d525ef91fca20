#pragma once
// Small file helpers shared by every store: whole-file reads and crash-safe whole-file writes.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What reading a whole file found. A store must tell "there is no file" (start afresh) from
// "there is a file we cannot read" (never write over it: it may hold the player's progress).
struct FileRead {
    enum class Status {
        Missing,     // nothing at that path
        Read,        // `content` holds the whole file
        Unreadable,  // something is there but could not be read (no permission, a folder, ...)
    };
    Status status = Status::Missing;
    std::string content;
    std::string error;  // why it could not be read

    bool Ok() const { return status == Status::Read; }
    // `content` as bytes (for decoders that take a byte span).
    std::span<const std::uint8_t> Bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
    }
};

// Reads a whole regular file. Never throws.
FileRead ReadWholeFile(const std::string& path);

// Reads a whole file; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// Writes a whole file so that a crash at any moment leaves either the old or the new content:
// a temporary file in the same folder is written, flushed to disk and renamed over the target.
// A symbolic link is written through (its target is replaced, the link stays) and a file that
// is replaced keeps its permission bits. The parent folder is created when missing, and the
// first write into a folder removes the temporary files that interrupted writes left there.
// Returns false (and fills `error`) on failure; the old file is then untouched.
bool WriteFileAtomic(const std::string& path, std::string_view content,
                     std::string* error = nullptr);

// The steps of WriteFileAtomic that can fail on a full disk or a refusing file system. For
// tests: FailWritesAt(step, code) makes every later write fail at that step as the system
// would with `code` (errno), until FailWritesAt(WriteStep::None); WriteAttempts() counts the
// calls of WriteFileAtomic so far.
enum class WriteStep { None, Chmod, Write, Fsync, Close, Rename };
void FailWritesAt(WriteStep step, int code = 0);
std::size_t WriteAttempts();

// Where a write of `path` really goes: the path with its symbolic links followed (also a link
// whose target does not exist yet). `path` itself when it is no link.
std::string WriteTarget(const std::string& path);

// The first time in a run that a folder is used (later calls for it do nothing): removes the
// "." + name + ".tmp" + digits files, as WriteFileAtomic names its temporary files, that are
// older than a minute (younger ones may belong to a write in progress). Returns how many went.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Renames a damaged file to path + ".damaged-" + unix seconds, with "-2", "-3", ... added when
// that name is taken, so that no earlier copy is overwritten (`unixSeconds` stands in for the
// clock where given). The new name, or nullopt (with
// `error` set) when the file could not be moved.
std::optional<std::string> SetAsideDamagedFile(
    const std::string& path, std::string* error = nullptr,
    std::optional<std::int64_t> unixSeconds = std::nullopt);

// Called with the path of each file the helpers above changed, once the change is in place:
// WriteFileAtomic's target after a good write, a damaged file's new name. A host that keeps the
// data folder somewhere a file write does not reach by itself (a browser's storage) copies the
// change out from here. Empty: none.
void SetFileWrittenHook(std::function<void(const std::string& path)> hook);

bool FileExists(const std::string& path);
bool CreateDirectories(const std::string& path, std::string* error = nullptr);

// Joins two path pieces with exactly one "/" between them.
std::string JoinPath(std::string_view a, std::string_view b);

}  // namespace platform
