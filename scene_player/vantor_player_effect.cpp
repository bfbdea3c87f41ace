/*
 * Draws the scene selected by the "Scene" file parameter at a given time and keeps that scene's
 * parameter gizmos in step with it. A change of scene goes through scene_changed, which relabels
 * the cameras and lets the scene's nodes publish into the parameter container; do_frame then maps
 * the time, fits the chosen camera to the layout box and draws. Publishing needs a time base, so
 * it can be put off and taken up later by scene_changed or save. After a load the gizmos stored in
 * the document are kept for the first scene seen, rather than published again.
 */
#include "scene_player/vantor_player_effect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "device/opengl_device.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/composition.h"
#include "player/layer.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "player/time_context.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene_player/kyr_opengl_renderer.h"
#include "scene_player/scene_frame.h"
#include "scene_player/scene_parameter_container.h"
#include "scene_player/vantor_scene_importer.h"

namespace vistrada {

using namespace chunk_status;

namespace {

// One version serves every chunk written here, and both loaders pass over a chunk with another
// version without reading it, so the value it would have set stays as it was.
constexpr uint32_t kVersion = 1;
constexpr uint32_t kBaseChunk = 0x1000;
constexpr uint32_t kLastTimeChunk = 0x1500;
constexpr uint32_t kTransformChunk = 0x2000;
constexpr uint32_t kAttributesChunk = 0x3000;
constexpr uint32_t kSceneParametersChunk = 0x4000;
// The nominal size the renderer is made with; the camera fitting decides
// where the scene really lands.
constexpr int32_t kNominalWidth = 320;
constexpr int32_t kNominalHeight = 200;
// Scene time is the frame time converted at 1024 frames per second.
constexpr double kSceneTimeRate = 1024.0;

// These IDs are the stored format: changing one makes parameters in existing documents unreadable.
// They are nested inside the group's own chunk, so 0x2000 here does not clash with the effect's
// 0x2000.
constexpr ChunkTableGizmo::Stored kTransformChunks[] = {
    {VantorTransformGizmo::kPosition, 0x2000},
    {VantorTransformGizmo::kScale, 0x3000},
    {VantorTransformGizmo::kTimeShift, 0x4000},
    {VantorTransformGizmo::kTimeScale, 0x5000},
};
// Saving follows the order of this table, so "Scene" (0x7000) is written before "Override State"
// (0x5000). Loading matches by chunk ID and does not depend on the order.
constexpr ChunkTableGizmo::Stored kAttributesChunks[] = {
    {VantorAttributesGizmo::kSize, 0x2000},
    {VantorAttributesGizmo::kCamera, 0x4000},
    {VantorAttributesGizmo::kScene, 0x7000},
    {VantorAttributesGizmo::kOverrideState, 0x5000},
};

// The cast is unchecked and the result of find_parameter is dereferenced directly: the ID must be
// one the gizmo's constructor added, and T the type it was added with.
template <typename T>
T& parameter_of(Gizmo& gizmo, uint32_t id) {
    return static_cast<T&>(*gizmo.find_parameter(id));
}

Vector2 vector_at(Gizmo& gizmo, uint32_t id, int32_t time) {
    const auto v = parameter_of<Vector2Parameter>(gizmo, id).value_at(time);
    return {v[0], v[1]};
}

float float_at(Gizmo& gizmo, uint32_t id, int32_t time) {
    return parameter_of<FloatParameter>(gizmo, id).value_at(time)[0];
}

}  // namespace

// ---- The two parameter groups ----------------------------------------------

uint32_t ChunkTableGizmo::save(ChunkWriter* writer) {
    save_info(writer, kVersion);
    for (int i = 0; i < table_size_; ++i) {
        writer->begin_chunk(table_[i].chunk, kVersion);
        // The chunk is closed before the status is looked at, so begin and end stay paired even
        // when a parameter fails to save.
        const uint32_t status = find_parameter(table_[i].parameter_id)->save(writer);
        writer->end_chunk();
        if (is_failure(status)) return status;
    }
    return kOk;
}

uint32_t ChunkTableGizmo::load(ChunkReader* reader) {
    // Chunks that are neither the info chunk nor in the table are accepted and ignored, and a
    // parameter without a chunk keeps the value it had before.
    return read_chunks(*reader, [&](uint32_t chunk, uint32_t version) -> uint32_t {
        if (version != kVersion) return kOk;
        if (chunk == kInfoChunk) return load_info(reader);
        for (int i = 0; i < table_size_; ++i)
            if (table_[i].chunk == chunk) return find_parameter(table_[i].parameter_id)->load(reader);
        return kOk;
    });
}

// The defaults leave everything unchanged: scale 1, position 0, and a time scale of 1 with a shift
// of 0, so scene time equals frame time in seconds.
VantorTransformGizmo::VantorTransformGizmo(Effect* effect)
    : ChunkTableGizmo(effect, "Transform", 0, kTransformChunks, int(std::size(kTransformChunks))) {
    add_parameter(new Vector2Parameter(this, kPosition, "Position", 0x81, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    add_parameter(new Vector2Parameter(this, kScale, "Scale", 0x21, {1, 1}, {0, 0}, {0, 0}, 0.01f));
    add_parameter(new FloatParameter(this, kTimeShift, "Time Shift", 1, {0}, {0}, {0}, 0.01f));
    add_parameter(new FloatParameter(this, kTimeScale, "Time Scale", 1, {1}, {0}, {0}, 0.01f));
}

// A parent that is not an Effect gives a null pointer from the cast, and the gizmo is then made
// without an effect.
DataObject* VantorTransformGizmo::create_child(DataObject* parent) {
    return new VantorTransformGizmo(dynamic_cast<Effect*>(parent));
}

// The camera range of 0 to 65536 and its missing labels last only until scene_changed sees a scene
// and sets both from that scene's cameras.
VantorAttributesGizmo::VantorAttributesGizmo(VantorPlayerEffectC* effect)
    : ChunkTableGizmo(effect, "Attributes", 1, kAttributesChunks, int(std::size(kAttributesChunks))), player_(effect) {
    add_parameter(new Vector2Parameter(this, kSize, "Size", 1, {320, 200}, {0, 0}, {0, 0}, 1.0f));
    add_parameter(new IntParameter(this, kCamera, "Camera", 2, 0, 0, 65536, 1));
    add_parameter(new FileParameter(this, kScene, "Scene", 8, super_class::kFileImporter, class_ids::kVantorScene,
                                    false));
    auto* override_state = new IntParameter(this, kOverrideState, "Override State", 2, 0, 0, 1, 1);
    override_state->add_label(0, "No");
    override_state->add_label(1, "Yes");
    add_parameter(override_state);
}

DataObject* VantorAttributesGizmo::create_child(DataObject* parent) {
    return new VantorAttributesGizmo(dynamic_cast<VantorPlayerEffectC*>(parent));
}

int VantorAttributesGizmo::param_changed(uint32_t parameter_id, int32_t time) {
    // The short circuit keeps other parameters, and a group without a player, from touching the
    // scene. The effect is brought up to date before the base notification runs, so whoever that
    // reaches finds the new labels and gizmos.
    const bool changed = parameter_id == kScene && player_ && player_->scene_changed(time);
    Gizmo::param_changed(parameter_id, time);
    return changed ? 1 : 0;
}

// ---- The effect ------------------------------------------------------------

VantorPlayerEffectC::VantorPlayerEffectC()
    : transform_gizmo_(new VantorTransformGizmo(this)),
      attributes_gizmo_(new VantorAttributesGizmo(this)),
      renderer_(std::make_unique<KyrRadaOGLRenderer>(kNominalWidth, kNominalHeight)),
      scene_parameters_(new SceneParameterContainer(this)) {}

// The two groups and the container are held by raw pointers and owned by the effect, so they are
// released by hand; the renderer goes with its unique_ptr after this body.
VantorPlayerEffectC::~VantorPlayerEffectC() {
    release_object(transform_gizmo_);
    release_object(attributes_gizmo_);
    release_object(scene_parameters_);
}

// The descriptor is built on the first call and shared by all later ones; callers get a pointer to
// a static object and must not free it.
PluginClass::ClassDescC* VantorPlayerEffectC::descriptor() {
    static ClassDescFor<VantorPlayerEffectC> desc({kClassTypeEffect, class_ids::kVantorPlayer, super_class::kEffect,
                                                   "VLM Vantor Player", "VLM Vantor Player Effect",
                                                   "res://VantorPlayerHelp.html", nullptr, true});
    return &desc;
}

// An object of another type, or the effect itself, leaves everything as it is. The 2 covers the
// fixed groups; the scene's gizmos are copied through the container. Taking over current_scene_ as
// well keeps the next scene_changed from rebuilding those gizmos while the file still gives the
// same scene.
void VantorPlayerEffectC::copy(DataObject* other) {
    auto* from = dynamic_cast<VantorPlayerEffectC*>(other);
    if (!from || from == this) return;
    copy_base_and_gizmos(from, 2);
    scene_parameters_->copy(from->scene_parameters_);
    current_scene_ = from->current_scene_;
    gizmos_from_document_ = from->gizmos_from_document_;
}

void VantorPlayerEffectC::restore(DataObject* other) { copy(other); }

uint32_t VantorPlayerEffectC::save(ChunkWriter* writer) {
    // A scene chosen before the effect had a time base publishes now, so
    // that the document keeps its tracks' parameters.
    if (parameters_pending_ && current_scene_) parameters_pending_ = !publish_scene_parameters(*current_scene_);
    writer->begin_chunk(kBaseChunk, kVersion);
    save_base(writer);
    writer->end_chunk();
    writer->begin_chunk(kLastTimeChunk, kVersion);
    writer->write_i32(last_time_);
    writer->end_chunk();
    uint32_t status = kOk;
    const std::pair<uint32_t, DataObject*> parts[] = {
        {kTransformChunk, transform_gizmo_}, {kAttributesChunk, attributes_gizmo_}, {kSceneParametersChunk, scene_parameters_}};
    for (const auto& [chunk, part] : parts) {
        writer->begin_chunk(chunk, kVersion);
        status = part->save(writer);
        writer->end_chunk();
        // The first part that fails ends the save, after its chunk has been closed; the parts
        // behind it are not written.
        if (is_failure(status)) return status;
    }
    return kOk;
}

uint32_t VantorPlayerEffectC::load(ChunkReader* reader) {
    const uint32_t status = read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != kVersion) return kOk;
        switch (id) {
            case kBaseChunk: return load_base(reader);
            case kLastTimeChunk: return reader->read_i32(last_time_);
            case kTransformChunk: return transform_gizmo_->load(reader);
            case kAttributesChunk: return attributes_gizmo_->load(reader);
            case kSceneParametersChunk:
                // Whatever failure the container reports reaches the caller as kReadError.
                return is_failure(scene_parameters_->load(reader)) ? kReadError : kOk;
            default: return kOk;
        }
    });
    // The scene parameter gizmos are the document's: keep them.
    current_scene_ = nullptr;
    // With current_scene_ null, this flag makes the next scene_changed do its work once in either
    // case: a scene is adopted without publishing over the loaded gizmos, and the lack of a scene
    // clears them.
    gizmos_from_document_ = true;
    return status;
}

