/*
 * Renders a scene off screen so that it can be bound as a texture. Live objects register in a
 * process-wide list, and build_pool gives each one that has a scene an index into a shared pool
 * with one buffer per rounded size. initialize builds the pool, eval_state draws the scene into
 * the object's buffer, and bind_texture then binds that buffer. Objects of equal rounded size
 * overwrite each other's picture, so an object must be bound after its own eval_state and before
 * another one sharing the buffer draws.
 */
#include "player/scene_to_image_import.h"

#include <algorithm>
#include <vector>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/composition.h"
#include "player/device_driver.h"
#include "player/file_list.h"
#include "player/frame.h"
#include "player/scene_import.h"
#include "base/string_format.h"
#include "player/time_context.h"

namespace vistrada {

using namespace chunk_status;

namespace {

constexpr uint32_t kMaxNameLength = 255;

// One entry per distinct rounded width and height. In a built pool a null buffer means that there
// was no device or that creation failed.
struct PoolEntry {
    GraphicsBuffer* buffer = nullptr;
    int width = 0;
    int height = 0;
};

// Process-wide: every live "Scene to Image", and the buffers they share,
// made by one device.
std::vector<SceneToImageImport*> g_live;
std::vector<PoolEntry> g_pool;
DeviceDriver* g_pool_device = nullptr;
// A separate flag, because a pool can also be built with no device, when g_pool_device is null as
// well.
bool g_pool_built = false;

}  // namespace

int round_pow2(int a) {
    if (a <= 0) return 0;
    // b ends as the smallest power of two not below a, and half as the one before it. The lower
    // one is taken only while a lies in about the first third between them: 682 gives 512, since
    // 170 < 171, but 683 gives 1024, since 171 < 170 fails. 64 bits let b reach 2^31 for a very
    // large a; the result is then capped at 2^30.
    int64_t b = 1;
    while (b < a) b *= 2;
    const int64_t half = b / 2;
    const int64_t result = (a - half < (b - a) / 2) ? half : b;
    return int(std::min<int64_t>(result, 1 << 30));
}

// The list holds raw pointers, so the destructor must remove its own entry; otherwise build_pool
// and release_pool would reach a destroyed object.
SceneToImageImport::SceneToImageImport(DataObject* parent) : ImageImportable(parent) { g_live.push_back(this); }
SceneToImageImport::~SceneToImageImport() { std::erase(g_live, this); }

PluginClass::ClassDescC* SceneToImageImport::descriptor() {
    static ClassDescFor<SceneToImageImport> desc({kClassTypeSceneToImage, class_ids::kSceneToImage,
                                                  super_class::kImageImporter, "Scene to Image", "Scene to Image",
                                                  "int://SceneToImageImport.html"});
    return &desc;
}

void SceneToImageImport::copy(DataObject* other) {
    if (auto* from = dynamic_cast<SceneToImageImport*>(other); from && from != this) {
        name_ = from->name_;
        scene_file_ = from->scene_file_;
    }
}

uint32_t SceneToImageImport::save(ChunkWriter* writer) {
    writer->begin_chunk(kDataChunk, 1);
    writer->write_string(name_, kMaxNameLength);
    writer->write_i32(writer->get_file_index(scene_file_));
    return writer->end_chunk();
}

uint32_t SceneToImageImport::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (id != kDataChunk || version != 1) return kOk;
        int32_t index = -1;
        uint32_t status = reader->read_string(name_, kMaxNameLength);
        if (status == kOk) status = reader->read_i32(index);
        if (status == kOk) reader->add_file_handle_patch(&scene_file_, index);
        return status;
    });
}

bool SceneToImageImport::init_new() {
    name_ = "Scene to Image";
    return true;
}

Composition* SceneToImageImport::scene_composition() const {
    // Null for no file or for a file that is not a scene. The size and end label getters turn that
    // into 0, get_duration into -1.
    auto* scene = scene_file_ ? dynamic_cast<SceneImport*>(scene_file_->get_importable()) : nullptr;
    return scene ? scene->get_composition() : nullptr;
}

const char* SceneToImageImport::get_info() {
    const Composition* composition = scene_composition();
    info_ = string_printf("%d x %d", composition ? composition->get_layout_width() : 0,
                          composition ? composition->get_layout_height() : 0);
    return info_.c_str();
}

int32_t SceneToImageImport::get_duration() {
    const Composition* composition = scene_composition();
    return composition ? composition->get_length() : -1;
}

float SceneToImageImport::get_end_label() {
    const Composition* composition = scene_composition();
    return composition ? end_label_of(*composition) : 0.0f;
}

float SceneToImageImport::get_data_width() {
    const Composition* composition = scene_composition();
    // The scene's own size, not the rounded size of the buffer: 800 rather than 1024.
    return composition ? float(composition->get_layout_width()) : 0.0f;
}

float SceneToImageImport::get_data_height() {
    const Composition* composition = scene_composition();
    return composition ? float(composition->get_layout_height()) : 0.0f;
}

