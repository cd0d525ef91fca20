/*
 * Turns HTTP status codes into phrases, and text into URL and form encodings. EncodeForm builds on
 * UrlEncode: each name and value is percent-encoded first and its spaces are rewritten afterwards,
 * so both encodings escape the same bytes. The functions share no changing state.
 */
#include "platform/net/http_common.h"

#include <cctype>

#include "platform/net/http_client.h"

namespace platform {

const char* HttpReasonPhrase(long code) {
    switch (code) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            // Codes without a phrase of their own fall back by class: 418 gives "Client Error",
            // 599 gives "Server Error".
            return code < 500 ? "Client Error" : "Server Error";
    }
}

std::string Http::UrlEncode(std::string_view text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Read as unsigned, since isalnum and the table index below both need a non-negative value for
    // bytes from 0x80 up.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // One escape per byte, high half first: "/" (0x2F) becomes "%2F", and a two-byte UTF-8
            // character becomes two escapes.
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string Http::EncodeForm(const HttpForm& form) {
    auto encode = [](std::string_view text) {
        std::string encoded = UrlEncode(text);
        // Form encoding writes a space as "+".
        std::string out;
        out.reserve(encoded.size());
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            // This can only be an encoded space, because a literal "%" in the text has already
            // become "%25".
            if (encoded.compare(i, 3, "%20") == 0) {
                out += '+';
                i += 2;
            } else {
                out += encoded[i];
            }
        }
        return out;
    };
    std::string body;
    for (const auto& [name, value] : form) {
        // Every pair adds at least "=", so an empty body means the first pair even when names and
        // values are empty.
        if (!body.empty()) body += '&';
        body += encode(name);
        body += '=';
        body += encode(value);
    }
    return body;
}

}  // namespace platform
