#include "server/web_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

constexpr std::string_view PLAY = "/play";
// Smaller files gain too little from compression to pay for the header and the work.
constexpr std::size_t MIN_GZIP_BYTES = 1024;
// Beyond this a file goes out as it is: compressing it would hold too much in memory.
constexpr std::size_t MAX_GZIP_BYTES = 64u << 20;
constexpr std::size_t GZIP_CACHE_BYTES = 256u << 20;

struct FileType {
    std::string_view extension;
    const char* contentType;
    bool gzip;  // worth compressing on the fly (not for formats that are compressed already)
};

constexpr FileType FILE_TYPES[] = {
    {".html", "text/html; charset=utf-8", true},
    {".htm", "text/html; charset=utf-8", true},
    {".js", "text/javascript", true},
    {".mjs", "text/javascript", true},
    {".wasm", "application/wasm", true},
    {".json", "application/json", true},
    {".map", "application/json", true},
    {".webmanifest", "application/manifest+json", true},
    {".css", "text/css", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".ttf", "font/ttf", true},
    {".data", "application/octet-stream", true},  // the packed files; mostly text and fonts
    {".ico", "image/x-icon", false},
    {".png", "image/png", false},
    {".jpg", "image/jpeg", false},
    {".jpeg", "image/jpeg", false},
    {".webp", "image/webp", false},
    {".woff2", "font/woff2", false},
    {".woff", "font/woff", false},
    {".ogg", "audio/ogg", false},
    {".mp3", "audio/mpeg", false},
    {".wav", "audio/wav", true},
};
constexpr FileType UNKNOWN_TYPE = {"", "application/octet-stream", false};

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
    }
    return true;
}

const FileType& TypeOf(std::string_view name) {
    for (const FileType& type : FILE_TYPES)
        if (EndsWithNoCase(name, type.extension)) return type;
    return UNKNOWN_TYPE;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Calls `item` with each comma-separated element of a header list, trimmed.
template <typename F>
void ForEachListItem(std::string_view list, F item) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        item(Trim(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

// Whether Accept-Encoding lets `coding` through: named (or "*") with a weight above 0. No header
// at all is read as "identity only", as browsers always send one.
bool Accepts(std::string_view header, std::string_view coding) {
    std::optional<bool> named, star;
    ForEachListItem(header, [&](std::string_view item) {
        const std::size_t semicolon = item.find(';');
        const std::string_view name = Trim(item.substr(0, semicolon));
        bool allowed = true;
        for (std::size_t at = semicolon; at != std::string_view::npos;) {
            const std::size_t next = item.find(';', at + 1);
            const std::string_view param = Trim(item.substr(at + 1, next - at - 1));
            if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                const std::string weight(param.substr(2));
                allowed = std::strtod(weight.c_str(), nullptr) > 0;
            }
            at = next;
        }
        if (EqualsNoCase(name, coding) || (coding == "gzip" && EqualsNoCase(name, "x-gzip")))
            named = allowed;
        else if (name == "*")
            star = allowed;
    });
    return named ? *named : star.value_or(false);
}

bool MatchesETag(std::string_view ifNoneMatch, const std::string& etag) {
    if (Trim(ifNoneMatch) == "*") return true;
    bool match = false;
    ForEachListItem(ifNoneMatch, [&](std::string_view tag) {
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        match = match || tag == etag;
    });
    return match;
}

bool IsHexPart(std::string_view part) {
    if (part.size() < 8) return false;
    bool digit = false, letter = false;
    for (char c : part) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            letter = true;
        else
            return false;
    }
    return digit && letter;
}

// The request path below /play/ when it is one a file may have: no encoded separators, no NUL,
// no backslash, no empty, "." or ".." segment, no hidden name.
std::optional<std::string> RelativePath(const httplib::Request& req) {
    // httplib has decoded the path already; an encoded slash, backslash or NUL in the raw target
    // would have changed its segments, so those are refused before looking at the decoded one.
    std::string raw = req.target.substr(0, req.target.find('?'));
    std::transform(raw.begin(), raw.end(), raw.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* encoded : {"%2f", "%5c", "%00"})
        if (raw.find(encoded) != std::string::npos) return std::nullopt;
    std::string relative = req.path.substr(PLAY.size() + 1);
    if (relative.empty()) return "index.html";
    if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos)
        return std::nullopt;
    for (std::size_t at = 0;;) {
        const std::size_t slash = relative.find('/', at);
        const std::string_view segment =
            std::string_view(relative).substr(at, slash == std::string::npos ? slash : slash - at);
        if (segment.empty() || segment.front() == '.') return std::nullopt;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return relative;
}

void Plain(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

std::string Hex(std::uint64_t v) {
    char buffer[20];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(v));
    return buffer;
}

std::int64_t MtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::optional<std::string> Gzip(std::string_view in) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

// A file opened for serving; the descriptor stays open for as long as its reply is sent, so a
// file replaced meanwhile still goes out whole.
struct WebFolder::Resolved {
    std::string path;
    int fd = -1;
    struct stat st {};

    ~Resolved() {
        if (fd >= 0) ::close(fd);
    }
    std::string ETag(const char* coding) const {
        return "\"" + Hex(st.st_ino) + "-" + Hex(static_cast<std::uint64_t>(st.st_size)) + "-" +
               Hex(static_cast<std::uint64_t>(MtimeNs(st))) + coding + "\"";
    }
    std::optional<std::string> ReadAll() const {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) return std::nullopt;
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }
};

