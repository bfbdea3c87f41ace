/*
 * Converts strings between Windows-1252 bytes and UTF-8, singly or over a whole JSON tree. Both
 * directions meet at a code point: bytes become one through the table below, text through a strict
 * UTF-8 reader. The table's 32 characters differ from each other and from the Latin-1 characters
 * of the remaining bytes, so decoding and then encoding returns the same bytes. Decoding cannot
 * fail, while encoding stops at the first character that has no byte.
 */
#include "tools/authoring/name_encoding.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace vistrada::tools {

namespace {

// The characters of bytes 0x80 to 0x9F; every other byte is the character
// of its own number (Latin-1). glibc's iconv refuses the five unassigned
// bytes, which must survive the round trip, hence the table.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t character_of(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

std::optional<uint8_t> byte_of(char32_t character) {
    // Characters 0x80 to 0x9F are left to the table: U+0081 is found there and gives 0x81, but
    // U+0080 gives nothing, because byte 0x80 stands for U+20AC.
    if (character < 0x80 || (character >= 0xA0 && character < 0x100)) return uint8_t(character);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == character) return uint8_t(0x80 + i);
    return std::nullopt;
}

// Writes at most three bytes, so `c` must be below 0x10000, which holds for everything
// character_of returns. U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next character of valid UTF-8 and its length; nothing at a byte that
// does not start a well-formed sequence.
std::optional<char32_t> next_utf8(std::string_view text, size_t at, size_t& length) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut short is
    // refused without reading outside the text.
    const auto byte = [&](size_t i) { return at + i < text.size() ? uint8_t(text[at + i]) : uint8_t(0); };
    const uint8_t lead = byte(0);
    length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) return std::nullopt;
    // The shift leaves only the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 that
    // two bytes must reach. Surrogates and values above 0x10FFFF are refused with them.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    return c;
}

bool is_valid_utf8(std::string_view text) {
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length)
        if (!next_utf8(text, at, length)) return false;
    return true;
}

// Only values are decoded; iterating over an object does not visit its keys as strings.
template <typename Json>
void decode_strings(Json& node) {
    if (node.is_string()) {
        node = windows1252_to_utf8(node.template get_ref<const std::string&>());
    } else if (node.is_structured()) {
        for (auto& child : node) decode_strings(child);
    }
}

bool names_files(const std::string& key) { return key == "import" || key == "chunks"; }

// Goes depth first and stops at the first failure, so on false the strings before that place are
// already encoded and the tree is a mixture. A skipped key leaves out everything below it.
bool encode_strings(nlohmann::json& node, const std::string& place, std::string& failed_place, std::string& why) {
    if (node.is_string()) {
        const auto bytes = utf8_to_windows1252(node.get_ref<const std::string&>());
        if (!bytes) {
            failed_place = place.empty() ? "/" : place;
            why = "holds a character that Windows-1252 has no byte for (names are stored in Windows-1252)";
            return false;
        }
        // From here the string may not be valid UTF-8, which nlohmann's dump refuses by default.
        node = *bytes;
        return true;
    }
    if (node.is_object()) {
        for (auto& [key, child] : node.items())
            if (!names_files(key) && !encode_strings(child, place + "/" + key, failed_place, why)) return false;
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i)
            if (!encode_strings(node[i], place + "/" + std::to_string(i), failed_place, why)) return false;
    }
    return true;
}

}  // namespace

std::string windows1252_to_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) append_utf8(text, character_of(uint8_t(byte)));
    return text;
}

std::optional<std::string> utf8_to_windows1252(std::string_view text) {
    std::string bytes;
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length) {
        const auto character = next_utf8(text, at, length);
        const auto byte = character ? byte_of(*character) : std::nullopt;
        // Malformed UTF-8 ends here too, before its length of 0 could keep the loop in place.
        if (!byte) return std::nullopt;
        bytes += char(*byte);
    }
    return bytes;
}

// Windows-1252 bytes that also form valid UTF-8 count as UTF-8: C3 A9 stays one character instead
// of becoming two.
std::string path_text(std::string_view path) {
    return is_valid_utf8(path) ? std::string(path) : windows1252_to_utf8(path);
}

std::string printable_name(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        const char32_t c = character_of(uint8_t(byte));
        // The test is on the character, not the byte: 0x80 prints as the euro sign, while the
        // unassigned 0x81 is written as \x81.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(uint8_t(byte)));
            text += escaped;
        } else {
            append_utf8(text, c);
        }
    }
    return text;
}

void decode_stored_names(nlohmann::ordered_json& tree) { decode_strings(tree); }

bool encode_stored_names(nlohmann::json& tree, std::string& place, std::string& why) {
    return encode_strings(tree, "", place, why);
}

}  // namespace vistrada::tools
