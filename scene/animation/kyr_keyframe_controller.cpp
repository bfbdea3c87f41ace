/*
 * Stores, streams, prints and evaluates keyed translation, rotation and scale. The channels are in
 * one of two states, told apart by whether shared_times_ is empty: either one time array serves
 * all three and their own arrays stay empty, or each channel carries its own times. Load and the
 * key setters establish the state, and saving, sizing, printing and Update branch on it. Update
 * turns the time into a bracket of two keys plus a fraction, blends the keys there and writes the
 * result into the spatial's local transform.
 */
#include "scene/animation/kyr_keyframe_controller.h"

#include <cfloat>

#include "base/string_format.h"
#include "scene/animation/kyr_interpolation.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrKeyframeController, KyrController);
KYR_STREAMED_CLASS(KyrKeyframeController);

namespace {

// Bytes a key takes in a record: its time and its value.
constexpr size_t kTranslateKeyBytes = 4 + 12;
constexpr size_t kRotateKeyBytes = 4 + 16;
constexpr size_t kScaleKeyBytes = 4 + 4;
// A shared key costs 36 bytes, against 16 + 20 + 8 = 44 for three separate keys, because the time
// is stored once.
constexpr size_t kSharedKeyBytes = 4 + 12 + 16 + 4;

// The unnamed pointer is never dereferenced. It only selects the overload, since C++ cannot
// overload on the return type alone; ReadValues passes a null pointer of the wanted type.
float ReadValue(KyrStream& stream, float*) { return stream.ReadFloat(); }
KyrVector3f ReadValue(KyrStream& stream, KyrVector3f*) { return stream.ReadVector3(); }
KyrQuaternion ReadValue(KyrStream& stream, KyrQuaternion*) { return stream.ReadQuaternion(); }
void WriteValue(KyrStream& stream, float v) { stream.WriteFloat(v); }
void WriteValue(KyrStream& stream, const KyrVector3f& v) { stream.WriteVector3(v); }
void WriteValue(KyrStream& stream, const KyrQuaternion& q) { stream.WriteQuaternion(q); }

template <class Value>
void ReadValues(KyrStream& stream, std::vector<Value>& values, int32_t count) {
    values.resize(size_t(count));
    for (Value& value : values) value = ReadValue(stream, static_cast<Value*>(nullptr));
}

// A channel with its own times: quantity, then times and keys.
template <class Value>
void ReadChannel(KyrStream& stream, KyrKeyframeController::Channel<Value>& channel, size_t key_bytes) {
    // All times come before all keys, not interleaved, and one count covers both arrays.
    // WriteChannel must keep this layout.
    const int32_t count = stream.ReadCount(key_bytes);
    ReadValues(stream, channel.times, count);
    ReadValues(stream, channel.keys, count);
    channel.last_index = 0;
}

template <class Value>
void WriteChannel(KyrStream& stream, const KyrKeyframeController::Channel<Value>& channel) {
    // The count is taken from the keys, so the times must have as many entries for ReadChannel to
    // find the end of the record.
    stream.WriteInt(channel.Quantity());
    for (float t : channel.times) stream.WriteFloat(t);
    for (const Value& key : channel.keys) WriteValue(stream, key);
}

std::string FormatTime(float t) {
    // The comparison is exact: just the two extreme float values print as words, and everything
    // else goes through %f.
    if (t == -FLT_MAX) return "-INFINITY";
    if (t == FLT_MAX) return "INFINITY";
    return string_printf("%f", double(t));
}

std::string FormatKey(float v) { return FormatFloat(v); }
std::string FormatKey(const KyrVector3f& v) { return FormatVector(v); }
std::string FormatKey(const KyrQuaternion& q) { return FormatQuaternion(q); }

std::unique_ptr<KyrStringTree> TimesTree(const char* title, const std::vector<float>& times) {
    auto tree = std::make_unique<KyrStringTree>(title);
    for (size_t i = 0; i < times.size(); ++i) tree->Append(string_printf("%d: ", int(i)) + FormatTime(times[i]));
    return tree;
}

template <class Value>
std::unique_ptr<KyrStringTree> KeysTree(const char* title, const std::vector<Value>& keys) {
    auto tree = std::make_unique<KyrStringTree>(title);
    for (size_t i = 0; i < keys.size(); ++i) tree->Append(string_printf("%d: ", int(i)) + FormatKey(keys[i]));
    return tree;
}

}  // namespace

// ---- Stream ----------------------------------------------------------------

