/*
 * Reads whole files with a status that tells missing from unreadable, and replaces whole files by
 * way of a temporary file and a rename. WriteFileAtomic ties most of the helpers together: it
 * resolves links, makes the folder, sweeps old temporary files, writes, syncs, renames and then
 * calls the hook. The hook, the injected fault, the attempt counter and the set of swept folders
 * are statics shared by the whole process, with no locking here.
 */
#include "platform/store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string ErrorText(int code) {
    return std::strerror(code);
}

// "." + name + ".tmp" + digits: the temporary files WriteFileAtomic makes.
bool IsOurTemporaryName(const std::string& name) {
    if (name.size() < 6 || name[0] != '.') return false;
    // For .save.json.tmp48213 the last .tmp is at 10 and the digits start at 14. An index below 2
    // would leave no name between the dot and .tmp.
    std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at < 2 || at + 4 >= name.size()) return false;
    for (std::size_t i = at + 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// Folders already swept of stale temporary files in this run.
std::set<std::string>& SweptFolders() {
    static std::set<std::string> folders;
    return folders;
}

std::function<void(const std::string&)>& FileWrittenHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void Written(const std::string& path) {
    if (FileWrittenHook()) FileWrittenHook()(path);
}

struct InjectedFault {
    WriteStep step = WriteStep::None;
    int code = 0;
};

InjectedFault& Fault() {
    static InjectedFault fault;
    return fault;
}

std::size_t& Attempts() {
    static std::size_t attempts = 0;
    return attempts;
}

// The error the system is made to give at `step` (0: none, the real call decides).
int FaultAt(WriteStep step) {
    return Fault().step == step ? Fault().code : 0;
}

}  // namespace

void SetFileWrittenHook(std::function<void(const std::string& path)> hook) {
    FileWrittenHook() = std::move(hook);
}

void FailWritesAt(WriteStep step, int code) {
    // A zero code becomes EIO, since FaultAt returning 0 means no fault. Passing WriteStep::None
    // switches faults off because no step asks for None.
    Fault() = {step, code ? code : EIO};
}

std::size_t WriteAttempts() {
    return Attempts();
}

FileRead ReadWholeFile(const std::string& path) {
    FileRead result;
    // Not blocking: a named pipe in a file's place must not stop the game.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int code = errno;
        // ENOTDIR means a parent in the path is a plain file, so nothing can exist at the path and
        // it counts as missing.
        result.status = (code == ENOENT || code == ENOTDIR) ? FileRead::Status::Missing
                                                            : FileRead::Status::Unreadable;
        result.error = ErrorText(code);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = errno;
        ::close(fd);
        result.status = FileRead::Status::Unreadable;
        result.error = S_ISDIR(info.st_mode) ? "it is a folder"
                       : code != 0           ? ErrorText(code)
                                             : "it is not a regular file";
        return result;
    }
    std::string content;
    // The size is only a hint for the reservation. The loop reads until read returns 0, so a file
    // that grows meanwhile is still taken in.
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // What was read so far is not handed out: content reaches the result only after the
            // end of the file.
            result.status = FileRead::Status::Unreadable;
            result.error = ErrorText(errno);
            ::close(fd);
            return result;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.status = FileRead::Status::Read;
    result.content = std::move(content);
    return result;
}

std::optional<std::string> ReadFileText(const std::string& path) {
    FileRead read = ReadWholeFile(path);
    // Missing and unreadable become the same nullopt here. A caller that may write the file
    // afterwards needs ReadWholeFile to tell them apart.
    if (!read.Ok()) return std::nullopt;
    return std::move(read.content);
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    auto text = ReadFileText(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool CreateDirectories(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An error counts only if the folder is not there afterwards, for instance when someone else
    // made it at the same time.
    if (ec && !fs::is_directory(path)) {
        if (error) *error = ec.message();
        return false;
    }
    return true;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    // Joining a// and /b gives a/b. An empty first piece gives /b, an absolute path.
    std::string out(a);
    while (!out.empty() && out.back() == '/') out.pop_back();
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    out += '/';
    out += b;
    return out;
}

std::string WriteTarget(const std::string& path) {
    fs::path current(path);
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) break;
        fs::path next = fs::read_symlink(current, ec);
        if (ec) break;
        // A relative link is read from the folder that holds it: /home/u/save pointing to
        // ../data/save becomes /home/u/../data/save.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
    // The folder is marked before the sweep, so a sweep that fails is not tried again in this run.
    // Normalising makes a/./b and a/b one entry.
    if (!SweptFolders().insert(fs::path(folder).lexically_normal().string()).second) return 0;
    const auto oldest = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    int removed = 0;
    std::error_code ec;
    // The error_code forms keep a folder that cannot be listed from throwing; the loop just ends.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || !IsOurTemporaryName(it->path().filename().string()))
            continue;
        auto written = it->last_write_time(entryError);
        if (entryError || written > oldest) continue;
        if (fs::remove(it->path(), entryError)) ++removed;
    }
    return removed;
}

