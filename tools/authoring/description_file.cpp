/*
 * Turns a description on disk into a document in three stages, reading bytes, parsing JSON, then
 * handing the tree to `build_document`, and stops at the first stage that fails. Each stage has
 * its own status, and its errors become failures that open with the file's path, so callers can
 * print them alike. The helpers turn the JSON library's exceptions into a place and a short
 * reason.
 */
#include "tools/authoring/description_file.h"

#include <nlohmann/json.hpp>

#include "base/whole_file.h"
#include "player/document.h"
#include "tools/authoring/description.h"
#include "tools/cli/command_line.h"

namespace vistrada::tools {

namespace {

// "line L, column C" of a byte offset of a text.
std::string line_and_column(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A JSON library message without its exception id and position prefix:
// "[json.exception.parse_error.101] parse error at line 4, column 1: syntax
// error ..." says "syntax error ...".
std::string json_reason(const std::string& message) {
    std::string reason = message;
    // The id is cut first, since the next test expects "parse error" at the very start.
    if (const size_t id_end = reason.find("] "); reason.starts_with("[json.exception.") && id_end != std::string::npos)
        reason.erase(0, id_end + 2);
    if (reason.starts_with("parse error")) {
        if (const size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    }
    return reason;
}

// Parses the text, or says where and why it is not usable JSON.
bool parse_json(const std::string& name, const std::string& text, nlohmann::json& description,
                DescriptionFileBuild::Failure& failure) {
    try {
        description = nlohmann::json::parse(text);
        // The handler for `parse_error` must stay ahead of the one for its base class `exception`,
        // which would otherwise catch it too.
        return true;
    } catch (const nlohmann::json::parse_error& parse_error) {
        // The library counts `byte` from 1, so the offset is one less; 0 stays 0 rather than
        // wrapping around.
        failure = {name + ": " + line_and_column(text, parse_error.byte ? parse_error.byte - 1 : 0),
                   "not JSON: " + json_reason(parse_error.what())};
    } catch (const nlohmann::json::exception& json_error) {
        // A number beyond a double: "number overflow parsing '1e400'" names
        // the number, not where it is; find it.
        const std::string reason = json_reason(json_error.what());
        const size_t quote = reason.find('\'');
        const size_t at = quote == std::string::npos
                              ? std::string::npos
                              : text.find(reason.substr(quote + 1, reason.rfind('\'') - quote - 1));
        const std::string where = at == std::string::npos ? "" : ": " + line_and_column(text, at);
        failure = {name + where, "not usable JSON: " + reason};
    }
    return false;
}

}  // namespace

DescriptionFileBuild build_description_file(const std::filesystem::path& path_given, ClassRegistry& registry,
                                            Document& document, bool allow_outside) {
    DescriptionFileBuild result;
    std::filesystem::path path = path_given;
    std::error_code error;
    // With the error code, a path that doesn't exist yields false instead of throwing, and the
    // read below reports it.
    if (std::filesystem::is_directory(path, error)) path /= kDescriptionFile;
    // Listed before the read, so even a failed build names the description file.
    result.files.push_back(path);
    std::vector<uint8_t> bytes;
    std::string why;
    if (read_regular_file(path, bytes, why) != ReadFailure::kNone) {
        result.status = kNoInput;
        result.failures.push_back({"cannot read '" + path.string() + "'", why});
        return result;
    }
    const std::string text(bytes.begin(), bytes.end());
    nlohmann::json description;
    DescriptionFileBuild::Failure failure;
    if (!parse_json(path.string(), text, description, failure)) {
        result.status = kDataError;
        result.failures.push_back(failure);
        return result;
    }
    std::vector<DescriptionError> errors;
    if (!build_document(description, path.parent_path(), registry, document, errors, allow_outside, &result.files)) {
        result.status = kDataError;
        for (const DescriptionError& mistake : errors)
            result.failures.push_back({path.string() + ": " + mistake.place, mistake.what});
    }
    return result;
}

}  // namespace vistrada::tools
