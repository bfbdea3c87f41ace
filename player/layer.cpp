/*
 * Keeps an ordered list of owned effects beside one time segment, and copies, saves and loads them
 * together. Loading reads a class id for each effect, has the reader's class registry create the
 * object, and then lets the object read its own data. Effects enter the list at the front when
 * loaded and at the end when copied, and both routes point the effect back at this layer.
 */
#include "player/layer.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/effect.h"
#include "player/time_segment.h"

namespace vistrada {

using namespace chunk_status;

namespace {
constexpr uint32_t kInfoChunk = 0x1000;
constexpr uint32_t kEffectChunk = 0x2000;
constexpr uint32_t kMaxNameLength = 255;
}  // namespace

// The segment is created here and released only in the destructor, so the other methods use it
// without a null check.
Layer::Layer(DataObject* parent) : DataObject(parent), segment_(new TimeSegment(this)) {}

Layer::~Layer() {
    clear();
    release_object(segment_);
}

void Layer::clear() {
    for (Effect* effect : effects_) release_object(effect);
    effects_.clear();
}

void Layer::copy(DataObject* other) {
    auto* layer = dynamic_cast<Layer*>(other);
    if (!layer || layer == this) return;
    // Must come after the self-copy test: otherwise the effects about to be duplicated would be
    // released first.
    clear();
    name_ = layer->name_;
    flags_ = layer->flags_;
    segment_->copy(layer->segment_);
    // The source is walked front to back, so appending keeps its order; add_effect would reverse
    // it.
    for (Effect* effect : layer->effects_) append_effect(static_cast<Effect*>(effect->duplicate()));
}

uint32_t Layer::save(ChunkWriter* writer) {
    writer->begin_chunk(kInfoChunk, 1);
    writer->write_string(name_, kMaxNameLength);
    writer->write_u32(flags_);
    segment_->save(writer);
    writer->end_chunk();
    for (auto it = effects_.rbegin(); it != effects_.rend(); ++it) {
        Effect* effect = *it;
        const ClassId id = effect->get_class_id();
        writer->begin_chunk(kEffectChunk, 1);
        writer->write_u32(id.first);
        writer->write_u32(id.second);
        writer->write_string(effect->get_class_name(), kMaxNameLength);
        if (const uint32_t status = effect->save(writer); is_failure(status)) return status;
        writer->end_chunk();
    }
    return kOk;
}

uint32_t Layer::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kEffectChunk) return load_effect(reader);
        if (id != kInfoChunk) return kOk;
        // The three reads follow the order in save, and each runs only if the one before
        // succeeded, as the segment's chunks start right after the flags.
        uint32_t status = reader->read_string(name_, kMaxNameLength);
        if (status == kOk) status = reader->read_u32(flags_);
        if (status == kOk) status = segment_->load(reader);
        return status;
    });
}

uint32_t Layer::load_effect(ChunkReader* reader) {
    ClassId id;
    std::string class_name;
    uint32_t status = reader->read_u32(id.first);
    if (status == kOk) status = reader->read_u32(id.second);
    if (status == kOk) status = reader->read_string(class_name, kMaxNameLength);
    if (status != kOk) return status;

    ClassRegistry* registry = reader->get_class_registry();
    // Without a registry the effect counts as one that cannot be created, and takes the same error
    // path.
    PluginObject* made = registry ? registry->create(id) : nullptr;
    auto* effect = dynamic_cast<Effect*>(made);
    if (!effect) {
        // An object may have been created that is not an Effect. The cast result is null then, so
        // the release has to go through the original pointer.
        release_object(made);
        reader->add_message(
            ("Load Layer: Effect " + class_name + " " + id.to_string() + "cannot be created. Propably missing DLL.")
                .c_str());
        return kReadError;
    }
    // Adding before loading gives the effect its layer while it reads, and leaves it owned by the
    // layer if its load fails.
    add_effect(effect);
    return effect->load(reader);
}

int Layer::get_effect_count() { return static_cast<int>(effects_.size()); }

Effect* Layer::get_effect(int index) {
    // An index out of range, including a negative one, gives null.
    return index >= 0 && index < get_effect_count() ? effects_[static_cast<size_t>(index)] : nullptr;
}

void Layer::add_effect(Effect* effect) {
    if (!effect) return;
    effect->set_layer(this);
    // Inserting at the front moves every existing effect up by one, so indices obtained earlier no
    // longer match.
    effects_.insert(effects_.begin(), effect);
}

void Layer::append_effect(Effect* effect) {
    if (!effect) return;
    effect->set_layer(this);
    effects_.push_back(effect);
}

TimeSegment* Layer::get_timesegment() { return segment_; }
const char* Layer::get_name() { return name_.c_str(); }

}  // namespace vistrada