std::optional<std::string> SetAsideDamagedFile(const std::string& path, std::string* error,
                                               std::optional<std::int64_t> unixSeconds) {
    auto stamp = unixSeconds ? *unixSeconds
                             : std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    std::string base = path + ".damaged-" + std::to_string(stamp);
    std::string aside = base;
    std::error_code ec;
    // rename would overwrite an existing copy, so a free name is looked for first: base, then
    // base-2, base-3. symlink_status makes a dangling link count as taken too.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    Written(aside);
    return aside;
}

bool WriteFileAtomic(const std::string& path, std::string_view content, std::string* error) {
    // Counted before anything can fail, so failed writes are included.
    ++Attempts();
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // Links are resolved first because rename would replace the link itself, and the temporary
    // file has to be in the real target's folder: rename does not work across file systems.
    fs::path target(WriteTarget(path));
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string dirError;
    if (!CreateDirectories(folder.string(), &dirError)) return fail(dirError);
    RemoveStaleTemporaryFiles(folder.string());

    // A file that is replaced keeps its permissions (a private file stays private); a new one
    // gets the usual ones, less the user's umask.
    std::optional<mode_t> keptMode;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return fail("it is a folder");
        // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file
        // type.
        keptMode = existing.st_mode & 07777;
    }

    static std::mt19937 rng{std::random_device{}()};
    std::string temp =
        (folder / ("." + target.filename().string() + ".tmp" + std::to_string(rng() % 1000000)))
            .string();
    // A replacement starts as 0600, so a private file's new content is not readable by others
    // before fchmod sets the kept mode.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, keptMode ? 0600 : 0644);
    if (fd < 0) return fail(ErrorText(errno));
    // The code is passed by value, so close and unlink cannot change errno before the message is
    // made.
    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(ErrorText(code));
    };
    if (keptMode) {
        // This step exists only when a file is replaced, so a Chmod fault does not touch the
        // writing of a new file.
        if (int e = FaultAt(WriteStep::Chmod)) return abandon(e);
        if (::fchmod(fd, *keptMode) != 0) return abandon(errno);
    }
    const char* data = content.data();
    std::size_t left = content.size();
    if (int e = FaultAt(WriteStep::Write)) return abandon(e);
    while (left > 0) {
        // write may take fewer bytes than asked, so the pointer and the count move on by what was
        // accepted.
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (int e = FaultAt(WriteStep::Fsync)) return abandon(e);
    // The content must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file.
    if (::fsync(fd) != 0) return abandon(errno);
    int closed = ::close(fd);
    // The real close runs even when a fault is set, so the descriptor is released, and this path
    // only has to unlink.
    int closeError = closed != 0 ? errno : FaultAt(WriteStep::Close);
    if (closeError != 0) {
        ::unlink(temp.c_str());
        return fail(ErrorText(closeError));
    }
    int renameError = FaultAt(WriteStep::Rename);
    // An injected fault skips the real rename and leaves the old file in place.
    if (renameError == 0 && ::rename(temp.c_str(), target.c_str()) != 0) renameError = errno;
    if (renameError != 0) {
        ::unlink(temp.c_str());
        return fail(ErrorText(renameError));
    }
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, because the new content is already under its final name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // The hook gets the resolved target, which differs from the caller's path when that is a link.
    Written(target.string());
    return true;
}

}  // namespace platform