// No time is passed in, so the scene is looked up at the time of the last drawn or loaded frame.
// Call this before get_gizmo, which does not refresh anything: with three scene gizmos the count
// is 5, and indices 2 to 4 are theirs.
int VantorPlayerEffectC::get_gizmo_count() {
    scene_changed(last_time_);
    return 2 + (current_scene_ ? scene_parameters_->get_gizmo_count() : 0);
}

Gizmo* VantorPlayerEffectC::get_gizmo(int index) {
    if (index == 0) return transform_gizmo_;
    if (index == 1) return attributes_gizmo_;
    if (index < 2 || !current_scene_) return nullptr;
    Gizmo* gizmo = scene_parameters_->get_gizmo(index - 2);
    // Scene gizmos are tied to this effect as they are handed out, whichever way they came into
    // the container.
    if (gizmo) gizmo->set_effect(this);
    return gizmo;
}

void VantorPlayerEffectC::set_default_file(int32_t time, FileHandle* handle) {
    parameter_of<FileParameter>(*attributes_gizmo_, VantorAttributesGizmo::kScene).set_file(time, handle);
}

Parameter* VantorPlayerEffectC::get_default_param(int kind) {
    switch (kind) {
        case kDefaultParamPosition: return transform_gizmo_->find_parameter(VantorTransformGizmo::kPosition);
        case kDefaultParamScale: return transform_gizmo_->find_parameter(VantorTransformGizmo::kScale);
        default: return nullptr;
    }
}

