// Names between documents and text. Documents and scenes store names as
// bytes in the code page of the Windows machine they were made on, nearly
// always Windows-1252; JSON is UTF-8 and terminals are too. Every stored
// byte is read as the Windows-1252 character of that byte (the five bytes
// Windows-1252 leaves unassigned as the control characters of the same
// number, as web browsers read them), so that every name has one text and
// `build` turns that text back into the same bytes (docs/description.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vistrada::tools {

std::string windows1252_to_utf8(std::string_view bytes);
// Nothing when the text holds a character Windows-1252 has no byte for
// (the text must be valid UTF-8, as every parsed JSON text is).
std::optional<std::string> utf8_to_windows1252(std::string_view text);

// A file system path as text: as it is when it is valid UTF-8, else read as
// Windows-1252 (so that JSON can hold it).
std::string path_text(std::string_view path);

// A name for text output: decoded as above, with control characters
// (which could move the cursor, ring the bell or forge a line) written as
// \xHH.
std::string printable_name(std::string_view bytes);

// Every string of a JSON tree decoded in place (reports and descriptions).
void decode_stored_names(nlohmann::ordered_json& tree);

// Every string of a description encoded in place, except those of the keys
// "import" and "chunks", which name files beside the description. False with
// the JSON pointer of the first text that cannot be encoded.
bool encode_stored_names(nlohmann::json& tree, std::string& place, std::string& why);

}  // namespace vistrada::tools
