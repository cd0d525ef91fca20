// The web build at /play/: a table of requests (raw, as a browser or an attacker would send
// them) against a folder with hashed and plain names, precompressed siblings, symlinks in and
// out, hidden files and a FIFO; revalidation; a changed file; and no /play/ without --web.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/game_server.h"
#include "server/web_folder.h"
#include "server_support.h"

namespace fs = std::filesystem;
using server_tests::TestStorage;

namespace {

// Runs the game server against a throwaway site folder and checks what comes back over a plain TCP
// socket. SiteFolder writes the files, WebServer opens that folder and serves it on its own
// thread, and Send writes one raw request and splits the answer into a Reply that the tests
// compare with the constants here. The folder has to exist before the server starts and outlive
// it, which the fixture gets from its member order. Two tests go without WebServer: one checks the
// hash rule on names alone, the other starts the real server binary as a child process.
constexpr const char* SECRET = "TOP-SECRET outside the web folder";
constexpr const char* HTML = "text/html; charset=utf-8";
constexpr const char* JS = "text/javascript";
constexpr const char* PLAIN = "text/plain; charset=utf-8";
// 31536000 seconds is 365 days. A browser may reuse such a reply that long without asking again,
// so it only suits names that change whenever their content does.
constexpr const char* IMMUTABLE = "public, max-age=31536000, immutable";
constexpr const char* NO_CACHE = "no-cache";

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string INDEX = "<!doctype html><title>Velunor</title>\n";
// 34 characters 120 times make 4080 bytes, enough to be compressed on the way out, unlike the 6
// bytes of SMALL.
const std::string APP = Repeat("velunor.swap(tiles[3], tiles[4]);\n", 120);  // > 1 KB, text
const std::string WASM = "\0asm\1\0\0\0" + Repeat("\x01\x7f\x00\x41", 900);
const std::string FONT = Repeat("wOF2 glyphs ", 200);  // compressible, but woff2 never is
const std::string PICTURE = Repeat("\x89PNG pixels ", 200);
// Differs from what the .br and .gz siblings hold, so the body alone shows whether the file or a
// sibling was the source.
const std::string PRE = Repeat("precompressed by the build; ", 80);
const std::string SMALL = "small\n";

// Packs the whole input in one deflate call. Adding 16 to the window bits of 15 makes zlib write a
// gzip header and trailer instead of its own format.
std::string Gzip(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single Z_FINISH call has room to complete; the
    // string is cut to the real length afterwards.
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The decompressed bytes, or "<not gzip>".
std::string Gunzip(const std::string& in) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "<not gzip>";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string out;
    int result = Z_OK;
    // Unpacks in pieces of up to 4096 bytes because the final size is not known. A truncated or
    // empty input ends the loop too: inflate then reports an error instead of Z_OK, as it can make
    // no progress.
    while (result == Z_OK) {
        char buffer[4096];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    // Both conditions matter: the stream must be complete, and no bytes may follow it in the body.
    return result == Z_STREAM_END && z.avail_in == 0 ? out : "<not gzip>";
}

// The stream is a temporary, closed at the end of its statement, so the bytes are on file before a
// following Age sets the time.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Moves the modification time back relative to its present value, which puts two files in a
// definite order without sleeping.
void Age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

// A folder like the web build's, and a secret beside it that must never come out.
struct SiteFolder {
    fs::path base, site;
    SiteFolder() {
        // The process id keeps parallel test programs apart, and the counter keeps folders within
        // one process apart.
        base = fs::temp_directory_path() /
               ("velunor-web-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        site = base / "site";
        // Sits one level above the site, so a single ".." that got through would reach it.
        Write(base / "secret.txt", SECRET);
        Write(site / "index.html", INDEX);
        Write(site / "app.js", APP);
        Write(site / "velunor.3f2a9c1b.wasm", WASM);
        Write(site / "velunor.3f2a9c1b.data", WASM);
        Write(site / "chunk-9f86d081.js", SMALL);
        Write(site / "sw.js", SMALL);
        Write(site / "manifest.webmanifest", "{}");
        Write(site / "module.mjs", SMALL);
        Write(site / "levels.json", "{}");
        Write(site / "style.css", SMALL);
        Write(site / "notes.txt", SMALL);
        Write(site / "icon.svg", "<svg/>");
        Write(site / "favicon.ico", SMALL);
        Write(site / "photo.jpg", PICTURE);
        Write(site / "icon-512.png", PICTURE);
        Write(site / "font.ttf", SMALL);
        Write(site / "font.woff2", FONT);
        Write(site / "assets/tile.png", PICTURE);
        // Siblings from the build, newer than their file; a stale one must not be used.
        Write(site / "pre.js", PRE);
        // Must come before the siblings are written: they keep the current time and so end up
        // about 100 seconds newer than pre.js. For stale.js below it is the sibling that is aged
        // instead.
        Age(site / "pre.js", 100);
        Write(site / "pre.js.br", "brotli bytes, passed on as they are");
        Write(site / "pre.js.gz", Gzip("from the gz sibling"));
        Write(site / "stale.js", PRE);
        Write(site / "stale.js.gz", Gzip("an old build"));
        Age(site / "stale.js.gz", 100);
        // Ways out, and ways to what is hidden.
        Write(site / ".env", SECRET);
        Write(site / ".git/config", SECRET);
        Write(site / "leak.js", SMALL);
        // Link targets are resolved from the folder that holds the link, so "../secret.txt" in
        // site means base/secret.txt. Here the file itself is fine and only its compressed sibling
        // leads outside; the table expects the plain file.
        fs::create_symlink("../secret.txt", site / "leak.js.gz");
        fs::create_symlink("../secret.txt", site / "out.txt");
        fs::create_symlink("..", site / "outdir");
        // Stays inside the folder but ends at a hidden file, so checking only the requested name
        // or only the folder boundary would let it through. The alias to app.js is the counterpart
        // that must work.
        fs::create_symlink(".env", site / "peek.txt");
        fs::create_symlink("app.js", site / "alias.js");
        ::mkfifo((site / "pipe.js").c_str(), 0600);
    }
    // The error_code overload keeps a failed cleanup from throwing out of a destructor. Symlinks
    // are removed as links, without following them.
    ~SiteFolder() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    static inline int counter = 0;
};

struct Reply {
    // Stays 0 when the connection failed or the answer was not a complete HTTP/1.1 header, so a
    // status check in the caller fails.
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "<none>" : it->second;
    }
};

// One request exactly as written (no client that cleans up the path), read to the end.
Reply Send(int port, const std::string& method, const std::string& target,
           const std::string& headers = "") {
    Reply reply;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Ten seconds per read, so a server that hangs, for instance on opening the FIFO, fails the
    // test instead of blocking it forever.
    timeval timeout{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return reply;
    }
    // "Connection: close" lets the read loop below take the end of the connection as the end of
    // the reply. Extra header lines must each bring their own "\r\n", as the blank line follows
    // them directly.
    const std::string request = method + " " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
                                "\r\n";
    if (::send(sock, request.data(), request.size(), MSG_NOSIGNAL) < 0) ADD_FAILURE() << target;
    std::string raw;
    char buffer[8192];
    for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, n);
    ::close(sock);

    const std::size_t end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
    // "HTTP/1.1 " is 9 characters long, so the number starts at offset 9.
    reply.status = std::atoi(raw.c_str() + 9);
    // Starts after the status line. The last header's line break is the first half of the
    // blank-line marker at end, so the next position is end + 2 and the loop stops.
    for (std::size_t at = raw.find("\r\n") + 2; at < end;) {
        const std::size_t eol = raw.find("\r\n", at);
        const std::string line = raw.substr(at, eol - at);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The map would silently keep just the last value, so a header sent twice is reported
        // here.
        if (reply.headers.count(name)) ADD_FAILURE() << "twice: " << name << " for " << target;
        reply.headers[name] = line.substr(colon + 2);
        at = eol + 2;
    }
    // The body is kept as it arrived: no chunked decoding and no unpacking, which is why callers
    // use Gunzip themselves.
    reply.body = raw.substr(end + 4);
    return reply;
}

// A game server on loopback, with the site at /play/ or without it.
class WebServer {
  public:
    // An empty path leaves options.web unset, which is the server without a site. Problems are
    // reported with EXPECT because the fatal ASSERT macros cannot be used in a constructor.
    explicit WebServer(const fs::path& site) {
        store_ = storage_.Open();
        GameServerOptions options;
        if (!site.empty()) {
            std::string error;
            options.web = WebFolder::Open(site.string(), &error);
            EXPECT_TRUE(options.web) << error;
        }
        server_ = std::make_unique<GameServer>(*store_, options);
        // Port 0 asks the system for a free one. The port is stored before the thread starts, so
        // tests can read it without synchronisation.
        port = server_->Bind("127.0.0.1", 0, nullptr);
        EXPECT_GT(port, 0);
        thread_ = std::thread([this] { server_->Serve(); });
    }
    // Stop makes Serve return and the join waits for that; destroying a thread that is still
    // joinable would end the program.
    ~WebServer() {
        server_->Stop();
        thread_.join();
    }
    int port = 0;