// The box is the one the last drawn frame left, so a moved or resized effect is hit at its new
// place only after another frame. Points on the edges count as hits. At scale -1 and width 320 the
// stored x limits are 160 and -160, which the sorting turns round.
bool VantorPlayerEffectC::hit_test(Vector2 point) {
    // A negative scale stores an inverted box; it still covers its area.
    const float x0 = std::min(bbox_.min.x, bbox_.max.x), x1 = std::max(bbox_.min.x, bbox_.max.x);
    const float y0 = std::min(bbox_.min.y, bbox_.max.y), y1 = std::max(bbox_.min.y, bbox_.max.y);
    return point.x >= x0 && point.x <= x1 && point.y >= y0 && point.y <= y1;
}

// This supplies the time base that publishing_time_base looks for first, so parameters left
// pending can be published from here on.
void VantorPlayerEffectC::initialize(uint32_t, DeviceContext*, TimeContext* time) {
    SetSceneTimeContext(time);
    renderer_->QueryCapabilities();
}

// The file can differ from one time to another, hence the argument. The result is null both
// without a file and when the file's content is not a Vantor scene.
VantorSceneImporterC* VantorPlayerEffectC::scene_at(int32_t time) {
    FileHandle* file = parameter_of<FileParameter>(*attributes_gizmo_, VantorAttributesGizmo::kScene).get_file_handle(time);
    return file ? dynamic_cast<VantorSceneImporterC*>(file->get_importable()) : nullptr;
}

