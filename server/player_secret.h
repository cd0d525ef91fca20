#pragma once
// A player's secret: handed out once, at the player's first login, and asked for on every later
// login and update of that player. Only its hash is stored.
//
// The secret is 128 random bits, so a plain SHA-256 of it is enough: no list of likely secrets
// exists to try, and 2^128 guesses are out of reach however fast the hash; a salt or a slow
// key-derivation function only helps secrets people choose.

#include <string>
#include <string_view>

// 32 hex digits from the system's random source; empty if it failed.
std::string NewPlayerSecret();
// The stored form: SHA-256 as 64 hex digits.
std::string HashPlayerSecret(std::string_view secret);
// Whether `secret` hashes to `storedHash`, in a time that does not depend on where they differ.
bool PlayerSecretMatches(std::string_view secret, std::string_view storedHash);