// Compressed bytes per file version (path, inode, size, modification time): a hot file is
// compressed once, and a changed one is never answered from an old copy.
struct WebFolder::GzipCache {
    struct Entry {
        ino_t inode;
        off_t size;
        std::int64_t mtime;
        std::shared_ptr<const std::string> bytes;
    };
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::size_t total = 0;

    std::shared_ptr<const std::string> Get(const Resolved& file) {
        {
            std::lock_guard lock(mutex);
            auto it = entries.find(file.path);
            if (it != entries.end() && it->second.inode == file.st.st_ino &&
                it->second.size == file.st.st_size && it->second.mtime == MtimeNs(file.st))
                return it->second.bytes;
        }
        // Compressed outside the lock: a large file must not hold up the others.
        auto raw = file.ReadAll();
        if (!raw) return nullptr;
        auto zipped = Gzip(*raw);
        if (!zipped) return nullptr;
        auto bytes = std::make_shared<const std::string>(std::move(*zipped));
        std::lock_guard lock(mutex);
        if (auto it = entries.find(file.path); it != entries.end()) {
            total -= it->second.bytes->size();
            entries.erase(it);
        }
        while (total + bytes->size() > GZIP_CACHE_BYTES && !entries.empty()) {
            total -= entries.begin()->second.bytes->size();
            entries.erase(entries.begin());
        }
        if (bytes->size() <= GZIP_CACHE_BYTES) {
            entries.emplace(file.path,
                            Entry{file.st.st_ino, file.st.st_size, MtimeNs(file.st), bytes});
            total += bytes->size();
        }
        return bytes;
    }
};

std::shared_ptr<WebFolder> WebFolder::Open(const std::string& dir, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "--web " + dir + ": " + why;
        return nullptr;
    };
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail("not a directory");
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return fail(std::string("cannot be read: ") + std::strerror(errno));
    ::closedir(listing);
    std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(dir.c_str(), nullptr),
                                                          &std::free);
    if (!canonical) return fail(std::strerror(errno));
    return std::shared_ptr<WebFolder>(new WebFolder(canonical.get()));
}

WebFolder::WebFolder(std::string root)
    : root_(std::move(root)),
      prefix_(root_ == "/" ? root_ : root_ + "/"),
      cache_(std::make_unique<GzipCache>()) {}
WebFolder::~WebFolder() = default;

bool WebFolder::IsContentHashed(std::string_view name) {
    // The parts between '.', '-' and '_', the last one (the extension) aside.
    for (std::size_t at = 0;;) {
        const std::size_t end = name.find_first_of(".-_", at);
        if (end == std::string_view::npos) return false;
        if (IsHexPart(name.substr(at, end - at))) return true;
        at = end + 1;
    }
}