  private:
    // Declared before server_, so the storage is destroyed after the server that was built on its
    // store.
    TestStorage storage_{"sqlite"};
    PlayerStore* store_ = nullptr;
    std::unique_ptr<GameServer> server_;
    std::thread thread_;
};

class WebFolderTest : public ::testing::Test {
  protected:
    // Keep this before server: members are built in order and destroyed in reverse, so the files
    // are there when the server opens them and go only after it has stopped. Each test gets a
    // fresh pair.
    SiteFolder folder;
    WebServer server{folder.site};
};

// One row of the table. Rows use designated initialisers, which must follow the order of the
// fields here; what a row leaves out keeps its default, so target alone means a GET that expects
// 200 without a Content-Encoding.
struct Case {
    const char* method = "GET";
    const char* target;
    const char* acceptEncoding = "gzip, deflate, br";
    int status = 200;
    const char* type = nullptr;   // the Content-Type; nullptr: not checked
    const char* encoding = "";    // the Content-Encoding ("" none); a gzip body is unpacked
    const char* cache = nullptr;  // the Cache-Control; nullptr: not checked
    // Compared only when the row expects 200; nullptr leaves the body unchecked.
    const std::string* body = nullptr;
    const char* header = nullptr;  // one more header to check, and its value
    const char* value = nullptr;
};

TEST_F(WebFolderTest, AnswersEachRequestWithTheRightFileTypeAndHeadersOrRefusesIt) {
    // These repeat the sibling contents written by SiteFolder and must change together with them.
    const std::string fromGz = "from the gz sibling",
                      brBytes = "brotli bytes, passed on as they are";
    // For pre.js, "gzip, br" expects br although gzip is named first, so the server's own
    // preference decides. For stale.js the expected body is PRE rather than "an old build", which
    // shows it was compressed afresh. "br;q=0, gzip;q=0, deflate" expects plain bytes: a quality
    // of 0 refuses an encoding, and deflate is not offered.
    const Case cases[] = {
        // The index, the redirect to it, and the cache rule: hashed names are immutable.
        {.target = "/play/", .type = HTML, .cache = NO_CACHE, .body = &INDEX},
        {.target = "/play/index.html", .type = HTML, .cache = NO_CACHE, .body = &INDEX},
        {.target = "/play", .status = 301, .header = "location", .value = "/play/"},
        {.target = "/play?lang=en", .status = 301, .header = "location", .value = "/play/?lang=en"},
        {.target = "/play/app.js", .type = JS, .encoding = "gzip", .cache = NO_CACHE, .body = &APP},
        {.target = "/play/velunor.3f2a9c1b.wasm",
         .type = "application/wasm",
         .encoding = "gzip",
         .cache = IMMUTABLE,
         .body = &WASM},
        {.target = "/play/velunor.3f2a9c1b.data",
         .acceptEncoding = "identity",
         .type = "application/octet-stream",
         .cache = IMMUTABLE,
         .body = &WASM},
        {.target = "/play/chunk-9f86d081.js", .type = JS, .cache = IMMUTABLE, .body = &SMALL},
        {.target = "/play/sw.js", .type = JS, .cache = NO_CACHE, .body = &SMALL},
        {.target = "/play/icon-512.png", .type = "image/png", .cache = NO_CACHE, .body = &PICTURE},
        // Types (small files: below the size worth compressing).
        {.target = "/play/manifest.webmanifest", .type = "application/manifest+json"},
        {.target = "/play/module.mjs", .type = JS},
        {.target = "/play/levels.json", .type = "application/json"},
        {.target = "/play/style.css", .type = "text/css"},
        {.target = "/play/notes.txt", .type = PLAIN},
        {.target = "/play/icon.svg", .type = "image/svg+xml"},
        {.target = "/play/favicon.ico", .type = "image/x-icon"},
        {.target = "/play/font.ttf", .type = "font/ttf", .body = &SMALL},
        {.target = "/play/assets/tile.png", .type = "image/png", .body = &PICTURE},
        // What is compressed already stays as it is; what the client refuses is not sent.
        {.target = "/play/font.woff2", .type = "font/woff2", .body = &FONT},
        {.target = "/play/photo.jpg", .type = "image/jpeg", .body = &PICTURE},
        {.target = "/play/app.js", .acceptEncoding = "identity", .body = &APP},
        {.target = "/play/app.js", .acceptEncoding = "br;q=0, gzip;q=0, deflate", .body = &APP},
        {.target = "/play/app.js", .acceptEncoding = "*", .encoding = "gzip", .body = &APP},
        // Precompressed siblings: br first, then gz; a stale or escaping one is passed over.
        {.target = "/play/pre.js",
         .acceptEncoding = "gzip, br",
         .encoding = "br",
         .body = &brBytes},
        {.target = "/play/pre.js", .acceptEncoding = "gzip", .encoding = "gzip", .body = &fromGz},
        {.target = "/play/pre.js", .acceptEncoding = "identity", .body = &PRE},
        {.target = "/play/stale.js", .acceptEncoding = "gzip", .encoding = "gzip", .body = &PRE},
        {.target = "/play/leak.js", .acceptEncoding = "gzip", .body = &SMALL},
        {.target = "/play/alias.js", .type = JS, .encoding = "gzip", .body = &APP},
        // Nothing outside the folder, hidden, or not a regular file.
        {.target = "/play/missing.js", .status = 404, .type = PLAIN},
        {.target = "/play/../secret.txt", .status = 404},
        {.target = "/play/%2e%2e/secret.txt", .status = 404},
        {.target = "/play/%2E%2E/secret.txt", .status = 404},
        {.target = "/play/..%2fsecret.txt", .status = 404},
        {.target = "/play/..%5csecret.txt", .status = 404},
        {.target = "/play/%5c..%5csecret.txt", .status = 404},
        {.target = "/play/assets%2ftile.png", .status = 404},
        {.target = "/play/app.js%00.png", .status = 404},
        {.target = "/play//etc/passwd", .status = 404},
        {.target = "/play/%2fetc/passwd", .status = 404},
        {.target = "/play/out.txt", .status = 404},
        {.target = "/play/outdir/secret.txt", .status = 404},
        {.target = "/play/.env", .status = 404},
        {.target = "/play/%2eenv", .status = 404},
        {.target = "/play/.git/config", .status = 404},
        {.target = "/play/peek.txt", .status = 404},
        {.target = "/play/assets", .status = 404},
        {.target = "/play/assets/", .status = 404},
        {.target = "/play/pipe.js", .status = 404},
        // Reading only.
        {.method = "POST",
         .target = "/play/app.js",
         .status = 405,
         .header = "allow",
         .value = "GET, HEAD"},
        {.method = "PUT",
         .target = "/play/",
         .status = 405,
         .header = "allow",
         .value = "GET, HEAD"},
        {.method = "DELETE", .target = "/play", .status = 405},
        {.method = "OPTIONS", .target = "/play/index.html", .status = 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " (" + c.acceptEncoding + ")");
        const Reply reply = Send(server.port, c.method, c.target,
                                 std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff");
        // Checked for every row whatever its status, so an error reply or a redirect may not quote
        // the secret either.
        EXPECT_EQ(reply.body.find("TOP-SECRET"), std::string::npos);
        if (c.type) {
            EXPECT_EQ(reply.Header("content-type"), c.type);
        }
        if (c.cache) {
            EXPECT_EQ(reply.Header("cache-control"), c.cache);
        }
        if (c.header) {
            EXPECT_EQ(reply.Header(c.header), c.value);
        }
        if (c.status == 200) {
            // Expected on uncompressed replies too: a shared cache has to know that the same
            // address has other forms.
            EXPECT_EQ(reply.Header("vary"), "Accept-Encoding");
            // An empty encoding means the header must be absent, not present and empty.
            EXPECT_EQ(reply.Header("content-encoding"), *c.encoding ? c.encoding : "<none>");
            const bool gzip = std::string(c.encoding) == "gzip";
            if (c.body) {
                // Only gzip is unpacked; the br sibling is compared byte for byte, as the test
                // file does not need a valid brotli stream.
                EXPECT_EQ(gzip ? Gunzip(reply.body) : reply.body, *c.body);
            }
        } else {
            EXPECT_LT(reply.body.size(), 100u);  // a short plain reason, never a file
        }
    }
}

TEST_F(WebFolderTest, RevalidatesByETagPerEncodingAndAnswersHeadLikeGet) {
    const std::string gzip = "Accept-Encoding: gzip\r\n";
    const Reply full = Send(server.port, "GET", "/play/app.js", gzip);
    ASSERT_EQ(full.status, 200);
    const std::string etag = full.Header("etag");
    ASSERT_EQ(etag.front(), '"');
    // The forms If-None-Match can take: the tag itself, its weak form, a list that contains it,
    // and the wildcard.
    for (const std::string& match : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
        SCOPED_TRACE(match);
        const Reply same =
            Send(server.port, "GET", "/play/app.js", gzip + "If-None-Match: " + match + "\r\n");
        EXPECT_EQ(same.status, 304);
        EXPECT_EQ(same.body, "");
        EXPECT_EQ(same.Header("etag"), etag);
        EXPECT_EQ(same.Header("cache-control"), NO_CACHE);
        EXPECT_EQ(same.Header("vary"), "Accept-Encoding");
        // No length of 0: that would describe an empty file, not the one the cache holds.
        EXPECT_EQ(same.Header("content-length"), "<none>");
    }
    // The uncompressed file is another representation with another tag.
    const Reply identity = Send(server.port, "GET", "/play/app.js",
                                "Accept-Encoding: identity\r\nIf-None-Match: " + etag + "\r\n");
    EXPECT_EQ(identity.status, 200);
    EXPECT_NE(identity.Header("etag"), etag);
    EXPECT_EQ(identity.body, APP);

    const Reply head = Send(server.port, "HEAD", "/play/app.js", gzip);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // HEAD must announce the length of the gzip body that GET sends, not the 4080 bytes of the
    // file.
    EXPECT_EQ(head.Header("content-length"), std::to_string(full.body.size()));
    for (const char* name : {"content-type", "content-encoding", "etag", "cache-control"})
        EXPECT_EQ(head.Header(name), full.Header(name)) << name;
    // A range is answered with the whole file (the gzip stream cannot be cut).
    const Reply ranged = Send(server.port, "GET", "/play/app.js", gzip + "Range: bytes=99999-\r\n");
    // The range starts far beyond the 4080 bytes, yet neither 206 nor 416 is expected.
    EXPECT_EQ(ranged.status, 200);
    EXPECT_EQ(Gunzip(ranged.body), APP);
}

TEST_F(WebFolderTest, AChangedFileIsNeverAnsweredFromItsOldCompressedCopy) {
    const std::string gzip = "Accept-Encoding: gzip\r\n";
    // This first request gives the server the chance to keep a compressed copy, which the second
    // one must not get back.
    const Reply before = Send(server.port, "GET", "/play/app.js", gzip);
    ASSERT_EQ(Gunzip(before.body), APP);
    // Same size, rewritten in place: only the modification time tells the versions apart.
    std::string changed = APP;
    // "velunor" and "updated" both have 7 letters, so the size stays the same.
    changed.replace(0, 7, "updated");
    // Read before the rewrite, which sets a new time of its own. The time is then set after the
    // stream has closed, to exactly 2 seconds later, so the difference does not depend on the
    // clock or on coarse file timestamps.
    const auto mtime = fs::last_write_time(folder.site / "app.js");
    { std::ofstream(folder.site / "app.js", std::ios::binary | std::ios::in) << changed; }
    fs::last_write_time(folder.site / "app.js", mtime + std::chrono::seconds(2));
    // Sends the old tag on purpose: a 304 here would leave the browser with the old content.
    const Reply after = Send(server.port, "GET", "/play/app.js",
                             gzip + "If-None-Match: " + before.Header("etag") + "\r\n");
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(Gunzip(after.body), changed);
    EXPECT_NE(after.Header("etag"), before.Header("etag"));
}

TEST(WebFolder, NothingIsServedUnderPlayWithoutAFolder) {
    WebServer server{fs::path()};
    // The bare "/play" must be 404 as well; a redirect would lead to a page that does not exist.
    for (const char* target : {"/play/", "/play/index.html", "/play"})
        EXPECT_EQ(Send(server.port, "GET", target).status, 404) << target;
}

TEST(WebFolder, NamesWithAContentHash) {
    // The accepted names have a run of 8 or 10 hex digits that mixes figures and letters, at the
    // start or after ".", "-" or "_". Figures only, letters only, or a run at the very end of the
    // name, where the extension stands, are refused.
    const std::pair<const char*, bool> names[] = {
        {"velunor.3f2a9c1b.wasm", true}, {"chunk-9f86d081.js", true}, {"app_0123abcdef.css", true},
        {"3f2a9c1b.js", true},           {"index.html", false},       {"icon-512.png", false},
        {"abc1234.js", false},           // seven digits: too short for a hash
        {"velunor.20270103.js", false},  // a date
        {"deadbeefcafe.js", false},      // a word
        {"app.3f2a9c1b", false},         // the hash is the extension
    };
    for (const auto& [name, hashed] : names)
        EXPECT_EQ(WebFolder::IsContentHashed(name), hashed) << name;
}

// velunor-server --web: an unusable folder stops it at once, before any storage is opened.
TEST(WebFolder, TheServerRefusesAnUnusableFolderBeforeOpeningItsStorage) {
    SiteFolder folder;
    const std::string db = (folder.base / "players.sqlite").string();
    // Starts the server binary with its output and error streams on pipes and returns its exit
    // code and error text. With a port pointer it waits for the line announcing the address,
    // fetches the index and ends the server with SIGTERM; with nullptr it expects the program to
    // exit by itself. An exit code of 127 means the binary could not be started.
    auto run = [&](const std::string& dir, int* port) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) return std::pair{-1, std::string()};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execl(VELUNOR_SERVER_BINARY, VELUNOR_SERVER_BINARY, "--web", dir.c_str(), "--listen",
                    "127.0.0.1:0", "--db", ("sqlite:" + db).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The parent's write ends had to be closed first, otherwise the reads here and on the
        // error pipe would never see the end of the stream.
        FILE* lines = ::fdopen(out[0], "r");
        char line[256] = "";
        if (std::fgets(line, sizeof line, lines) && port) {
            const char* colon = std::strrchr(line, ':');
            *port = colon ? std::atoi(colon + 1) : 0;
            if (*port > 0) {
                const Reply index = Send(*port, "GET", "/play/");
                EXPECT_EQ(index.status, 200);
                EXPECT_EQ(index.body, INDEX);
            }
            ::kill(pid, SIGTERM);
        }
        std::string errors;
        // Reads until the child has exited and its end of the pipe is closed. The line buffer is
        // free for reuse, as the port has been taken from it by now.
        for (ssize_t n; (n = ::read(err[0], line, sizeof line)) > 0;) errors.append(line, n);
        // Closes out[0] as well, since fdopen handed the descriptor to the FILE.
        std::fclose(lines);
        ::close(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Death by a signal gives -1, so the 0 expected for the good folder means the server
        // caught SIGTERM and shut down in order.
        return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
    };
    // One path that does not exist and one that exists but is a file, not a folder.
    for (const fs::path& bad : {folder.base / "missing", folder.site / "index.html"}) {
        const auto [code, errors] = run(bad.string(), nullptr);
        EXPECT_EQ(code, 2) << bad;
        EXPECT_EQ(errors.rfind("velunor-server: --web " + bad.string() + ": ", 0), 0u) << errors;
        // One newline means the reason is a single line, with no further output after it.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // SiteFolder does not create this file, so if it exists the server made it.
        EXPECT_FALSE(fs::exists(db)) << "the storage was opened first";
    }
    int port = 0;
    EXPECT_EQ(run(folder.site.string(), &port).first, 0);
    EXPECT_GT(port, 0);
}

}  // namespace
