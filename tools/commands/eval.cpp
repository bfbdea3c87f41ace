// vistrada eval DOC --ticks LIST [--effect L:E] [--max-lines N] [--plugins DIR]
#include <cstdio>
#include <memory>

#include "base/string_format.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/gizmo.h"
#include "player/layer.h"
#include "player/parameter.h"
#include "tools/authoring/name_encoding.h"
#include "tools/cli/command_line.h"
#include "tools/cli/tick_list.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"
#include "tools/reports/parameter_json.h"

namespace vistrada::tools {

namespace {

// A choice names one effect or none: both indices are set from one L:E text, or both stay at -1
// and nothing is filtered out.
struct EffectChoice {
    int layer = -1;  // -1: every effect
    int effect = -1;
};

// Reads "L:E", so "2:0" gives layer 2 and effect 0. A missing colon, an empty side, trailing
// characters, a negative index or a number too large for int gives false. choice may already be
// partly written by then, so a caller must not use it after false.
bool parse_effect_choice(const std::string& text, EffectChoice& choice) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    try {
        size_t used = 0;
        choice.layer = std::stoi(text.substr(0, colon), &used);
        // stoi stops quietly at the first character that is no digit: for "2x:1" it uses 1
        // character while the colon is at 2, and the text is refused.
        if (used != colon) return false;
        const std::string effect = text.substr(colon + 1);
        choice.effect = std::stoi(effect, &used);
        return used == effect.size() && choice.layer >= 0 && choice.effect >= 0;
    } catch (const std::exception&) {
        // stoi throws when a side has no number, as in ":3", or when the number is out of range.
        return false;
    }
}

// One line per parameter, so a document of many parameters at many ticks
// makes gigabytes: past this many lines, eval asks for --max-lines.
constexpr uint64_t kDefaultMaxLines = 1'000'000;

struct EvalOptions {
    std::string path, plugins, ticks, effect;
    EffectChoice choice;
    uint64_t max_lines = kDefaultMaxLines;
};

// Calls visit with layer index, effect index and effect, in document order. run_eval uses it both
// to count and to print, so the two passes cover the same effects.
template <typename Visit>
void for_each_chosen_effect(Composition& composition, const EffectChoice& choice, Visit visit) {
    for (int l = 0; l < composition.get_layer_count(); ++l) {
        if (choice.layer >= 0 && l != choice.layer) continue;
        Layer& layer = *composition.get_layer(l);
        for (int e = 0; e < layer.get_effect_count(); ++e)
            if (choice.effect < 0 || e == choice.effect) visit(l, e, *layer.get_effect(e));
    }
}

// Skips null gizmos just as print_effect does. The two have to agree, or the line limit would be
// checked against a wrong number.
uint64_t parameter_count(Effect& effect) {
    uint64_t count = 0;
    for (int g = 0; g < effect.get_gizmo_count(); ++g)
        if (Gizmo* gizmo = effect.get_gizmo(g)) count += uint64_t(gizmo->get_parameter_count());
    return count;
}

// The tick goes to the parameters as it is: no layer or effect offset is subtracted and no time
// segment is tested, so effects are printed even at ticks where they would not be drawn.
void print_effect(int32_t tick, int layer_index, int effect_index, Effect& effect, FileList& files) {
    for (int g = 0; g < effect.get_gizmo_count(); ++g) {
        Gizmo* gizmo = effect.get_gizmo(g);
        if (!gizmo) continue;
        for (int p = 0; p < gizmo->get_parameter_count(); ++p) {
            Parameter& parameter = *gizmo->get_parameter(p);
            // ordered_json keeps the keys in the order written here; the plain json type would
            // sort them by name.
            nlohmann::ordered_json line{{"tick", tick},
                                              {"layer", layer_index},
                                              {"effect", effect_index},
                                              {"gizmo", gizmo->get_name()},
                                              {"parameter", parameter.get_name()},
                                              {"type", parameter.get_type()},
                                              {"value", parameter_value_json(parameter, tick, files)}};
            // Has to come before dump(), which throws on strings that are not valid UTF-8, while
            // documents store names as Windows-1252.
            decode_stored_names(line);
            std::printf("%s\n", line.dump().c_str());
        }
    }
}

// The tick list is parsed first, so a mistake in it is reported before plugins and document are
// loaded.
int run_eval(const EvalOptions& options) {
    std::string error;
    const auto ticks = parse_tick_list(options.ticks, error);
    if (!ticks) return usage_error("eval", "--ticks: " + error);

    ClassRegistry registry;
    if (const int status = setup_command_registry("eval", registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document("eval", options.path, registry, document)) return status;

    Composition& composition = *document.composition;
    const EffectChoice& choice = options.choice;
    // The layer index is tested first, so that get_layer is called only with an index that exists.
    // With no choice made, the layer is -1 and the whole test is skipped.
    if (choice.layer >= 0 && (choice.layer >= composition.get_layer_count() ||
                              choice.effect >= composition.get_layer(choice.layer)->get_effect_count()))
        return usage_error("eval", string_printf("--effect: the document has no effect %d:%d", choice.layer,
                                                 choice.effect));
    uint64_t parameters = 0;
    for_each_chosen_effect(composition, choice, [&](int, int, Effect& effect) { parameters += parameter_count(effect); });
    // Each tick prints every chosen parameter once: 40 parameters at 3 ticks make 120 lines. A
    // count equal to the limit still passes.
    const uint64_t lines = parameters * ticks->size();
    if (lines > options.max_lines)
        return usage_error("eval", string_printf("%zu ticks x %llu parameters make %llu lines, more than --max-lines "
                                                 "%llu; give fewer ticks, one --effect, or a larger --max-lines",
                                                 ticks->size(), (unsigned long long)parameters,
                                                 (unsigned long long)lines, (unsigned long long)options.max_lines));
    for (int32_t tick : *ticks) {
        for_each_chosen_effect(composition, choice, [&](int l, int e, Effect& effect) {
            print_effect(tick, l, e, effect, *document.file_list);
        });
        // Stop at the first failed write (a full disk, a closed pipe).
        if (std::ferror(stdout)) break;
    }
    return 0;
}

}  // namespace

void add_eval_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<EvalOptions>();
    CLI::App* command = add_command(
        tool, "eval", "evaluate parameters at ticks",
        "Evaluates every parameter of every effect (or only effect E of layer L) at each\n"
        "tick and prints JSON Lines, one line per tick, layer, effect, gizmo and\n"
        "parameter, in document order:\n"
        "\n"
        "  {\"tick\": 50, \"layer\": 0, \"effect\": 0, \"gizmo\": \"Transform\",\n"
        "   \"parameter\": \"Position\", \"type\": 3, \"value\": [5, 0]}\n"
        "\n"
        "The tick is the effect's own time (0 at the start of its time segment), the\n"
        "time its parameters are evaluated at. Values: integers as integers, floats as\n"
        "numbers that read back to the same single-precision value, vectors and colours\n"
        "as arrays, texts as strings, files as {\"file\": INDEX or null, \"time\": LOCAL}\n"
        "with INDEX the file's position in the file list.\n");
    command->add_option("DOC", options->path, "the document")->required();
    command
        ->add_option("--ticks", options->ticks,
                     "comma-separated ticks (negative allowed) and A:B:STEP ranges (B included when a step lands "
                     "on it), e.g. -10,0:100:25")
        ->option_text("LIST")
        ->required();
    command
        ->add_option_function<std::string>(
            "--effect", [options](const std::string& text) { parse_effect_choice(text, options->choice); },
            "only effect E of layer L (indices from 0)")
        ->option_text("L:E")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A throwaway choice: the check only judges the text, and an empty string tells
                // CLI11 that it is valid.
                EffectChoice choice;
                return parse_effect_choice(text, choice) ? std::string()
                                                         : "'" + text + "' is not LAYER:EFFECT, two indices from 0";
            },
            "L:E"));
    command
        ->add_option("--max-lines", options->max_lines,
                     "print at most N lines (default 1000000): more is refused before anything is printed")
        ->option_text("N")
        ->check(CLI::PositiveNumber);
    add_plugins_option(*command, options->plugins);
    // Runs during parsing, once the options have been stored; the exit status goes out through the
    // reference.
    command->callback([options, &status] { status = run_eval(*options); });
}

}  // namespace vistrada::tools
