// The tool's command line: CLI11 with one help layout and one error style.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>
#include <vector>

#include "base/whole_file.h"
#include "player/document.h"
#include "tools/cli/command_line.h"
#include "tools/cli/size_argument.h"

namespace vistrada::tools {

// Appended to the footer of the tool and of each command made by add_command. The numbers are
// written out by hand, so a change to a status constant must be repeated here.
const char* const kExitStatusHelp =
    "Exit statuses:\n"
    "  0           done\n"
    "  2 3 5 6     a document did not load (the player's status: 2 its data ended\n"
    "              after the magic, 3 not openable or no device driver, 5 a read\n"
    "              error or a class nobody provides, 6 not a Vistrada document);\n"
    "              for scene files 3 not openable, 6 not a scene file, 5 broken\n"
    "  64          the command line is wrong\n"
    "  65          input data that cannot be used (a description, an image, music)\n"
    "  66          an input file is missing or unreadable\n"
    "  69          no display, GL, sound device or sound module\n"
    "  70          a fault of the tool itself\n"
    "  73          an output file cannot be created\n"
    "  74          an output cannot be written (a full disk, a closed pipe)\n";

namespace {

// The text a command's help shows after its usage line; CLI11's own
// description is the one-line summary of the command list.
std::map<const CLI::App*, std::string>& long_descriptions() {
    // Keyed by the command's address and never cleared. make_help falls back to the App's own
    // description for a command that has no entry, such as the tool itself.
    static std::map<const CLI::App*, std::string> descriptions;
    return descriptions;
}

// Help as the tool lays it out: the usage line with every option, the
// description, the options, then notes and the exit statuses.
class HelpFormatter : public CLI::Formatter {
public:
    // Every option and argument, wrapped under the command's name.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        // Positional arguments are collected first and options second, whatever order they were
        // added in. Brackets mark what may be left out, and the help flag is not listed.
        std::vector<std::string> parts;
        for (const CLI::Option* option : app->get_options()) {
            if (!option->get_positional()) continue;
            std::string text = option->get_name(true);
            if (option->get_expected_max() > 1) text += "...";
            parts.push_back(option->get_required() ? text : "[" + text + "]");
        }
        for (const CLI::Option* option : app->get_options()) {
            if (option->get_positional() || option == app->get_help_ptr()) continue;
            std::string text = option_usage_name(option);
            if (!option->get_option_text().empty()) text += " " + option->get_option_text();
            parts.push_back(option->get_required() ? text : "[" + text + "]");
        }
        // With a filter argument, even an empty one, get_subcommands returns the commands that are
        // defined; without one it returns those the command line has used.
        if (!app->get_subcommands({}).empty()) parts.push_back("COMMAND [ARGS...]");
        const std::string head = "usage: " + name;
        std::string usage = head, line = head;
        for (const std::string& part : parts) {
            // The 1 is the space before the part: a line of 70 columns and a part of 10 make 81
            // and wrap. The second condition keeps a part that is too wide by itself on the
            // current line when that line holds nothing else, which avoids an empty line.
            if (line.size() + 1 + part.size() > kWidth && line.size() > head.size()) {
                usage += "\n" + std::string(head.size(), ' ');
                line = std::string(head.size(), ' ');
            }
            usage += " " + part;
            line += " " + part;
        }
        return usage + "\n";
    }

    // Descriptions wrapped to the width of a terminal.
    std::string make_option_desc(const CLI::Option* option) const override {
        // The left column holds the option names, so with 30 columns there, 50 remain for the
        // text.
        return wrapped(option->get_description(), kWidth - get_column_width());
    }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        // In this mode the command is printed as an entry within its parent's help, so usage line
        // and footer are left out.
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        std::string help = make_usage(app, name) + "\n";
        const auto it = long_descriptions().find(app);
        const std::string& description = it != long_descriptions().end() ? it->second : app->get_description();
        // Trailing newlines are cut so that exactly one follows. For a text of newlines only,
        // find_last_not_of gives npos, and adding 1 wraps to 0, an empty text.
        if (!description.empty()) help += description.substr(0, description.find_last_not_of('\n') + 1) + "\n";
        help += make_positionals(app) + make_groups(app, mode) + make_subcommands(app, mode);
        if (!app->get_footer().empty()) help += "\n" + app->get_footer();
        return help;
    }

    // Option texts only ("DIR", "WxH"), without CLI11's type names.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? std::string() : " " + option->get_option_text();
    }

