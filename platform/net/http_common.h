#pragma once
// What every host's HTTP stack shares, so that a request carries the same bytes and ends with the
// same texts on each: the encoders (Http::UrlEncode, Http::EncodeForm, declared with Http) and
// the reason phrases.

namespace platform {

// The standard reason phrase of an HTTP status of 400 or more, for a reply that brings none
// (HTTP/2 has none): "Not Found", else "Client Error" or "Server Error".
const char* HttpReasonPhrase(long code);

}  // namespace platform
