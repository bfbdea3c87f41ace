/*
 * Carries out what key-driven tracks share: storing their settings and sub-tracks, turning raw
 * keys into a framework parameter, publishing it and reading it back. BuildValueParameter runs the
 * timing check on the raw keys and describes them to the framework; PublishParameter files what
 * BuildParameter returns under the track ID and param ID. PublishedValues looks it up by the same
 * pair, so both IDs must stay as they were at publishing. Key times and frame times pass from
 * seconds to ticks on the way, which needs a current host context.
 */
#include "scene/animation/kyr_rada_controller.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/string_format.h"
#include "scene/animation/kyr_rada_raw_keys.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrRadaController, KyrController);
KYR_ABSTRACT_CLASS(KyrRadaController);

namespace {

// Tracks controlling tracks: a chain longer than this is a loop.
constexpr int kMaxTrackChain = 64;

// A repeated key range: `from` plus the time's distance past `start` wrapped
// into the range (the remainder keeps the sign of the distance).
int32_t WrapIntoRange(int64_t from, int64_t t, int64_t start, int64_t range) {
    // With a range of 100 to 300, time 50 gives 300 + (-50 % 200) = 250, and time 450 gives 100 +
    // (350 % 200) = 250. The 64-bit operands keep the distance from overflowing; the range must be
    // above zero.
    return int32_t(std::clamp<int64_t>(from + (t - start) % range, INT32_MIN, INT32_MAX));
}

// Both repeating kinds are treated alike here; any other value, known or not, counts as holding.
bool Repeats(int32_t ort) { return ort == 2 || ort == 3; }

}  // namespace

// ---- Stream ----------------------------------------------------------------

void KyrRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Load(stream, link);
    key_kind_ = stream.ReadInt();
    ort_before_ = stream.ReadInt();
    ort_after_ = stream.ReadInt();
    exposed_ = stream.ReadBool();
    param_id_ = stream.ReadInt();
    const int32_t count = stream.ReadCount(4);
    sub_tracks_.clear();
    // The slots start out null. Link fills them from the IDs queued below, so slots and IDs must
    // keep the same order.
    sub_tracks_.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrRadaController::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Link(stream, link);
    for (KyrRef<KyrObject>& track : sub_tracks_) stream.LinkReference(link, track);
}

bool KyrRadaController::Register(KyrStream& stream) {
    if (!KyrController::Register(stream)) return false;
    // Empty slots are skipped, and a sub-track's own result does not change the one returned here.
    for (const KyrRef<KyrObject>& track : sub_tracks_)
        if (track) track->Register(stream);
    return true;
}

// The fields must go out in the order Load reads them. An empty sub-track slot still writes its
// link, so that the number of links matches the count before them.
void KyrRadaController::Save(KyrStream& stream) {
    KyrController::Save(stream);
    stream.WriteInt(key_kind_);
    stream.WriteInt(ort_before_);
    stream.WriteInt(ort_after_);
    stream.WriteBool(exposed_);
    stream.WriteInt(param_id_);
    stream.WriteInt(GetSubTrackCount());
    for (const KyrRef<KyrObject>& track : sub_tracks_) stream.WriteLink(track.Get());
}

// The 21 bytes are five 4-byte integers (key kind, both ORTs, param ID, sub-track count) and the
// one-byte exposed flag; three sub-tracks add 12 more. A field added to Save has to be added here
// too.
int32_t KyrRadaController::DiskUsed() const { return KyrController::DiskUsed() + 21 + 4 * GetSubTrackCount(); }

int32_t KyrRadaController::MemoryUsed() const {
    // Only the difference in size is added, since the base has already counted its own part of the
    // object. Sub-tracks count as references, not with the memory of the objects themselves.
    return KyrController::MemoryUsed() + int32_t(sizeof(KyrRadaController) - sizeof(KyrController)) +
           int32_t(sub_tracks_.size() * sizeof(KyrRef<KyrObject>));
}

