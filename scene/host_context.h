// The host context: the record through which scene objects reach the
// framework that runs the scene player (resource lookup, parameter
// publication, the current time), and the process-wide stack of them.
//
// The scene player and the scene importer push a context around each scene
// operation; the current context is the last one pushed.
#pragma once

#include <cstdint>

namespace vistrada {

class DeviceContext;
class OpenGLDeviceC;
class SceneParameterContainer;
class TimeContext;

struct HostContext {
    // What the scene is doing while the context is current.
    enum Kind : int32_t {
        kBind = 0,             // bind at initialisation
        kBuildParameters = 1,  // building parameters
        kLoadDocument = 2,     // loading from the document
        kDraw = 3,             // drawing a frame or showing the scene tree
        kSave = 4,             // saving
    };

    int32_t kind = kBind;
    float seconds = 0.0f;  // scene time
    int32_t ticks = 0;     // framework time
    uint32_t spare = 0;
    OpenGLDeviceC* device = nullptr;
    TimeContext* time_context = nullptr;
    DeviceContext* device_context = nullptr;
    SceneParameterContainer* gizmos = nullptr;
};

// Pushes a copy of the context; the copy stays valid until it is popped.
HostContext* PushHostContext(const HostContext& context);
void PopHostContext();
// The last context pushed, or null when the stack is empty.
HostContext* CurrentHostContext();

}  // namespace vistrada
