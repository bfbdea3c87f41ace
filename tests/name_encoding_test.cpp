// Names between stored bytes (Windows-1252) and JSON or terminal text.
#include <gtest/gtest.h>

#include <string>

#include "tools/authoring/name_encoding.h"

namespace vistrada {
namespace {

using tools::printable_name;
using tools::utf8_to_windows1252;
using tools::windows1252_to_utf8;

// Both directions are checked on one table: the stored bytes must read as the given text, and that
// text must encode back to the same bytes.
TEST(NameEncoding, StoredBytesReadAsWindows1252) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {
        {"Warm", "Warm"},
        {"W\xE9rm", "W\u00E9rm"},             // é, as a German or French Windows stores it
        {"\x80 \x9F", "\u20AC \u0178"},        // € and Ÿ from the 0x80-0x9F block
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},  // unassigned: their own control characters
        {"\xFF", "\u00FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows1252_to_utf8(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(utf8_to_windows1252(c.text), std::string(c.bytes)) << c.text;
    }
}

TEST(NameEncoding, EveryByteStringComesBackUnchanged) {
    std::string all;
    // Byte 0 goes in first, so the round trip also fails if either conversion stops at a NUL
    // instead of using the string's length.
    for (int byte = 0; byte < 256; ++byte) all += char(byte);
    EXPECT_EQ(utf8_to_windows1252(windows1252_to_utf8(all)), all);
}

TEST(NameEncoding, TextWithoutAWindows1252ByteIsRefused) {
    EXPECT_EQ(utf8_to_windows1252("\u0101"), std::nullopt) << "a-macron";
    EXPECT_EQ(utf8_to_windows1252("\xF0\x9F\x8E\xB5"), std::nullopt) << "a musical note";
    // In UTF-8, 0xE9 opens a three-byte sequence, and here nothing follows it.
    EXPECT_EQ(utf8_to_windows1252("\xE9"), std::nullopt) << "not UTF-8 at all";
}

TEST(NameEncoding, DescriptionsEncodeNamesButNotFilePaths) {
    nlohmann::json description = nlohmann::json::parse(R"({"composition": {"name": "Caf\u00e9"},
        "files": [{"import": "files/caf\u00e9.png", "name": "caf\u00e9.png"}, {"chunks": "files/\u00fc.bin"}]})");
    std::string place, why;
    ASSERT_TRUE(tools::encode_stored_names(description, place, why)) << why;
    EXPECT_EQ(description["composition"]["name"], "Caf\xE9");
    EXPECT_EQ(description["files"][0]["name"], "caf\xE9.png");
    EXPECT_EQ(description["files"][0]["import"], "files/caf\u00e9.png") << "a file of this machine, UTF-8";
    EXPECT_EQ(description["files"][1]["chunks"], "files/\u00fc.bin");

    nlohmann::json unencodable = nlohmann::json::parse(R"({"composition": {"layers": [{"name": "\u0101"}]}})");
    // On failure, place receives the JSON pointer of the string that could not be encoded.
    EXPECT_FALSE(tools::encode_stored_names(unencodable, place, why));
    EXPECT_EQ(place, "/composition/layers/0/name");
}

TEST(NameEncoding, PrintableNamesShowControlCharactersEscaped) {
    EXPECT_EQ(printable_name("W\xE9rm"), "W\u00E9rm");
    // Printed raw, ESC [2J would clear the terminal, so a control byte becomes a backslash, an x
    // and two hex digits.
    EXPECT_EQ(printable_name("a\x1B[2Jb\a\r\nc\x7F"), "a\\x1B[2Jb\\x07\\x0D\\x0Ac\\x7F");
    EXPECT_EQ(printable_name("\x81\x9D"), "\\x81\\x9D") << "the C1 controls";
    EXPECT_EQ(printable_name("C:\\demo\\logo.png"), "C:\\demo\\logo.png") << "backslashes stay";
}

TEST(NameEncoding, PathsStayAsTheyAreWhenValidUtf8) {
    EXPECT_EQ(tools::path_text("/tmp/caf\u00e9.scene"), "/tmp/caf\u00e9.scene");
    // A lone 0xE9 is not valid UTF-8, so the path is read as Windows-1252 and gives the same text
    // as the line above.
    EXPECT_EQ(tools::path_text("/tmp/caf\xE9.scene"), "/tmp/caf\u00e9.scene");
}

}  // namespace
}  // namespace vistrada
