// The host context: the record through which scene objects reach the
// framework that runs the scene player (resource lookup, parameter
// publication, the current time), the process-wide stack of them, and the
// framework services the scene reaches without a context.
//
// The scene player and the scene importer push a context around each scene
// operation; the current context is the last one pushed. Two framework
// services are seen through small interfaces, so that the scene graph needs
// nothing of the player's classes: the import interface (the document's files
// by name) and the scene parameter gizmo container (where objects publish
// framework parameters and find them again). The framework's classes named
// here stay opaque: the scene core only passes them back to these interfaces,
// which the scene player (scene_player/) implements over the framework.
//
// Sections: the framework's services | the services without a context | the
// record and its stack | the framework file lookup
#pragma once

#include <cstdint>
#include <string>

#include "base/class_id.h"

namespace vistrada {

class DeviceContext;
class DeviceDriver;
class FileHandle;
class OpenGLDeviceC;
class Parameter;
class TimeContext;

// ---- The framework's services ----------------------------------------------

// The framework's import interface: the files of the document.
class HostImport {
public:
    virtual ~HostImport() = default;
    // The file of that name whose importable is of the super-class (0: any)
    // and the class ((0, 0): any), or none.
    virtual FileHandle* find_file(const char* name, SuperClassId super_class, const ClassId& class_id) = 0;
    // Whether the file's importable still has to be initialised before use.
    virtual bool needs_initialize(FileHandle* file) = 0;
    virtual void initialize_file(FileHandle* file, DeviceContext* devices, TimeContext* time) = 0;
};

// A framework parameter as a track asks for it: its kind, the look the
// editor gives it, the controller's loop modes and keys, and the value it
// holds while it has no keys.
struct HostTrackKey {
    int32_t ticks = 0;
    uint32_t flags = 0;  // the framework's key flags: 2 linear, 4 smooth, 8 hold
    float values[4] = {};
    // Used by smooth keys: ease in, ease out, tension, continuity, bias.
    float ease_in = 0.0f, ease_out = 0.0f, tension = 0.0f, continuity = 0.0f, bias = 0.0f;
};

struct HostTrackLabel {
    int32_t value = 0;
    const char* text = "";
};

struct HostTrackParameter {
    enum Kind : int32_t { kInt = 1, kFloat = 2, kVector2 = 3, kVector3 = 4, kColor = 5 };

    Kind kind = kFloat;
    const char* name = "?";
    uint32_t style_code = 1;  // the editor's style code
    float increment = 0.0f;
    int32_t editor_style = 0;  // integer parameters: set_style with it when not 0
    float initial[4] = {};     // the value at time 0
    // The controller's out-of-range modes: 0 to 3, anything else leaves the
    // controller's default.
    int32_t before_mode = 0, after_mode = 0;
    const HostTrackKey* keys = nullptr;
    int32_t key_count = 0;  // no keys: the parameter gets no controller
    const HostTrackLabel* labels = nullptr;
    int32_t label_count = 0;
};

// The scene player's scene parameter gizmo container, as scene objects use
// it: parameters published under the key (owner ID, param ID), grouped into
// gizmos by name.
class HostParameterContainer {
public:
    virtual ~HostParameterContainer() = default;
    // The key of the gizmo of that name, made when missing.
    virtual int32_t lookup_gizmo(const char* name) = 0;
    // Adds the parameter (the gizmo takes it) and returns its id in the
    // gizmo, or -1 when no gizmo has the key.
    virtual int32_t add_entry(uint32_t owner_id, int32_t param_id, int32_t gizmo_key, Parameter* parameter,
                              bool exposed) = 0;
    virtual Parameter* find_entry(uint32_t owner_id, int32_t param_id) = 0;
};

// The pixels of a framework image: rows of `width` pixels of
// `bytes_per_pixel` bytes, bottom row first.
struct HostImagePixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 0;
    const uint8_t* data = nullptr;
};

// ---- The services without a context ---------------------------------------