std::unique_ptr<KyrStringTree> KyrRadaController::BuildRadaTree(const KyrObject& object) {
    // The cast is unchecked: the object passed in must be a KyrRadaController or derive from it.
    const auto& self = static_cast<const KyrRadaController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrRadaControllerType, object));
    tree->Append(TreeLine("type =", self.key_kind_));
    tree->Append(TreeLine("ORT before =", self.ort_before_));
    tree->Append(TreeLine("ORT after =", self.ort_after_));
    tree->Append(TreeLine("exposed =", self.exposed_));
    tree->Append(TreeLine("param ID =", self.param_id_));
    tree->AppendChild(BuildControllerTree(object));
    for (const KyrRef<KyrObject>& track : self.sub_tracks_)
        if (track) tree->AppendChild(track->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrRadaController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildRadaTree, kKyrRadaControllerType);
}

// ---- Fields ----------------------------------------------------------------

void KyrRadaController::SetORT(int32_t index, int32_t ort) {
    if (index == 0) ort_before_ = ort;
    if (index == 1) ort_after_ = ort;
}

int32_t KyrRadaController::GetORT(int32_t index) const {
    return index == 0 ? ort_before_ : index == 1 ? ort_after_ : 0;
}

KyrObject* KyrRadaController::GetSubTrack(int32_t index) const {
    return index >= 0 && index < GetSubTrackCount() ? sub_tracks_[size_t(index)].Get() : nullptr;
}

uint32_t KyrRadaController::KeyFlag() const {
    if (key_kind_ == kHoldKeys) return 8;
    if (key_kind_ == kSmoothKeys) return 4;
    // Linear and Bezier keys share this flag, as do unknown kinds. The Bezier shape comes from the
    // raw records in PublishedValues, not from the framework keys.
    return 2;
}

const char* KyrRadaController::TrackName() const {
    KyrObject* object = GetObject();
    // Each pass moves from a track to the object it controls, so a track on a track on a node
    // yields the node's name. The limit ends the walk when tracks control each other in a circle;
    // the result is then null.
    for (int i = 0; i < kMaxTrackChain && object; ++i) {
        auto* track = KyrCast<KyrRadaController>(object);
        if (!track) return object->GetName();
        object = track->GetObject();
    }
    return nullptr;
}

// ---- Time ------------------------------------------------------------------

int32_t KyrRadaController::ToFrameworkTime(float seconds) const { return HostFrameOf(seconds); }

int32_t KyrRadaController::ApplyOutOfRange(int32_t t) const {
    // When neither side repeats, the time passes through unchanged, and holding the end keys is
    // left to whoever evaluates it.
    if (!Repeats(ort_before_) && !Repeats(ort_after_)) return t;
    if (!CurrentHostContext()) return 0;
    const int64_t s = ToFrameworkTime(GetMinTime());
    const int64_t e = ToFrameworkTime(GetMaxTime());
    // A single key, or keys that share one tick, leave no range to wrap into; going on would
    // divide by zero.
    if (e <= s) return t;
    if (t < s) return Repeats(ort_before_) ? WrapIntoRange(e, t, s, e - s) : t;
    // The range excludes its end: with keys from 100 to 300, time 300 already wraps to 100 when
    // the later side repeats.
    if (t >= e) return Repeats(ort_after_) ? WrapIntoRange(s, t, s, e - s) : t;
    return t;
}

void KyrRadaController::ComputeTimeRange() { SetTimeRange(0.0f, 0.0f); }

void KyrRadaController::SetTimeRangeOfKeys(std::span<const float> key_times) {
    // Without this exit, the iterators returned for an empty span would be dereferenced below.
    if (key_times.empty()) {
        SetTimeRange(0.0f, 0.0f);
        return;
    }
    // The keys need not be sorted by time, so the whole span is searched instead of taking its
    // first and last entries.
    const auto [low, high] = std::minmax_element(key_times.begin(), key_times.end());
    SetTimeRange(*low, *high);
}

// ---- Timing ----------------------------------------------------------------

bool KyrRadaController::CheckTiming(std::span<const float> key_times) const {
    const HostContext* context = CurrentHostContext();
    HostServices* services = InstalledHostServices();
    if (!context || !services) return false;
    const int32_t step = services->grid_step(context->time_context);
    std::unordered_set<int32_t> slots;
    for (float time : key_times) {
        // With a step of 160, keys at ticks 0, 160 and 320 pass; a key at 170 fails, and so does a
        // second key at 160. The first bad key settles the result, and an empty span passes.
        const int32_t t = ToFrameworkTime(time);
        // On the grid a key's slot is its own time: one key per slot.
        if (t % step != 0 || !slots.insert(t).second) {
            WarnTiming();
            return false;
        }
    }
    return true;
}