void KyrKeyframeController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Load(stream, link);
    // Loading replaces earlier contents, so shared times left from before must go first; otherwise
    // a record with separate channels would still count as shared.
    shared_times_.clear();
    shared_last_index_ = 0;
    if (stream.ReadByte() != 0) {
        // A shared record with zero keys leaves shared_times_ empty, so the object then counts as
        // having separate channels. Saving it again writes flag 0 and three zero counts.
        const int32_t count = stream.ReadCount(kSharedKeyBytes);
        ReadValues(stream, shared_times_, count);
        ReadValues(stream, translate_.keys, count);
        ReadValues(stream, rotate_.keys, count);
        ReadValues(stream, scale_.keys, count);
        // With shared times the channels' own arrays stay empty; the search position in use is
        // shared_last_index_.
        translate_.times.clear();
        rotate_.times.clear();
        scale_.times.clear();
        translate_.last_index = rotate_.last_index = scale_.last_index = 0;
        return;
    }
    ReadChannel(stream, translate_, kTranslateKeyBytes);
    ReadChannel(stream, rotate_, kRotateKeyBytes);
    ReadChannel(stream, scale_, kScaleKeyBytes);
}

void KyrKeyframeController::Save(KyrStream& stream) {
    KyrController::Save(stream);
    stream.WriteByte(HasSharedTimes() ? 1 : 0);
    if (HasSharedTimes()) {
        // One count stands for four arrays here, so each channel must hold exactly as many keys as
        // there are shared times. Load and SetSharedKeys both ensure that.
        stream.WriteInt(GetSharedQuantity());
        for (float t : shared_times_) stream.WriteFloat(t);
        for (const KyrVector3f& key : translate_.keys) stream.WriteVector3(key);
        for (const KyrQuaternion& key : rotate_.keys) stream.WriteQuaternion(key);
        for (float key : scale_.keys) stream.WriteFloat(key);
        return;
    }
    WriteChannel(stream, translate_);
    WriteChannel(stream, rotate_);
    WriteChannel(stream, scale_);
}

int32_t KyrKeyframeController::DiskUsed() const {
    // The extra byte is the shared flag. With ten keys per channel, the shared form adds 4 + 10 *
    // 36 = 364 bytes and the separate form 12 + 10 * 44 = 452.
    int32_t size = KyrController::DiskUsed() + 1;
    if (HasSharedTimes()) return size + 4 + GetSharedQuantity() * int32_t(kSharedKeyBytes);
    size += 4 + translate_.Quantity() * int32_t(kTranslateKeyBytes);
    size += 4 + rotate_.Quantity() * int32_t(kRotateKeyBytes);
    size += 4 + scale_.Quantity() * int32_t(kScaleKeyBytes);
    return size;
}

int32_t KyrKeyframeController::MemoryUsed() const {
    // Counts elements in use, not vector capacity, so spare room in the arrays is left out.
    const size_t arrays = (shared_times_.size() + translate_.times.size() + rotate_.times.size() +
                           scale_.times.size() + scale_.keys.size()) * sizeof(float) +
                          translate_.keys.size() * sizeof(KyrVector3f) + rotate_.keys.size() * sizeof(KyrQuaternion);
    return KyrController::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrKeyframeController) - sizeof(KyrController) + arrays);
}

std::unique_ptr<KyrStringTree> KyrKeyframeController::BuildKeyframeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrKeyframeController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrKeyframeControllerType, object));
    // Shared times are printed once with a single quantity, while the key lists below are printed
    // in either state.
    if (self.HasSharedTimes()) {
        tree->Append(TreeLine("quantity =", self.GetSharedQuantity()));
        tree->AppendChild(TimesTree("times", self.shared_times_));
    } else {
        tree->Append(TreeLine("translate quantity =", self.translate_.Quantity()));
        tree->Append(TreeLine("rotate quantity =", self.rotate_.Quantity()));
        tree->Append(TreeLine("scale quantity =", self.scale_.Quantity()));
        tree->AppendChild(TimesTree("translate times", self.translate_.times));
        tree->AppendChild(TimesTree("rotate times", self.rotate_.times));
        tree->AppendChild(TimesTree("scale times", self.scale_.times));
    }
    tree->AppendChild(KeysTree("translate keys", self.translate_.keys));
    tree->AppendChild(KeysTree("rotate keys", self.rotate_.keys));
    tree->AppendChild(KeysTree("scale keys", self.scale_.keys));
    tree->AppendChild(BuildControllerTree(object));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrKeyframeController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildKeyframeTree, kKyrKeyframeControllerType);
}

// ---- Keys ------------------------------------------------------------------

void KyrKeyframeController::SetTranslateKeys(std::vector<float> times, std::vector<KyrVector3f> keys) {
    // Leaving the shared state: the other two channels still hold keys that belong to the shared
    // times, so each gets its own copy before the shared array is cleared. Without the copies
    // their counts would disagree and Update would skip them.
    if (HasSharedTimes()) {
        rotate_.times = scale_.times = shared_times_;
        shared_times_.clear();
    }
    // The search position restarts at 0 because the old one referred to the replaced array.
    translate_ = {std::move(times), std::move(keys), 0};
}