// ---- The buffer pool -------------------------------------------------------

GraphicsBuffer* SceneToImageImport::pool_buffer() const {
    // The index is -1 for an object the pool was not built for, and an entry's buffer can itself
    // be null, so callers must check the result.
    return pool_index_ >= 0 && size_t(pool_index_) < g_pool.size() ? g_pool[size_t(pool_index_)].buffer : nullptr;
}

void SceneToImageImport::release_pool() {
    for (PoolEntry& entry : g_pool) release_object(entry.buffer);
    g_pool.clear();
    for (SceneToImageImport* importable : g_live) importable->pool_index_ = -1;
    g_pool_device = nullptr;
    g_pool_built = false;
}

// Built once, on the first initialisation; again only when another device
// draws (the buffers belong to the device that made them).
void SceneToImageImport::build_pool(DeviceContext* devices) {
    DeviceDriver* device = first_device_driver(devices);
    if (g_pool_built && device == g_pool_device) return;
    if (device != g_pool_device) release_pool();

    std::vector<PoolEntry> needed;
    for (SceneToImageImport* importable : g_live) {
        importable->pool_index_ = -1;
        const Composition* composition = importable->scene_composition();
        if (!composition) continue;
        const int width = round_pow2(composition->get_layout_width());
        const int height = round_pow2(composition->get_layout_height());
        auto same = std::find_if(needed.begin(), needed.end(),
                                 [&](const PoolEntry& e) { return e.width == width && e.height == height; });
        // Inserting can move the vector's storage, so the iterator is taken from the result.
        // Entries are only appended, and the vector becomes the pool in the same order, so the
        // indexes stay valid. Scenes of 800 x 600 and 1000 x 500 both round to 1024 x 512 and
        // share one entry.
        if (same == needed.end()) same = needed.insert(needed.end(), PoolEntry{nullptr, width, height});
        importable->pool_index_ = int(same - needed.begin());
    }
    // Keep the buffers of sizes still needed; release the others.
    for (PoolEntry& old : g_pool) {
        auto keep = std::find_if(needed.begin(), needed.end(), [&](const PoolEntry& e) {
            return !e.buffer && e.width == old.width && e.height == old.height;
        });
        if (keep != needed.end()) {
            keep->buffer = old.buffer;
        } else {
            release_object(old.buffer);
        }
    }
    g_pool = std::move(needed);
    for (PoolEntry& entry : g_pool) {
        if (entry.buffer || !device) continue;
        entry.buffer = device->create_graphicsbuffer();
        if (entry.buffer && !entry.buffer->init(1, entry.width, entry.height)) {
            // A buffer that failed to initialise is dropped, so pool_buffer returns null and
            // eval_state and bind_texture do nothing.
            release_object(entry.buffer);
            entry.buffer = nullptr;
        }
    }
    g_pool_device = device;
    g_pool_built = true;
}

void SceneToImageImport::initialize(uint32_t reason, DeviceContext* devices, TimeContext*) {
    if (reason == 1) build_pool(devices);
}

void SceneToImageImport::eval_state(int32_t time, DeviceContext* devices, TimeContext* time_context) {
    // Covers a call made before initialize and one made after release_pool.
    if (!g_pool_built) build_pool(devices);
    Composition* composition = scene_composition();
    GraphicsBuffer* buffer = pool_buffer();
    DeviceDriver* device = first_device_driver(devices);
    if (!composition || !buffer || !device) return;

    GraphicsBuffer* previous = device->set_render_target(buffer);
    // When the buffer reports owner 1 nothing is drawn, but the previous target is still restored
    // below.
    if (buffer->get_owner() != 1) {
        auto* viewport = static_cast<Viewport*>(device->query_interface(super_class::kViewport));
        if (viewport) {
            const Box2 saved_viewport = viewport->get_viewport();
            const Box2 saved_layout = viewport->get_layout();
            device->begin_draw();
            // The box has the layout's size, not the buffer's: 800 x 600 here even though the
            // buffer is 1024 x 512.
            const Box2 whole{{0, 0}, {float(composition->get_layout_width()), float(composition->get_layout_height())}};
            viewport->set_viewport(whole);
            viewport->set_layout(whole);
            device->clear_device(kClearColor | kClearDepth | kClearStencil, composition->get_background_color().data(),
                                 1.0f, 0);
            device->push_state();
            draw_layers(*composition, time, devices, time_context);
            viewport->set_viewport(saved_viewport);
            viewport->set_layout(saved_layout);
            device->pop_state();
            device->end_draw();
            device->flush();
        }
    }
    device->set_render_target(previous);
}

void SceneToImageImport::bind_texture(DeviceDriver* device, uint32_t) {
    if (GraphicsBuffer* buffer = pool_buffer()) buffer->bind_texture(device);
}

uint32_t SceneToImageImport::get_texture(DeviceDriver*, bool* created) {
    // No texture is made here; the picture is reached through bind_texture. The caller may pass
    // null for created.
    if (created) *created = false;
    return 0;
}

}  // namespace vistrada