void KyrRadaController::WarnTiming() const {
    if (!TakeTimingWarning()) return;
    HostServices* services = InstalledHostServices();
    if (!services) return;
    const char* owner = TrackName();
    const char* name = GetName();
    // Both names must be present, because a null pointer must not reach the %s conversions.
    const std::string who = owner && name ? string_printf("Animation track: %s: %s", owner, name)
                                          : std::string("Unknown animation track");
    services->warn("Error", (who + " has invalid vistrada timing synchronization.\nYou must export the scene from "
                                   "MAX with the same settings as you have in demo properties in vistrada.")
                                .c_str());
}

void KyrRadaController::ConfigureController(HostTrackParameter& parameter) const {
    // The host leaves its own default for values outside 0 to 3.
    parameter.before_mode = ort_before_;
    parameter.after_mode = ort_after_;
}

// ---- Publishing ------------------------------------------------------------

int32_t KyrRadaController::PublishParameter(HostContext* context) {
    // From here on this method owns the parameter until the gizmo container takes it.
    Parameter* parameter = BuildParameter();
    if (!parameter) return 1;
    HostParameterContainer* gizmos = context ? context->gizmos : nullptr;
    const char* name = TrackName();
    bool taken = false;
    if (gizmos && name) {
        const int32_t key = gizmos->lookup_gizmo(name);
        // A negative result means the container refused the entry, so ownership stays here and the
        // parameter is released below. The same happens without gizmos or a track name. The status
        // is still 0, because only a parameter that could not be built counts as a failure.
        taken = gizmos->add_entry(GetID(), param_id_, key, parameter, exposed_) >= 0;
    }
    if (!taken)
        if (HostServices* services = InstalledHostServices()) services->release_parameter(parameter);
    return 0;
}

bool KyrRadaController::HasTimeBase(const HostContext& context) { return context.time_context != nullptr; }

Parameter* KyrRadaController::PublishedParameter() const {
    const HostContext* context = CurrentHostContext();
    return context && context->gizmos ? context->gizmos->find_entry(GetID(), param_id_) : nullptr;
}

Parameter* KyrRadaController::BuildValueParameter(const KyrRadaRawKeys& keys, HostTrackParameter& description,
                                                  float value_scale) const {
    HostServices* services = InstalledHostServices();
    if (!keys.IsPresent() || !CurrentHostContext() || !services) return nullptr;
    ConfigureController(description);
    std::vector<HostTrackKey> host_keys;
    // Keys off the grid give a parameter without keys: the property keeps
    // its loaded value.
    if (CheckTiming(keys.Times())) host_keys = keys.HostKeys(key_kind_, KeyFlag(), value_scale);
    // The description points into the local vector, so its keys are valid only until this method
    // returns; callers must not read them from the description afterwards.
    description.keys = host_keys.data();
    description.key_count = int32_t(host_keys.size());
    description.name = GetName() ? GetName() : "?";
    return services->make_track_parameter(description);
}

bool KyrRadaController::PublishedValues(const KyrRadaRawKeys& keys, float time, float tangent_scale,
                                        float* values) const {
    HostServices* services = InstalledHostServices();
    Parameter* parameter = IsHostLinked() && services ? PublishedParameter() : nullptr;
    if (!parameter) return false;
    const int32_t ticks = ToFrameworkTime(time);
    // Only the Bezier path maps the time into the key range first, since it interpolates by
    // itself. It declines when the parameter's key count differs from the records, as with a
    // parameter left without keys by the timing check; the framework's own value is then used.
    if (key_kind_ == kBezierKeys && keys.EvaluateBezier(parameter, ApplyOutOfRange(ticks), tangent_scale, values))
        return true;
    // The unwrapped ticks go in here, because the parameter was given its out-of-range modes by
    // ConfigureController.
    return services->values_at(parameter, ticks, values);
}

void* KyrRadaController::PropertyOfSize(int32_t size) const {
    KyrObject* object = GetObject();
    if (!object) return nullptr;
    // A size of 0 means the object does not know the field's size, and the field is then handed
    // out on the caller's word. A known size must match exactly: asking for 12 bytes of a 4-byte
    // field gives null.
    const int32_t known = object->GetPropertySize(uint32_t(param_id_));
    if (known != 0 && known != size) return nullptr;
    return object->GetProperty(uint32_t(param_id_));
}

}  // namespace vistrada
