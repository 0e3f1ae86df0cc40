/*
 * Builds a suffix from a nonce and a hash of nonce and contents, and later verifies one by reading
 * its nonce back and rebuilding the whole suffix.
 */
#include "platform/temporary_name.h"

namespace {

constexpr std::string_view TAIL = ".tmp";
constexpr size_t DIGITS = 16;
constexpr std::string_view HEX = "0123456789abcdef";

// 64-bit FNV-1a: no secret is kept from anyone, it only has to make an accidental match
// unthinkable.
std::uint64_t checkOf(std::uint64_t nonce, std::string_view contents) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    };
    // Shifting takes the nonce lowest byte first on every machine, so the check does not depend on
    // byte order.
    for (int shift = 0; shift < 64; shift += 8) {
        add(static_cast<unsigned char>(nonce >> shift));
    }
    for (char c : contents) {
        add(static_cast<unsigned char>(c));
    }
    return hash;
}

std::string hex(std::uint64_t value) {
    std::string digits(DIGITS, '0');
    // Fills from the last digit back, keeping leading zeros: 0x2f gives fourteen zeros, then "2f".
    for (size_t i = DIGITS; i-- > 0; value >>= 4) {
        digits[i] = HEX[value & 0xF];
    }
    return digits;
}

bool isHex(std::string_view digits) {
    return digits.size() == DIGITS && digits.find_first_not_of(HEX) == std::string_view::npos;
}

// Needs digits that passed isHex, since find gives npos for others and would set every bit. "2f"
// goes 2, then 2 * 16 + 15 = 47.
std::uint64_t valueOf(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value << 4 | HEX.find(c);
    }
    return value;
}

} // namespace

std::string temporarySuffix(std::uint64_t nonce, std::string_view contents) {
    return hex(nonce) + "-" + hex(checkOf(nonce, contents)) + std::string(TAIL);
}

bool looksLikeTemporarySuffix(std::string_view suffix) {
    // The length, 16 + 1 + 16 + 4 = 37, is tested first so that the indexing after it stays in
    // range.
    return suffix.size() == 2 * DIGITS + 1 + TAIL.size() && isHex(suffix.substr(0, DIGITS)) &&
           suffix[DIGITS] == '-' && isHex(suffix.substr(DIGITS + 1, DIGITS)) &&
           suffix.ends_with(TAIL);
}

bool temporaryHolds(std::string_view suffix, std::string_view contents) {
    if (!looksLikeTemporarySuffix(suffix)) {
        return false;
    }
    return contents.empty() ||
           suffix == temporarySuffix(valueOf(suffix.substr(0, DIGITS)), contents);
}