// The returned pointer may point into composition_time, so the caller must keep that optional
// alive for as long as it uses the time base.
TimeContext* VantorPlayerEffectC::publishing_time_base(std::optional<TimeContext>& composition_time) {
    if (TimeContext* time = SceneTimeContext()) return time;
    // A document only loaded (the tools' eval and info) has no player time
    // base yet: its tracks publish under their composition's.
    auto* composition = get_layer() ? dynamic_cast<Composition*>(get_layer()->get_parent()) : nullptr;
    if (!composition) return nullptr;
    return &composition_time.emplace(composition->get_bpm(), composition->get_beat_division(),
                                     composition->get_time_value());
}

bool VantorPlayerEffectC::publish_scene_parameters(VantorSceneImporterC& scene) {
    std::optional<TimeContext> composition_time;
    TimeContext* time_base = publishing_time_base(composition_time);
    // Without a time base every key would fall on tick 0: wait for one.
    if (!time_base) return false;
    scene_parameters_->clear();
    if (KyrNode* root = scene.get_root()) {
        KyrStream stream;
        stream.Insert(root);
        // The context carries the container to the nodes, which add their gizmos and entries to it
        // during the pass. It has to be popped again right after, so that later scene work does
        // not run in the publishing state.
        HostContext publishing;
        publishing.kind = HostContext::kBuildParameters;
        publishing.time_context = time_base;
        publishing.gizmos = scene_parameters_;
        PushHostContext(publishing);
        stream.PublishHostPass(&publishing);
        PopHostContext();
    }
    // Hiding a gizmo depends on all its parameters, so this must follow the whole pass. A scene
    // without a root also gets here with an empty container and counts as published.
    scene_parameters_->finish();
    return true;
}

