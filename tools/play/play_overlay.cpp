/*
 * Formats the playback state as lines of text and draws them over a frame. The two steps are
 * separate: overlay_lines works on plain facts and needs no device, while draw_overlay knows only
 * strings. A caller first collects the facts, taking the layer names from active_layer_names at
 * the same tick, then formats and draws them.
 */
#include "tools/play/play_overlay.h"

#include <cmath>
#include <cstdlib>

#include "base/string_format.h"
#include "player/composition.h"
#include "player/device_driver.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tools/play/play_clock.h"

namespace vistrada::tools {

namespace {

constexpr float kLinePixels = 12.0f;
constexpr float kMarginPixels = 6.0f;

}  // namespace

std::vector<std::string> overlay_lines(const OverlayFacts& facts) {
    // A rate of zero gives zero rather than a division by zero. With 2048 ticks per second and
    // 1024 per beat, tick 13312 is 6.50 s and 13 whole beats, shown as bar 4 beat 2.
    const double seconds = facts.ticks_per_second > 0.0 ? facts.tick / facts.ticks_per_second : 0.0;
    const int64_t beats = facts.ticks_per_beat > 0 ? facts.tick / facts.ticks_per_beat : 0;
    std::vector<std::string> lines{
        string_printf("%.2f s  bar %lld beat %lld", seconds, static_cast<long long>(beats / kBeatsPerBar + 1),
                      static_cast<long long>(beats % kBeatsPerBar + 1)),
        string_printf("%.1f fps%s", facts.frames_per_second, facts.paused ? "  paused" : ""),
    };
    for (const std::string& layer : facts.layers) lines.push_back("layer " + layer);
    if (!facts.problem.empty()) lines.push_back("reload failed: " + facts.problem);
    return lines;
}

std::vector<std::string> active_layer_names(Composition& composition, int32_t tick) {
    std::vector<std::string> names;
    for (int l = 0; l < composition.get_layer_count(); ++l) {
        Layer& layer = *composition.get_layer(l);
        if (layer.get_timesegment()->is_active(tick)) names.emplace_back(layer.get_name());
    }
    return names;
}

void draw_overlay(DeviceDriver& device, const std::vector<std::string>& lines) {
    auto* gui = static_cast<GuiDrawInterface*>(device.query_interface(super_class::kGuiDraw));
    auto* viewport = static_cast<Viewport*>(device.query_interface(super_class::kViewport));
    if (!gui || !viewport) return;
    const Box2 layout = viewport->get_layout();
    // One window pixel measured in layout units, so that margins and line spacing keep their pixel
    // size whatever the layout's; only the size matters, hence the absolute values below.
    const Vector2 pixel = viewport->delta_client_to_layout({1.0f, 1.0f});
    const float unit_x = std::abs(pixel.x), unit_y = std::abs(pixel.y);
    gui->begin_draw();
    gui->use_font(nullptr);
    constexpr float kShadow[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    constexpr float kText[4] = {1.0f, 1.0f, 0.6f, 1.0f};
    for (size_t i = 0; i < lines.size(); ++i) {
        // Layout y grows upwards, so lines are placed down from max.y: the first 18 pixels below
        // it, the second 30.
        const Vector2 at{layout.min.x + kMarginPixels * unit_x,
                         layout.max.y - (kMarginPixels + kLinePixels * float(i + 1)) * unit_y};
        gui->set_color(kShadow);
        gui->draw_text({at.x + unit_x, at.y - unit_y}, lines[i].c_str());
        gui->set_color(kText);
        gui->draw_text(at, lines[i].c_str());
    }
    gui->end_draw();
}

}  // namespace vistrada::tools