private:
    static constexpr size_t kWidth = 80;

    // Prefers the short name. The caller has skipped positionals, so an option without a short
    // name has a long one and front() is valid.
    static std::string option_usage_name(const CLI::Option* option) {
        if (!option->get_snames().empty()) return "-" + option->get_snames().front();
        return "--" + option->get_lnames().front();
    }

    // Splits at any white space, so line breaks and runs of spaces in the text are lost. A word
    // longer than the width is not cut but gets a line of its own.
    static std::string wrapped(const std::string& text, size_t width) {
        std::string out, line;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                out += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        return out + line;
    }
};

// The (sub)command a command line chose, deepest first: "scene info".
const CLI::App* chosen_command(const CLI::App& tool, std::string& name) {
    // Follows the commands that parsing has reached, which also works after a parse that threw
    // part of the way. The tool's own name is not included, so `name` stays empty when no command
    // was reached.
    const CLI::App* chosen = &tool;
    name.clear();
    while (!chosen->get_subcommands().empty()) {
        chosen = chosen->get_subcommands().back();
        name += (name.empty() ? "" : " ") + chosen->get_name();
    }
    return chosen;
}

// The command a command line was meant for ("" for the tool itself).
std::string command_of(const CLI::App& tool) {
    std::string name;
    chosen_command(tool, name);
    return name;
}

// "vistrada frobnicate" or "vistrada scene frobnicate": the word where a
// command of that level belongs, when no command has that name (CLI11 only
// says that a command is required).
std::string unknown_command(const CLI::App& tool, int argc, const char* const* argv) {
    // Walks the words down the command tree: in "vistrada scene frobnicate", "scene" is known and
    // becomes the level, then "frobnicate" is returned. A command without subcommands ends the
    // walk, so its arguments are not taken for commands.
    const CLI::App* level = &tool;
    for (int i = 1; i < argc && !level->get_subcommands({}).empty(); ++i) {
        const std::string word = argv[i];
        // The walk gives up at an option, since the next word might be its value rather than a
        // command.
        if (word.starts_with("-")) return {};
        const auto known = level->get_subcommands([&word](const CLI::App* command) { return command->get_name() == word; });
        if (known.empty()) return word;
        level = known.front();
    }
    return {};
}

// An unknown word takes precedence over CLI11's message. The prefix names the deepest command
// reached, so the hint points to the help that lists the valid choices, such as 'vistrada scene
// --help'.
int report_usage(const CLI::App& tool, const CLI::ParseError& error, const std::string& unknown) {
    const std::string command = command_of(tool);
    if (!unknown.empty()) {
        const std::string prefix = command.empty() ? "vistrada" : "vistrada " + command;
        std::fprintf(stderr, "%s: command line: unknown command '%s' (see '%s --help')\n", prefix.c_str(),
                     unknown.c_str(), prefix.c_str());
        return kUsageError;
    }
    const std::string prefix = command.empty() ? "vistrada" : "vistrada " + command;
    std::fprintf(stderr, "%s: command line: %s (see '%s --help')\n", prefix.c_str(), error.what(), prefix.c_str());
    return kUsageError;
}

}  // namespace

// `tool` may itself be a command, which is how nested ones arise. `notes` may be empty but not
// null, as it is dereferenced.
CLI::App* add_command(CLI::App& tool, const char* name, const char* summary, const char* description,
                      const char* notes) {
    CLI::App* command = tool.add_subcommand(name, summary);
    // The summary shows in the command list; the help shows the description.
    command->formatter(tool.get_formatter());
    command->footer(std::string(notes) + (*notes ? "\n" : "") + kExitStatusHelp);
    command->set_help_flag("-h,--help", "print this help");
    command->get_help_ptr()->group("Options");
    long_descriptions()[command] = description;
    return command;
}

// CLI11 keeps a reference to `directory`, so the string must live until parsing is over; it keeps
// its value when the option is absent.
CLI::Option* add_plugins_option(CLI::App& command, std::string& directory) {
    return command.add_option("--plugins", directory, "also load the plug-in modules (*.so) of DIR")
        ->option_text("DIR");
}

// The text is parsed twice: CLI11 runs the validator first, which turns a bad size into a command
// line error, and then the function that stores it. `width` and `height` are captured by reference
// and must outlive parsing; without the option they keep their values.
CLI::Option* add_size_option(CLI::App& command, const char* name, int& width, int& height, int max_side,
                             const std::string& description) {
    return command
        .add_option_function<std::string>(
            name,
            [&width, &height, max_side](const std::string& text) {
                std::string checked_already;
                // The result can be ignored, because the validator has accepted the same text with
                // the same limit.
                parse_size(text, max_side, width, height, checked_already);
            },
            description)
        ->option_text("WxH")
        ->check(CLI::Validator(
            [max_side](std::string& text) {
                // Scratch values: a validator only judges, and an empty string means the text is
                // accepted.
                int w = 0, h = 0;
                std::string error;
                return parse_size(text, max_side, w, h, error) ? std::string() : error;
            },
            "WxH"));
}