bool VantorPlayerEffectC::scene_changed(int32_t time) {
    VantorSceneImporterC* scene = scene_at(time);
    // An unchanged scene still needs work in two cases: publishing is pending, or a load has just
    // stored gizmos although no scene is selected. The second is the case where both pointers are
    // null and the document flag is set.
    if (scene == current_scene_ && (scene || !gizmos_from_document_) && !parameters_pending_) return false;
    if (scene) {
        // One "Camera" label per camera node of the new scene.
        auto& camera = parameter_of<IntParameter>(*attributes_gizmo_, VantorAttributesGizmo::kCamera);
        // The selected index is read before the labels are cleared and given back with the new
        // range, so relabeling does not itself reset the choice of camera.
        const int32_t value = camera.constant();
        camera.clear_labels();
        for (int i = 0; i < scene->get_camera_count(); ++i) {
            const char* name = scene->get_camera(i)->GetName();
            camera.add_label(i, name ? name : "");
        }
        camera.assign(value, camera.increment(), 0, scene->get_camera_count());
        // Gizmos from a document skip publishing and leave nothing pending. Otherwise a missing
        // time base sets the flag, and a later call tries again even though the scene is the same.
        parameters_pending_ = !gizmos_from_document_ && !publish_scene_parameters(*scene);
    } else {
        scene_parameters_->clear();
        parameters_pending_ = false;
    }
    current_scene_ = scene;
    // The document's gizmos are spared only once; the next change of scene publishes afresh.
    gizmos_from_document_ = false;
    return true;
}