// What the scene reaches of the framework outside any context: its debug
// channel, its time base and the images of its files. The scene player
// installs one at start-up; without one nothing is reported, times map to 0
// and no framework image is found.
class HostServices {
public:
    virtual ~HostServices() = default;
    // Writes the text to the framework's debug channel.
    virtual void report(const char* text) = 0;
    // The framework time in ticks of `frames` frames at `frames_per_second`
    // under the time base.
    virtual double ticks_of(TimeContext* time, double frames, double frames_per_second) = 0;
    // A new file parameter labelled "Image" for image importers' files,
    // holding `file` (none: empty) from time 0.
    virtual Parameter* make_image_parameter(FileHandle* file) = 0;
    // Gives up the caller's reference to a parameter no gizmo took.
    virtual void release_parameter(Parameter* parameter) = 0;
    // The file a file parameter holds at `ticks` (maybe none); false for
    // other parameters.
    virtual bool file_at(Parameter* parameter, int32_t ticks, FileHandle*& file) = 0;
    // The size of the picture of an image importer's file; false for any
    // other file.
    virtual bool image_size(FileHandle* file, int32_t& width, int32_t& height) = 0;
    // Binds the picture of an image importer's file on the device; false for
    // any other file.
    virtual bool bind_image(FileHandle* file, DeviceDriver* device, uint32_t flags) = 0;

    // ---- What tracks need ----
    // A new parameter of that description (no gizmo yet), with a controller
    // holding the keys when there are any; none for an unknown kind.
    virtual Parameter* make_track_parameter(const HostTrackParameter& description) = 0;
    // The channels of a numeric parameter at `ticks` (up to four floats);
    // false for other parameters. Allocates nothing.
    virtual bool values_at(Parameter* parameter, int32_t ticks, float* values) = 0;
    // The value of an integer parameter at `ticks`; false for other
    // parameters.
    virtual bool int_at(Parameter* parameter, int32_t ticks, int32_t& value) = 0;
    // The keys of a numeric parameter's controller (0 without one), and
    // key `index`: its time and channels.
    virtual int32_t key_count(Parameter* parameter) = 0;
    virtual bool key_at(Parameter* parameter, int32_t index, int32_t& ticks, float* values) = 0;
    // Ticks between two slots of the document's time grid: 512 / (time
    // value × beat division), integer division, at least 1.
    virtual int32_t grid_step(TimeContext* time) = 0;
    // A warning the user must see under that caption: a message box in the
    // player, a line on stderr in the tools.
    virtual void warn(const char* caption, const char* text) = 0;

    // ---- What effects read of images ----
    // The pixels of an image importer's file as it holds them now; false for
    // any other file, and where the host does not say.
    virtual bool image_pixels(FileHandle* file, HostImagePixels& pixels);
};

// The installed services (the caller keeps them alive), or none.
void InstallHostServices(HostServices* services);
HostServices* InstalledHostServices();

// ---- The record and its stack ----------------------------------------------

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
    HostParameterContainer* gizmos = nullptr;
    HostImport* import = nullptr;  // only while importing or binding
};

// Pushes a copy of the context; the copy stays valid until it is popped.
HostContext* PushHostContext(const HostContext& context);
void PopHostContext();
// The last context pushed, or null when the stack is empty.
HostContext* CurrentHostContext();

// The once-only timing warning of tracks: true (and spent) the first time
// it is asked for after a host context was pushed, false until the next push.
bool TakeTimingWarning();

// ---- The framework file lookup ---------------------------------------------

// The document's file for a scene object's name: none without an import
// interface; the name is cut before its second "." ("wood.jpg.001" looks for
// "wood.jpg"); a file not found is reported on the debug output ("No file
// handle for '%s'!"); a found file whose importable is not initialised yet is
// initialised with the context's device context and time context.
FileHandle* LookUpFrameworkFile(HostContext* context, const char* name, SuperClassId super_class,
                                const ClassId& class_id);
// The file name a scene object's name stands for: cut before its second ".".
std::string FrameworkFileName(const std::string& name);

// The framework time in ticks of a time in seconds (the host's time base at
// 1024 steps per second, truncated); 0 without a host context or time base.
int32_t HostFrameOf(float seconds);

}  // namespace vistrada
