// vistrada scene info FILE [--json] | dump FILE [-o OUT] | resave IN OUT
#include <cstdio>
#include <string>

#include "scene/core/kyr_stream.h"
#include "tools/command.h"
#include "tools/scene_report.h"

namespace vistrada::tools {

namespace {

// Loads a scene file and finishes it as a player does after loading
// (buffer kinds, normals rebuilt from smoothing groups); on failure says why
// and gives the exit status.
int load_scene(KyrStream& stream, const std::string& path) {
    if (stream.LoadFile(path.c_str())) {
        stream.RegisterAll();
        stream.FinishPass();
        stream.ClearRegistration();
        return 0;
    }
    std::fprintf(stderr, "vistrada scene: %s\n", stream.GetLastError().c_str());
    const uint32_t status = stream.GetLastErrorStatus();
    return status ? static_cast<int>(status) : 5;
}

int scene_info(const Command& command, const Arguments& arguments) {
    std::string path;
    bool as_json = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--json")
            as_json = true;
        else if (!arguments[i].empty() && arguments[i][0] == '-')
            return usage_error(command, "unknown option '" + arguments[i] + "'");
        else if (path.empty())
            path = arguments[i];
        else
            return usage_error(command, "only one scene file at a time");
    }
    if (path.empty()) return usage_error(command, "which scene file?");
    KyrStream stream;
    if (const int status = load_scene(stream, path)) return status;
    if (as_json)
        std::printf("%s\n", scene_to_json(stream, path).dump(2).c_str());
    else
        print_scene_summary(stream, path, stdout);
    return 0;
}

int scene_dump(const Command& command, const Arguments& arguments) {
    std::string path;
    std::string out_path;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-o") {
            if (++i == arguments.size()) return usage_error(command, "-o needs a file");
            out_path = arguments[i];
        } else if (!arguments[i].empty() && arguments[i][0] == '-') {
            return usage_error(command, "unknown option '" + arguments[i] + "'");
        } else if (path.empty()) {
            path = arguments[i];
        } else {
            return usage_error(command, "only one scene file at a time");
        }
    }
    if (path.empty()) return usage_error(command, "which scene file?");
    KyrStream stream;
    if (const int status = load_scene(stream, path)) return status;
    const std::string text = stream.SaveText(path, 2, true);
    std::FILE* out = out_path.empty() ? stdout : std::fopen(out_path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "vistrada scene: cannot write '%s'\n", out_path.c_str());
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (written && closed) return 0;
    std::fprintf(stderr, "vistrada scene: cannot write '%s'\n", out_path.empty() ? "stdout" : out_path.c_str());
    return 1;
}

int scene_resave(const Command& command, const Arguments& arguments) {
    if (arguments.size() != 3) return usage_error(command, "resave needs an input and an output file");
    KyrStream stream;
    if (const int status = load_scene(stream, arguments[1])) return status;
    if (stream.SaveFile(arguments[2].c_str())) return 0;
    std::fprintf(stderr, "vistrada scene: cannot write '%s'\n", arguments[2].c_str());
    return 1;
}

}  // namespace

int run_scene(const Arguments& arguments) {
    const Command& command = find_command("scene");
    if (arguments.empty()) return usage_error(command, "which subcommand: info, dump or resave?");
    const std::string& sub = arguments[0];
    if (sub == "info") return scene_info(command, arguments);
    if (sub == "dump") return scene_dump(command, arguments);
    if (sub == "resave") return scene_resave(command, arguments);
    return usage_error(command, "unknown subcommand '" + sub + "'");
}

}  // namespace vistrada::tools