// Without a scene or an OpenGL viewport nothing is drawn, and last_time_, the transform and the
// box keep their earlier values.
void VantorPlayerEffectC::do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) {
    VantorSceneImporterC* scene = scene_at(time);
    if (!scene) return;
    // A scene chosen without a notification gets its parameters now.
    if (scene != current_scene_) scene_changed(time);
    auto* device = devices ? dynamic_cast<OpenGLDeviceC*>(devices->find_by_class_id(class_ids::kOpenGLDevice)) : nullptr;
    auto* viewport = device ? static_cast<Viewport*>(device->query_interface(super_class::kViewport)) : nullptr;
    if (!viewport) return;
    // The glPopAttrib at the end undoes this, including the viewport rectangle. Every early return
    // lies above, and a new one placed below would leave the attribute stack unbalanced.
    glPushAttrib(0xFFFFF);
    last_time_ = time;

    Gizmo& transform = *transform_gizmo_;
    Gizmo& attributes = *attributes_gizmo_;
    const Vector2 scale = vector_at(transform, VantorTransformGizmo::kScale, time);
    const Vector2 position = vector_at(transform, VantorTransformGizmo::kPosition, time);
    const float time_shift = float_at(transform, VantorTransformGizmo::kTimeShift, time);
    const float time_scale = float_at(transform, VantorTransformGizmo::kTimeScale, time);
    const Vector2 size = vector_at(attributes, VantorAttributesGizmo::kSize, time);
    transform_ = Matrix2D::scaling(scale.x, scale.y) * Matrix2D::translation(position.x, position.y);
    // The layout rectangle is centred on the origin before it is transformed: size 320 by 200 with
    // the default transform gives (-160, -100) to (160, 100).
    bbox_ = {transform_.apply({-size.x * 0.5f, -size.y * 0.5f}), transform_.apply({size.x * 0.5f, size.y * 0.5f})};
    const int32_t camera_index = parameter_of<IntParameter>(attributes, VantorAttributesGizmo::kCamera).get_value(time);
    // The absolute value lets mirrored scales through, so 2 and -1 give 2; a zero scale falls back
    // to 1 instead of dividing by zero.
    const float aspect = (scale.x == 0.0f || scale.y == 0.0f) ? 1.0f : std::fabs(scale.x / scale.y);

    // Dividing these frames by the same rate gives seconds: 2048 frames are 2 seconds. Without a
    // time context the time is 0, and the scene stands at its time shift.
    const double frames = time_context ? time_context->convert_ticks_to_frames(time, kSceneTimeRate) : 0.0;
    HostContext drawing;
    drawing.kind = HostContext::kDraw;
    drawing.ticks = time;
    drawing.seconds = float(frames / kSceneTimeRate);
    drawing.device = device;
    drawing.time_context = time_context;
    drawing.device_context = devices;
    drawing.gizmos = scene_parameters_;
    // The context must be in place before the scene is updated, since it gives scene objects the
    // container, the device and the unmapped frame time. It stays until after the draw.
    PushHostContext(drawing);

    KyrRef<KyrNode> root = scene->get_root();
    KyrCameraNode* camera_node = scene->get_camera(camera_index);
    KyrCamera* camera = camera_node ? camera_node->GetCamera() : nullptr;
    if (root) {
        // The shift is added after scaling and so is in scene seconds: at 2 seconds, a scale of
        // 0.5 and a shift of 1 give 2.
        const float scene_time = float(frames / kSceneTimeRate) * time_scale + time_shift;
        UpdateSceneForFrame(*root, scene_time);
        // Without a camera the scene is still brought to its time, but nothing is drawn.
        if (camera) {
            // The camera's own viewport is that of the output it was made
            // for; the scene draws into the device's viewport instead.
            GLint kept_viewport[4];
            glGetIntegerv(GL_VIEWPORT, kept_viewport);
            // The camera has to be updated before its field of view, clip planes and target
            // distance are read below, or they would belong to an earlier time.
            camera->UpdateTime(scene_time);
            glViewport(kept_viewport[0], kept_viewport[1], kept_viewport[2], kept_viewport[3]);
            const float fov = camera->GetFOV();
            const float near = camera->GetClipNear(), far = camera->GetClipFar();
            if (camera->IsOrtographic()) {
                const float distance = camera->GetTargetDistance();
                // Half the visible width is what the field of view spans at the target distance,
                // with 1 standing in for a distance that is not positive. At 90 degrees and
                // distance 10, k is 10; a size of 320 by 200 makes h 1.6, and the vertical limits
                // become 6.25 and -6.25.
                const float k = std::tan(fov * 3.14159265f / 180.0f * 0.5f) * (distance > 0.0f ? distance : 1.0f);
                const float h = (size.x == 0.0f || size.y == 0.0f) ? 1.0f : std::fabs(size.x / size.y);
                viewport->set_ortho(bbox_, -k, k, k / h, -k / h, near, far);
            } else {
                // The arctangent below undoes this tangent, so a field of view of 45 degrees is
                // passed on as 45, up to rounding.
                const float half = std::tan(fov * 3.14159265f / 180.0f * 0.5f);
                viewport->set_perspective(bbox_, 2.0f * std::atan(half) * 180.0f / 3.14159265f, aspect, near, far);
            }
            const int32_t override_state =
                parameter_of<IntParameter>(attributes, VantorAttributesGizmo::kOverrideState).get_value(time);
            // Drawing comes last because the projection set on the viewport above has to be in
            // force by then.
            DrawSceneThroughCamera(*renderer_, *root, *camera, override_state != 0);
        }
    }
    PopHostContext();
    glPopAttrib();
}

}  // namespace vistrada
