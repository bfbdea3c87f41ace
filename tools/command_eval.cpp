// vistrada eval DOC --ticks LIST [--effect L:E] [--plugins DIR]
#include <cstdio>

#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/gizmo.h"
#include "player/layer.h"
#include "player/parameter.h"
#include "tools/command.h"
#include "tools/parameter_json.h"
#include "tools/tick_list.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

// Either both are -1 or both are indices from 0; run_eval's loops rely on an effect index never
// coming without a layer.
struct EffectChoice {
    int layer = -1;  // -1: every effect
    int effect = -1;
};

// Accepts "2:1" as layer 2, effect 1. On false, `choice` may already be partly overwritten, so the
// caller must give up, as run_eval does.
bool parse_effect_choice(const std::string& text, EffectChoice& choice) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    try {
        size_t used = 0;
        choice.layer = std::stoi(text.substr(0, colon), &used);
        // stoi stops quietly at the first character that is no digit, so the count of characters
        // used has to match: "2x:1" uses 1 of the 2 before the colon and is refused.
        if (used != colon) return false;
        const std::string effect = text.substr(colon + 1);
        choice.effect = std::stoi(effect, &used);
        return used == effect.size() && choice.layer >= 0 && choice.effect >= 0;
    } catch (const std::exception&) {
        // stoi throws when there is no number, as in ":1", or when it does not fit an int; both
        // count as a malformed choice.
        return false;
    }
}

// Prints one JSON object per parameter, each on its own line, so the output can be read line by
// line. Gizmo slots that are null are skipped.
void print_effect(int32_t tick, int layer_index, int effect_index, Effect& effect, FileList& files) {
    for (int g = 0; g < effect.get_gizmo_count(); ++g) {
        Gizmo* gizmo = effect.get_gizmo(g);
        if (!gizmo) continue;
        for (int p = 0; p < gizmo->get_parameter_count(); ++p) {
            Parameter& parameter = *gizmo->get_parameter(p);
            // The ordered variant of the JSON type keeps the keys as listed here; the plain one
            // would sort them by name.
            const nlohmann::ordered_json line{{"tick", tick},
                                              {"layer", layer_index},
                                              {"effect", effect_index},
                                              {"gizmo", gizmo->get_name()},
                                              {"parameter", parameter.get_name()},
                                              {"type", parameter.get_type()},
                                              {"value", parameter_value_json(parameter, tick, files)}};
            std::printf("%s\n", line.dump().c_str());
        }
    }
}

}  // namespace

// Checks the whole command line, including the tick list, before it loads anything, so a usage
// error costs no document load.
int run_eval(const Arguments& arguments) {
    const Command& command = find_command("eval");
    std::string path, plugins, ticks_text;
    EffectChoice choice;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the argument after the option and moves `i` on to it, so the loop does not read it
        // again as an option or a document. Null when the option came last.
        auto value = [&](const char* what) -> const std::string* {
            return ++i < arguments.size() ? &arguments[i] : nullptr;
        };
        if (argument == "--ticks") {
            const std::string* list = value("ticks");
            if (!list) return usage_error(command, "--ticks needs a list");
            ticks_text = *list;
        } else if (argument == "--effect") {
            const std::string* which = value("effect");
            if (!which || !parse_effect_choice(*which, choice))
                return usage_error(command, "--effect needs LAYER:EFFECT, two indices from 0");
        } else if (argument == "--plugins") {
            const std::string* directory = value("plugins");
            if (!directory) return usage_error(command, "--plugins needs a directory");
            plugins = *directory;
        } else if (!argument.empty() && argument[0] == '-' && argument.size() > 1) {
            return usage_error(command, "unknown option '" + argument + "'");
        } else if (path.empty()) {
            // A lone "-" arrives here as well, because an option needs at least one character
            // after the dash.
            path = argument;
        } else {
            return usage_error(command, "only one document at a time");
        }
    }
    if (path.empty()) return usage_error(command, "which document?");
    // Catches both a missing --ticks and one given an empty list.
    if (ticks_text.empty()) return usage_error(command, "which ticks? (--ticks LIST)");
    std::string error;
    const auto ticks = parse_tick_list(ticks_text, error);
    if (!ticks) return usage_error(command, error);

    ClassRegistry registry;
    setup_registry(registry, plugins);
    Document document;
    if (const uint32_t status = load_document_file(path.c_str(), registry, document); status != 0)
        return static_cast<int>(status);

    Composition& composition = *document.composition;
    // The order of the tests matters: the layer index is checked before get_layer uses it. With 2
    // layers, "2:0" is refused without asking for layer 2.
    if (choice.layer >= 0 && (choice.layer >= composition.get_layer_count() ||
                              choice.effect >= composition.get_layer(choice.layer)->get_effect_count())) {
        std::fprintf(stderr, "vistrada eval: the document has no effect %d:%d\n", choice.layer, choice.effect);
        return 1;
    }
    // Ticks are the outer loop, so the output is grouped by tick in the order of the list, and a
    // tick listed twice is printed twice.
    for (int32_t tick : *ticks) {
        for (int l = 0; l < composition.get_layer_count(); ++l) {
            if (choice.layer >= 0 && l != choice.layer) continue;
            Layer& layer = *composition.get_layer(l);
            for (int e = 0; e < layer.get_effect_count(); ++e) {
                // An effect index implies a layer index, so with a choice made a single effect
                // gets past both tests.
                if (choice.effect >= 0 && e != choice.effect) continue;
                print_effect(tick, l, e, *layer.get_effect(e), *document.file_list);
            }
        }
    }
    return 0;
}

}  // namespace vistrada::tools