void KyrKeyframeController::SetRotateKeys(std::vector<float> times, std::vector<KyrQuaternion> keys) {
    if (HasSharedTimes()) {
        translate_.times = scale_.times = shared_times_;
        shared_times_.clear();
    }
    rotate_ = {std::move(times), std::move(keys), 0};
}

void KyrKeyframeController::SetScaleKeys(std::vector<float> times, std::vector<float> keys) {
    if (HasSharedTimes()) {
        translate_.times = rotate_.times = shared_times_;
        shared_times_.clear();
    }
    scale_ = {std::move(times), std::move(keys), 0};
}

void KyrKeyframeController::SetSharedKeys(std::vector<float> times, std::vector<KyrVector3f> translate,
                                          std::vector<KyrQuaternion> rotate, std::vector<float> scale) {
    const size_t n = times.size();
    // The times decide the length. With five times, three translations gain two default keys and
    // seven are cut to five, which keeps the rule of one key per shared time. Empty times empty
    // all three channels.
    translate.resize(n);
    rotate.resize(n);
    scale.resize(n);
    shared_times_ = std::move(times);
    shared_last_index_ = 0;
    translate_ = {{}, std::move(translate), 0};
    rotate_ = {{}, std::move(rotate), 0};
    scale_ = {{}, std::move(scale), 0};
}

// ---- Update ----------------------------------------------------------------

namespace {

// The keys of a channel at its bracket.
KyrVector3f Blend(const KyrKeyBracket& k, const std::vector<KyrVector3f>& keys) {
    // The indices are used unchecked; Update calls this only for a channel that has keys and whose
    // count matches its times.
    const KyrVector3f& a = keys[size_t(k.lower)];
    const KyrVector3f& b = keys[size_t(k.upper)];
    return {a.x + k.fraction * (b.x - a.x), a.y + k.fraction * (b.y - a.y), a.z + k.fraction * (b.z - a.z)};
}

float Blend(const KyrKeyBracket& k, const std::vector<float>& keys) {
    const float a = keys[size_t(k.lower)];
    // With keys 2 and 6 and fraction 0.25 this gives 2 + 0.25 * 4 = 3.
    return a + k.fraction * (keys[size_t(k.upper)] - a);
}

KyrQuaternion Blend(const KyrKeyBracket& k, const std::vector<KyrQuaternion>& keys) {
    const KyrQuaternion q = Slerp(k.fraction, keys[size_t(k.lower)], keys[size_t(k.upper)]);
    return QuaternionFromRotation(KyrMatrix3::Rotation(q));
}

// The bracket of a channel, searched in its own times or taken from the
// shared search.
template <class Value>
KyrKeyBracket ChannelBracket(float t, KyrKeyframeController::Channel<Value>& channel,
                             const KyrKeyBracket* shared) {
    // One search serves all three channels, and the channel's own last_index stays untouched.
    if (shared) return *shared;
    return LocateKey(t, channel.times.data(), channel.Quantity(), channel.last_index);
}

}  // namespace

bool KyrKeyframeController::Update(float time) {
    // An inactive controller, or one whose object is not a spatial, leaves everything as it was.
    if (!IsActive()) return false;
    auto* spatial = KyrCast<KyrSpatial>(GetObject());
    if (!spatial) return false;
    const float t = ControlTime(time);
    KyrKeyBracket shared;
    // The pointer doubles as the state flag: null means that each channel searches its own times.
    const KyrKeyBracket* shared_bracket = nullptr;
    if (HasSharedTimes()) {
        shared = LocateKey(t, shared_times_.data(), GetSharedQuantity(), shared_last_index_);
        shared_bracket = &shared;
    }
    KyrTransformLayer& local = spatial->Local();
    // A channel whose times and keys disagree in count is never read.
    auto usable = [&](auto& channel) {
        // The bracket's indices come from a time array and are then applied to the keys, so the
        // two lengths must agree: the shared times in one state, the channel's own in the other.
        // An unusable channel is skipped, and its part of the local transform keeps its present
        // value.
        return channel.Quantity() > 0 &&
               (shared_bracket ? channel.Quantity() == GetSharedQuantity()
                               : channel.times.size() == channel.keys.size());
    };
    if (usable(translate_)) local.translate = Blend(ChannelBracket(t, translate_, shared_bracket), translate_.keys);
    if (usable(rotate_)) local.rotate = Blend(ChannelBracket(t, rotate_, shared_bracket), rotate_.keys);
    if (usable(scale_)) {
        // The track holds one number per key, which is repeated on all three axes.
        const float s = Blend(ChannelBracket(t, scale_, shared_bracket), scale_.keys);
        local.scale = {s, s, s};
    }
    return false;
}

}  // namespace vistrada
