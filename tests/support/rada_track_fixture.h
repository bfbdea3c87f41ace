// Tracks with their host: a time base of 2048 ticks per second (120 BPM,
// division 4, time value 1: a timing grid of 128 ticks), the scene player's
// parameter container, and the passes that publish and play tracks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "player/time_context.h"
#include "scene/animation/kyr_rada_controller.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene_player/scene_parameter_container.h"

namespace vistrada::testing {

class RadaTrackFixture : public ::testing::Test {
public:
    static constexpr double kTicksPerSecond = 2048.0;

protected:
    // A host-linked track driving `param_id` of the object.
    static void Attach(KyrObject& object, KyrRadaController* track, int32_t param_id, const char* name) {
        track->SetParamID(param_id);
        track->SetName(name);
        track->SetHostLinked(true);
        object.AttachController(track);
    }

    HostContext Context(int32_t kind) {
        HostContext context;
        context.kind = kind;
        context.time_context = &time;
        context.gizmos = &gizmos;
        return context;
    }

    // The publish pass of the scene player over everything the object holds.
    int32_t Publish(KyrObject& object) {
        KyrStream stream;
        stream.Insert(&object);
        PushHostContext(Context(HostContext::kBuildParameters));
        const int32_t status = stream.PublishHostPass(CurrentHostContext());
        PopHostContext();
        gizmos.finish();
        return status;
    }

    // The bind pass, as the scene importer runs it.
    int32_t Bind(KyrObject& object) {
        KyrStream stream;
        stream.Insert(&object);
        PushHostContext(Context(HostContext::kBind));
        const int32_t status = stream.BindHostPass(CurrentHostContext());
        PopHostContext();
        return status;
    }

    // One frame's update of the track at scene time `seconds`.
    void UpdateAt(KyrController& track, float seconds) {
        PushHostContext(Context(HostContext::kDraw));
        track.Update(seconds);
        PopHostContext();
    }

    Parameter* Published(const KyrRadaController& track) { return gizmos.find_entry(track.GetID(), track.GetParamID()); }

    // "Caption: text" of every message box shown while `run` runs.
    static std::vector<std::string> CaptureMessageBoxes(const std::function<void()>& run) {
        std::vector<std::string> boxes;
        const MessageBoxSink previous = set_message_box_sink(
            [&](const std::string& caption, const std::string& text, MessageIcon) { boxes.push_back(caption + ": " + text); });
        run();
        set_message_box_sink(previous);
        return boxes;
    }

    TimeContext time{120, 4, 1};
    SceneParameterContainer gizmos;
};

}  // namespace vistrada::testing
