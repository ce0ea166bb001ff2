// The stored form of access codes: libsodium's Argon2id hash text. Header-only; a caller links
// libsodium itself.
#pragma once

#include <sodium.h>

#include <string_view>

namespace utilities {

// libsodium is usable (its one-time start succeeded or had run).
inline bool SodiumReady() { return sodium_init() >= 0; }

// A hash text as libsodium writes it for Argon2id: printable ASCII without blanks, shorter than
// its buffer.
inline bool IsCodeHashText(std::string_view text)
{
    constexpr std::string_view prefix = "$argon2id$";
    if (text.size() >= crypto_pwhash_STRBYTES || text.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

}  // namespace utilities
