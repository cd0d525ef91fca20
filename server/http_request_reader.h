/*
 * Turns a growing byte buffer into one request by moving through phases. Step finds the end of the
 * head, and ParseHead fills the request from it and picks how the body is framed. A body of known
 * length is then copied straight across, while a chunked one goes through StepChunked one element
 * at a time. A body's form fields are added to the parameters at the end. Between calls the caller
 * must keep the unread bytes in the buffer and only append, because the search for the head's end
 * resumes at a stored offset.
 */
#pragma once
// One HTTP/1.1 request read from a connection's bytes, as they come: every step goes on where
// the last ended, so a request dripped a byte at a time costs no more than one sent at once. The
// head, the header count and the body (Content-Length or chunked) are held to their caps while
// they are read; a refusal comes with its status (400, 413, 431, 501).
//
//   HttpRequestReader reader(limits);
//   int status;
//   in += bytes;                         // what the socket gave
//   switch (reader.Step(in, &status)) {  // consumes the request's bytes from the front of `in`
//       case HttpRequestReader::State::Done: …reader.request()…   // the rest: the next request
//       case HttpRequestReader::State::Refused: …reply status, close…
//       case HttpRequestReader::State::More: …read on…
//   }

#include <httplib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_front.h"

namespace http_reading {

// A chunk-size line longer than this is no chunk size (extensions included).
inline constexpr std::size_t MAX_CHUNK_LINE = 1024;

bool EqualsNoCase(std::string_view a, std::string_view b);
// Strips spaces and tabs at both ends, and carriage returns at the back only, so a line cut at its
// '\n' loses its '\r' here too.
std::string_view Trim(std::string_view s);
bool IsTokenChar(unsigned char c);
// Whether a comma-separated header value names `token`.
bool ListHas(std::string_view list, std::string_view token);

}  // namespace http_reading

// One object reads one request: nothing sets the phase or the request back, so the next request on
// a connection needs a new reader.
class HttpRequestReader {
  public:
    enum class State { More, Done, Refused };

    explicit HttpRequestReader(const HttpLimits& limits) : limits_(limits) {}