std::unique_ptr<WebFolder::Resolved> WebFolder::Resolve(const std::string& relative) const {
    const std::string joined = prefix_ + relative;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(joined.c_str(), nullptr),
                                                     &std::free);
    if (!real) return nullptr;
    // Symlinks may point anywhere: only where they end up counts, and that must be inside the
    // folder, visible, and a regular file.
    const std::string_view resolved = real.get();
    if (resolved.size() <= prefix_.size() || resolved.substr(0, prefix_.size()) != prefix_)
        return nullptr;
    const std::string_view inside = resolved.substr(prefix_.size());
    if (inside.front() == '.' || inside.find("/.") != std::string_view::npos) return nullptr;
    auto file = std::make_unique<Resolved>();
    file->path = real.get();
    // Non-blocking so that a FIFO planted in the folder cannot hold a thread at open().
    file->fd = ::open(real.get(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file->fd < 0 || ::fstat(file->fd, &file->st) != 0 || !S_ISREG(file->st.st_mode))
        return nullptr;
    return file;
}

void WebFolder::Answer(const httplib::Request& req, httplib::Response& res) const {
    res.set_header("X-Content-Type-Options", "nosniff");
    if (req.method != "GET" && req.method != "HEAD") {
        res.set_header("Allow", "GET, HEAD");
        return Plain(res, 405, "only GET and HEAD are answered here\n");
    }
    if (req.path == PLAY) {
        const std::size_t query = req.target.find('?');
        res.set_header("Location",
                       "/play/" + (query == std::string::npos ? "" : req.target.substr(query)));
        return Plain(res, 301, "moved to /play/\n");
    }
    const auto relative = RelativePath(req);
    std::unique_ptr<Resolved> file = relative ? Resolve(*relative) : nullptr;
    if (!file) return Plain(res, 404, "no such file\n");

    const std::string_view name = std::string_view(*relative).substr(relative->rfind('/') + 1);
    const FileType& type = TypeOf(name);
    const std::string acceptEncoding = req.get_header_value("Accept-Encoding");
    // A precompressed sibling from the build is used only while it is not older than the file.
    auto sibling = [&](const char* coding, const char* suffix) -> std::unique_ptr<Resolved> {
        if (!Accepts(acceptEncoding, coding)) return nullptr;
        auto s = Resolve(*relative + suffix);
        return s && MtimeNs(s->st) >= MtimeNs(file->st) ? std::move(s) : nullptr;
    };
    std::unique_ptr<Resolved> body;
    const char* coding = "";
    std::string etag;
    bool gzipHere = false;
    if ((body = sibling("br", ".br"))) {
        coding = "br";
        etag = body->ETag("-br");
    } else if ((body = sibling("gzip", ".gz"))) {
        coding = "gzip";
        etag = body->ETag("-gzf");
    } else {
        const auto size = static_cast<std::size_t>(file->st.st_size);
        gzipHere = type.gzip && size > MIN_GZIP_BYTES && size <= MAX_GZIP_BYTES &&
                   Accepts(acceptEncoding, "gzip");
        if (gzipHere) coding = "gzip";
        etag = file->ETag(gzipHere ? "-gz" : "");
        body = std::move(file);
    }

    res.set_header("Vary", "Accept-Encoding");
    res.set_header("Accept-Ranges", "none");
    res.set_header("ETag", etag);
    res.set_header("Cache-Control",
                   IsContentHashed(name) ? "public, max-age=31536000, immutable" : "no-cache");
    if (MatchesETag(req.get_header_value("If-None-Match"), etag)) {
        res.status = 304;
        return;
    }

    std::shared_ptr<const std::string> zipped;
    if (gzipHere) {
        zipped = cache_->Get(*body);
        if (!zipped) {
            // Unreadable after all (a file cut short meanwhile): send what the disk has.
            coding = "";
            res.set_header("ETag", body->ETag(""));
        }
    }
    if (*coding) res.set_header("Content-Encoding", coding);
    // Bodies go out through content providers: httplib compresses a plain body again by itself.
    if (zipped) {
        res.set_content_provider(
            zipped->size(), type.contentType,
            [zipped](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(zipped->data() + offset, length);
            });
        return;
    }
    const auto size = static_cast<std::size_t>(body->st.st_size);
    if (size == 0) {
        res.set_content("", type.contentType);
        return;
    }
    std::shared_ptr<const Resolved> source = std::move(body);
    res.set_content_provider(
        size, type.contentType,
        [source](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            while (length > 0) {
                const ssize_t n = ::pread(source->fd, buffer, std::min(length, sizeof buffer),
                                          static_cast<off_t>(offset));
                if (n <= 0 || !sink.write(buffer, static_cast<std::size_t>(n))) return false;
                offset += static_cast<std::size_t>(n);
                length -= static_cast<std::size_t>(n);
            }
            return true;
        });
}