// Returns 0 for a usable size, otherwise prints the reason and returns the status to exit with.
// Both limits are inclusive; with a `min_side` of 1, a 0x600 layout is refused.
int check_frame_size(const std::string& command, int width, int height, int min_side) {
    if (width >= min_side && height >= min_side && width <= kMaxFrameSide && height <= kMaxFrameSide) return 0;
    return fail(command, "cannot draw a " + std::to_string(width) + "x" + std::to_string(height) + " layout",
                "frames are " + std::to_string(min_side) + "x" + std::to_string(min_side) + " to " +
                    std::to_string(kMaxFrameSide) + "x" + std::to_string(kMaxFrameSide) + "; give --size WxH",
                kDataError);
}

// Hands `status` back unchanged, so a caller can report and leave in one return statement.
int fail(const std::string& command, const std::string& what, const std::string& why, int status) {
    std::fprintf(stderr, "vistrada %s: %s: %s\n", command.c_str(), what.c_str(), why.c_str());
    return status;
}

// For mistakes a command finds by itself after parsing; the message has the same form as those of
// report_usage.
int usage_error(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "vistrada %s: command line: %s (see 'vistrada %s --help')\n", command.c_str(),
                 message.c_str(), command.c_str());
    return kUsageError;
}

int write_output(const std::string& command, const std::string& path, std::span<const uint8_t> bytes) {
    std::string error;
    switch (write_whole_file(path, bytes, error)) {
        case WriteFailure::kNone:
            return 0;
        case WriteFailure::kCannotCreate:
            return fail(command, "cannot create '" + path + "'", error, kCannotCreate);
        case WriteFailure::kCannotWrite:
            // Leaves the switch for the shared return below, which also gives the function a
            // result on every path.
            break;
    }
    return fail(command, "cannot write '" + path + "'", error, kIoError);
}

// The document is serialised in memory first, so a failure there leaves the file at `path`
// untouched.
int save_document_output(const std::string& command, const std::string& path, Document& document) {
    std::vector<uint8_t> bytes;
    if (save_document_bytes(document, bytes) != 0)
        return fail(command, "cannot save the document", "a chunk is larger than 4 GiB", kDataError);
    return write_output(command, path, bytes);
}

// Standard output is buffered, so a full disk may show only at the flush, while ferror remembers a
// write that failed earlier even if this flush succeeds. Both are needed before reporting success.
int finish_standard_output(const std::string& command) {
    // errno still holds the reason of a write that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return fail(command, "cannot write the output", errno ? std::strerror(errno) : "a write failed", kIoError);
}

void set_tool_help(CLI::App& tool) {
    tool.formatter(std::make_shared<HelpFormatter>());
    tool.set_help_flag("-h,--help", "print this help");
    // Exactly one command is required, so a bare "vistrada" makes parse throw and run_command_line
    // prints the help.
    tool.require_subcommand(1, 1);
    tool.footer(std::string("Run 'vistrada COMMAND --help' for a command's options.\n\n") + kExitStatusHelp);
}

// Parsing also runs the callbacks of the chosen commands, so `status` is a reference and is read
// only afterwards. The handlers go from narrow to wide: CallForHelp is a ParseError, which is a
// std::exception, and in another order asking for help would count as an error.
int run_command_line(CLI::App& tool, int argc, const char* const* argv, const int& status) {
    try {
        tool.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::string name;
        const CLI::App* chosen = chosen_command(tool, name);
        // CLI11 appends the command's own name to this prefix, so only the names above it belong
        // here: "scene info" gives "vistrada scene", and plain "scene" gives "vistrada".
        const std::string parents = name.find(' ') == std::string::npos ? "vistrada" : "vistrada " + name.substr(0, name.rfind(' '));
        std::fputs(chosen == &tool ? tool.help().c_str() : chosen->help(parents).c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        // Without any words the whole help serves as the error message, so it goes to standard
        // error with a failing status, unlike help that was asked for.
        if (argc < 2) {
            std::fputs(tool.help().c_str(), stderr);
            return kUsageError;
        }
        return report_usage(tool, error, unknown_command(tool, argc, argv));
    } catch (const std::exception& error) {
        return fail(command_of(tool), "internal error", error.what(), kInternalError);
    }
    // A command's own failure outranks one of the output: the flush result is ignored here, and
    // only a status of 0 can still turn into an output error.
    if (status != 0) {
        std::fflush(stdout);
        return status;
    }
    return finish_standard_output(command_of(tool));
}

}  // namespace vistrada::tools