    // Reads on in `in` (bytes are consumed from its front once the head is read). `status` is
    // the refusal's status when Refused.
    State Step(std::string& in, int* status) {
        if (phase_ == Phase::Head) {
            // Line breaks before a request line are skipped (some clients send one after a
            // body); a head cannot begin with its own end.
            if (scanned_ == 0) {
                const std::size_t start = in.find_first_not_of("\r\n");
                in.erase(0, start == std::string::npos ? in.size() : start);
                if (in.empty()) return State::More;
            }
            // The blank line may be split between two reads, so the search backs up three bytes.
            // With 26 bytes scanned that end in "\r\n\r", it restarts at 23, finds the '\n' at 24
            // and, once a '\n' arrives at 26, sets the end to 27.
            const std::size_t from = scanned_ > 3 ? scanned_ - 3 : 0;
            std::size_t end = std::string::npos;
            for (std::size_t i = in.find('\n', from); i != std::string::npos;
                 i = in.find('\n', i + 1)) {
                if (i + 1 < in.size() && in[i + 1] == '\n') {
                    end = i + 2;
                    break;
                }
                if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
                    end = i + 3;
                    break;
                }
            }
            if (end == std::string::npos) {
                scanned_ = in.size();
                if (in.size() > limits_.maxHeadBytes) return Refuse(status, 431);
                return State::More;
            }
            // A head that arrives whole in one read never reaches the check above, so its length
            // is tested here. Body bytes behind it do not count.
            if (end > limits_.maxHeadBytes) return Refuse(status, 431);
            // ParseHead works on views into `in`, so it must copy what it keeps before the erase
            // below.
            if (!ParseHead(std::string_view(in).substr(0, end), status)) return State::Refused;
            in.erase(0, end);
            // Without a body there are no form fields to parse, so Finish is not needed.
            if (phase_ == Phase::Done) return State::Done;
        }
        // Not an else branch: body bytes that came in the same read as the head are taken in this
        // same call. Bytes past the body stay in `in`.
        if (phase_ == Phase::Length) {
            const std::size_t take = std::min<std::size_t>(remaining_, in.size());
            request_.body.append(in, 0, take);
            in.erase(0, take);
            remaining_ -= take;
            if (remaining_ == 0) phase_ = Phase::Done;
        }
        while (phase_ == Phase::ChunkSize || phase_ == Phase::ChunkData ||
               phase_ == Phase::ChunkEnd || phase_ == Phase::Trailers) {
            const State s = StepChunked(in, status);
            // From StepChunked, Done means one element was consumed, not that the request is
            // complete, so the loop goes on until the phase leaves the chunked ones.
            if (s != State::Done) return s;
        }
        if (phase_ == Phase::Done) {
            Finish();
            return State::Done;
        }
        return State::More;
    }

    httplib::Request& request() { return request_; }
    bool keepAlive() const { return keepAlive_; }
    bool expectsContinue() const { return expectContinue_; }
    // Stays false when the head itself is refused, since ParseHead moves the phase only after its
    // last check.
    bool headRead() const { return phase_ != Phase::Head; }

  private:
    // A chunked body cycles through ChunkSize, ChunkData and ChunkEnd until a chunk of size zero
    // leads to Trailers.
    enum class Phase { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    State Refuse(int* status, int code) {
        *status = code;
        return State::Refused;
    }

    // Checks the request line, then the fields, then the body's framing, and sets the phase that
    // Step continues with. On false the status is set and the request may be half filled.
    bool ParseHead(std::string_view head, int* status) {
        auto refuse = [&](int code) {
            *status = code;
            return false;
        };
        std::size_t lineEnd = head.find('\n');
        const std::string_view line = http_reading::Trim(head.substr(0, lineEnd));
        const std::size_t sp1 = line.find(' ');
        const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        // Exactly two spaces are allowed, so "GET  / HTTP/1.1" with a doubled space is refused.
        if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
            return refuse(400);
        const std::string_view method = line.substr(0, sp1);
        const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string_view version = line.substr(sp2 + 1);
        if (method.empty() || !std::all_of(method.begin(), method.end(), [](char c) {
                return http_reading::IsTokenChar(static_cast<unsigned char>(c));
            }))
            return refuse(400);
        if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(400);
        if (target.empty() || target.front() != '/') return refuse(400);
        for (unsigned char c : target)
            if (c <= 0x20 || c == 0x7F) return refuse(400);

        request_.method = method;
        request_.version = version;
        request_.target = target;
        // The target is split before decoding, so an encoded %3F stays part of the path instead of
        // starting a query.
        const std::size_t query = target.find('?');
        request_.path = httplib::detail::decode_url(std::string(target.substr(0, query)), false);
        if (query != std::string_view::npos)
            httplib::detail::parse_query_text(std::string(target.substr(query + 1)),
                                              request_.params);

        std::size_t count = 0;
        while (lineEnd != std::string_view::npos) {
            const std::size_t start = lineEnd + 1;
            lineEnd = head.find('\n', start);
            std::string_view field = head.substr(start, lineEnd - start);
            if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
            if (field.empty()) break;
            // The count rises before the test: with a cap of 100, the hundredth field passes and
            // the next is refused.
            if (++count > limits_.maxHeaders) return refuse(431);
            const std::size_t colon = field.find(':');
            // No folded lines and no space before the colon: both have smuggled requests.
            if (colon == 0 || colon == std::string_view::npos) return refuse(400);
            const std::string_view name = field.substr(0, colon);
            if (!std::all_of(name.begin(), name.end(), [](char c) {
                    return http_reading::IsTokenChar(static_cast<unsigned char>(c));
                }))
                return refuse(400);
            request_.headers.emplace(std::string(name),
                                     std::string(http_reading::Trim(field.substr(colon + 1))));
        }

        const std::string connection = request_.get_header_value("Connection");
        // HTTP/1.1 connections stay open unless told to close; HTTP/1.0 ones close unless asked to
        // stay.
        keepAlive_ = version == "HTTP/1.1" ? !http_reading::ListHas(connection, "close")
                                           : http_reading::ListHas(connection, "keep-alive");
        const bool chunked = request_.has_header("Transfer-Encoding");
        const std::size_t lengths = request_.get_header_value_count("Content-Length");
        if (chunked) {
            // Both framings at once, or another coding: the body's end would be a guess.
            if (lengths > 0) return refuse(400);
            if (request_.get_header_value_count("Transfer-Encoding") != 1 ||
                !http_reading::EqualsNoCase(
                    http_reading::Trim(request_.get_header_value("Transfer-Encoding")), "chunked"))
                return refuse(501);
            phase_ = Phase::ChunkSize;
        } else if (lengths > 0) {
            std::optional<std::size_t> length;
            for (std::size_t i = 0; i < lengths; ++i) {
                const std::string text = request_.get_header_value("Content-Length", i);
                // Eighteen digits always fit in 64 bits, so stoull cannot overflow; signs and
                // spaces inside the number are refused.
                if (text.empty() || text.size() > 18 ||
                    text.find_first_not_of("0123456789") != std::string::npos)
                    return refuse(400);
                const std::size_t n = std::stoull(text);
                // Repeated lengths are accepted only when equal as numbers: 5 and 5 pass, 5 and 6
                // get 400.
                if (length && *length != n) return refuse(400);
                length = n;
            }
            // An oversized body is refused from its declared length, before any of it is stored.
            if (*length > limits_.maxBodyBytes) return refuse(413);
            remaining_ = *length;
            phase_ = remaining_ > 0 ? Phase::Length : Phase::Done;
        } else {
            phase_ = Phase::Done;
        }
        // Set only when a body is still to come, so a length of 0 leaves it false.
        expectContinue_ =
            phase_ != Phase::Done &&
            http_reading::EqualsNoCase(http_reading::Trim(request_.get_header_value("Expect")),
                                       "100-continue");
        return true;
    }

    // Consumes at most one element: a size line, some data, a line break or a trailer line. More
    // leaves the phase as it is, so the next call retries the same element. For
    // "5\r\nhello\r\n0\r\n\r\n" the phases run ChunkSize, ChunkData, ChunkEnd, ChunkSize,
    // Trailers, Done.
    State StepChunked(std::string& in, int* status) {
        if (phase_ == Phase::ChunkSize || phase_ == Phase::Trailers) {
            const std::size_t nl = in.find('\n');
            const std::size_t cap = phase_ == Phase::ChunkSize ? http_reading::MAX_CHUNK_LINE : 0;
            if (nl == std::string::npos) {
                if (phase_ == Phase::ChunkSize && in.size() > cap) return Refuse(status, 400);
                if (phase_ == Phase::Trailers && headBytesLeft() < in.size())
                    return Refuse(status, 431);
                return State::More;
            }
            std::string_view line(in.data(), nl);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (phase_ == Phase::Trailers) {
                trailerBytes_ += nl + 1;
                if (headBytesLeft() == 0 && !line.empty()) return Refuse(status, 431);
                in.erase(0, nl + 1);
                // Trailer fields are dropped, not added to the headers; the empty line ends the
                // request.
                if (line.empty()) phase_ = Phase::Done;
                return State::Done;
            }
            // Catches an overlong size line that arrived together with its line break.
            if (nl > cap) return Refuse(status, 400);
            const std::string_view digits = http_reading::Trim(line.substr(0, line.find(';')));
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                return Refuse(status, 400);
            // Eight hex digits give at most 4294967295, which fits even a 32-bit unsigned long.
            const std::size_t size = std::stoul(std::string(digits), nullptr, 16);
            in.erase(0, nl + 1);
            if (size == 0) {
                phase_ = Phase::Trailers;
                return State::Done;
            }
            // Tested before the chunk's data is taken. With 16000 bytes held and a size line of
            // "200" (512), the sum of 16512 exceeds a cap of 16384.
            if (request_.body.size() + size > limits_.maxBodyBytes) return Refuse(status, 413);
            remaining_ = size;
            phase_ = Phase::ChunkData;
            return State::Done;
        }
        if (phase_ == Phase::ChunkData) {
            const std::size_t take = std::min<std::size_t>(remaining_, in.size());
            request_.body.append(in, 0, take);
            in.erase(0, take);
            remaining_ -= take;
            if (remaining_ > 0) return State::More;
            phase_ = Phase::ChunkEnd;
            return State::Done;
        }
        // ChunkEnd: the line break after a chunk's data.
        if (in.empty()) return State::More;
        if (in[0] == '\n') {
            in.erase(0, 1);
        } else if (in[0] == '\r') {
            // A lone '\r' may be half of a line break, so it stays in the buffer until the next
            // byte shows which.
            if (in.size() < 2) return State::More;
            if (in[1] != '\n') return Refuse(status, 400);
            in.erase(0, 2);
        } else {
            return Refuse(status, 400);
        }
        phase_ = Phase::ChunkSize;
        return State::Done;
    }

    std::size_t headBytesLeft() const {
        return trailerBytes_ >= limits_.maxHeadBytes ? 0 : limits_.maxHeadBytes - trailerBytes_;
    }

    // Matching only the start of the type lets parameters such as "; charset=utf-8" follow. The
    // fields join those of the query string in the same params.
    void Finish() {
        const std::string type = request_.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0)
            httplib::detail::parse_query_text(request_.body, request_.params);
    }

    // Held by reference, so the limits must outlive the reader.
    const HttpLimits& limits_;
    Phase phase_ = Phase::Head;
    // Bytes already searched without finding the head's end; zero also means that leading line
    // breaks are still being skipped.
    std::size_t scanned_ = 0;
    // Bytes still to come of the whole body, or of the current chunk when chunked.
    std::size_t remaining_ = 0;
    std::size_t trailerBytes_ = 0;
    bool keepAlive_ = false;
    bool expectContinue_ = false;
    httplib::Request request_;
};
