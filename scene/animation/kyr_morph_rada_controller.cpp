/*
 * Deforms a geometry by overwriting its vertices with a weighted sum of target vertex arrays. Raw
 * keys are the source form; BuildCurve, reached through BindHost or BuildParameter, converts them
 * into a curve in ticks, though a curve can also come straight from the stream. Update maps the
 * time to ticks, and Blend asks the curve for its terms and picks BlendTargets or BlendWeights by
 * curve type. Keys refer to targets by position, so the order of targets_ must survive loading,
 * linking and saving.
 */
#include "scene/animation/kyr_morph_rada_controller.h"

#include <cmath>

#include "scene/animation/kyr_rada_raw_keys.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/geometry/kyr_smart_data_container.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrMorphRadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrMorphRadaController);

namespace {

// A raw key without weights: seven parameters, the time, the weight count.
constexpr size_t kRawKeyMinimumBytes = 7 * 4 + 4 + 4;

// The target index a raw key's first weight names (-1: none).
int32_t TargetIndexOf(const std::vector<float>& weights) {
    // A key without weights names target 0. Otherwise the fraction is dropped, so 1.9 names target
    // 1. Values of -1 or less, NaN and anything too large for the conversion to int32_t give -1,
    // which TargetOfKey turns into no target.
    if (weights.empty()) return 0;
    const float index = std::trunc(weights[0]);
    return index >= 0.0f && index < 2147483520.0f ? int32_t(index) : -1;
}

}  // namespace

KyrMorphRadaController::~KyrMorphRadaController() = default;

void KyrMorphRadaController::AddTarget(KyrSmartVector3fDataContainer* target) { targets_.emplace_back(target); }

// ---- Stream ----------------------------------------------------------------

void KyrMorphRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    // Both parts are optional in the record, so earlier contents are dropped before the flags are
    // read.
    raw_keys_.reset();
    curve_.reset();
    if (stream.ReadByte() != 0) {
        const int32_t count = stream.ReadCount(kRawKeyMinimumBytes);
        std::vector<RawKey>& keys = raw_keys_.emplace();
        keys.reserve(size_t(count));
        // The loop also ends when the stream runs out, so fewer keys than the count may be stored.
        for (int32_t i = 0; i < count && stream.GetRemaining() > 0; ++i) {
            RawKey& key = keys.emplace_back();
            for (float& p : key.parameters) p = stream.ReadFloat();
            key.time = stream.ReadFloat();
            // Each raw key carries its own weight count, which need not equal the number of
            // targets.
            key.weights.resize(size_t(stream.ReadCount(4)));
            for (float& w : key.weights) w = stream.ReadFloat();
        }
    }
    const int32_t targets = stream.ReadCount(4);
    // The slots stay empty for now. Their ids are queued in slot order, and Link resolves them in
    // that same order.
    targets_.assign(size_t(targets), {});
    for (int32_t i = 0; i < targets; ++i) stream.QueueLinkId(link, stream.ReadUInt());
    if (stream.ReadByte() != 0) {
        curve_ = std::make_unique<KyrMorphKeyCurve>();
        // The curve needs the target count to know how many weights each weight key holds, so the
        // targets must be read before it.
        curve_->Load(stream, targets);
    }
}

void KyrMorphRadaController::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Link(stream, link);
    for (KyrRef<KyrSmartVector3fDataContainer>& target : targets_) stream.LinkReference(link, target);
}

bool KyrMorphRadaController::Register(KyrStream& stream) {
    // When the base returns false, the targets are not visited either.
    if (!KyrRadaController::Register(stream)) return false;
    for (const auto& target : targets_)
        if (target) target->Register(stream);
    return true;
}

void KyrMorphRadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    // The flag tells absent keys from an empty list, which is written as 1 followed by a zero
    // count.
    stream.WriteByte(raw_keys_ ? 1 : 0);
    if (raw_keys_) {
        stream.WriteInt(int32_t(raw_keys_->size()));
        for (const RawKey& key : *raw_keys_) {
            for (float p : key.parameters) stream.WriteFloat(p);
            stream.WriteFloat(key.time);
            stream.WriteInt(int32_t(key.weights.size()));
            for (float w : key.weights) stream.WriteFloat(w);
        }
    }
    stream.WriteInt(GetTargetCount());
    // Empty slots are written too, because dropping one would shift the indices the keys use.
    for (const auto& target : targets_) stream.WriteLink(target.Get());
    stream.WriteByte(curve_ ? 1 : 0);
    if (curve_) curve_->Save(stream, GetTargetCount());
}

int32_t KyrMorphRadaController::DiskUsed() const {
    // Two flag bytes, the target count and one link id per target: three targets make 18 bytes. A
    // raw key with two weights adds 36 + 8 = 44.
    int32_t size = KyrRadaController::DiskUsed() + 1 + 4 + 4 * GetTargetCount() + 1;
    if (raw_keys_) {
        size += 4;
        for (const RawKey& key : *raw_keys_) size += int32_t(kRawKeyMinimumBytes) + 4 * int32_t(key.weights.size());
    }
    if (curve_) size += curve_->DiskSize(GetTargetCount());
    return size;
}

int32_t KyrMorphRadaController::MemoryUsed() const {
    // sizeof does not evaluate its operand, so an empty targets_ is fine here.
    size_t size = sizeof(*this) - sizeof(KyrRadaController) + targets_.size() * sizeof(targets_[0]);
    if (raw_keys_)
        for (const RawKey& key : *raw_keys_) size += sizeof(RawKey) + key.weights.size() * sizeof(float);
    if (curve_)
        for (int32_t i = 0; i < curve_->GetKeyCount(); ++i)
            size += sizeof(KyrMorphKeyCurve::Key) + curve_->GetKey(i).weights.size() * sizeof(float);
    return KyrRadaController::MemoryUsed() + int32_t(size);
}

std::unique_ptr<KyrStringTree> KyrMorphRadaController::BuildMorphTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrMorphRadaController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrMorphRadaControllerType, object));
    tree->Append(TreeLine("raw key count =", self.raw_keys_ ? int32_t(self.raw_keys_->size()) : 0));
    tree->Append(TreeLine("rada key count =", self.curve_ ? self.curve_->GetKeyCount() : 0));
    tree->AppendChild(BuildRadaTree(object));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrMorphRadaController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildMorphTree, kKyrMorphRadaControllerType);
}

// ---- The curve -------------------------------------------------------------

std::vector<float> KyrMorphRadaController::RawTimes() const {
    std::vector<float> times;
    if (raw_keys_)
        for (const RawKey& key : *raw_keys_) times.push_back(key.time);
    return times;
}

void KyrMorphRadaController::ComputeTimeRange() { SetTimeRangeOfKeys(RawTimes()); }

bool KyrMorphRadaController::BuildCurve() {
    // The old curve goes first, including one that was loaded, so a false return leaves the
    // controller without a curve. Having no raw keys counts as success, also without a curve.
    curve_.reset();
    if (!raw_keys_ || raw_keys_->empty()) return true;
    if (!CurrentHostContext()) return false;
    // Out-of-range types outside 0 to 3 fall back to 0 before they are narrowed to a byte.
    auto ort = [&](int32_t index) { return uint8_t(GetORT(index) >= 0 && GetORT(index) <= 3 ? GetORT(index) : 0); };
    auto curve = std::make_unique<KyrMorphKeyCurve>(uint8_t(KeyFlag()), ort(0), ort(1));
    const bool has_layout = curve->GetType() == KyrMorphKeyCurve::kTargetKeys ||
                            curve->GetType() == KyrMorphKeyCurve::kWeightKeys;
    // An unsupported key type or times that fail CheckTiming still install a curve, but without
    // keys. Blend then leaves the geometry alone, except that a weight curve shows the first
    // target.
    if (has_layout && CheckTiming(RawTimes())) {
        for (const RawKey& raw : *raw_keys_) {
            KyrMorphKeyCurve::Key key;
            key.ticks = RadaKeyTicks(raw.time);
            // The seven raw parameters go over in the same order in which the curve streams its
            // own fields.
            key.tension = raw.parameters[0];
            key.spare[0] = raw.parameters[1];
            key.spare[1] = raw.parameters[2];
            key.in_previous = raw.parameters[3];
            key.in_next = raw.parameters[4];
            key.out_previous = raw.parameters[5];
            key.out_next = raw.parameters[6];
            if (curve->GetType() == KyrMorphKeyCurve::kTargetKeys) key.target = TargetIndexOf(raw.weights);
            if (curve->GetType() == KyrMorphKeyCurve::kWeightKeys) {
                key.weights = raw.weights;
                // Missing weights become 0 and surplus ones are cut, so the key has one weight per
                // target.
                key.weights.resize(targets_.size(), 0.0f);
            }
            curve->AddKey(std::move(key));
        }
        // TermsAt searches in ascending order, and raw keys may come in any order.
        curve->SortKeys();
    }
    curve_ = std::move(curve);
    return true;
}

Parameter* KyrMorphRadaController::BuildParameter() {
    // The result is kept in curve_, so there is no Parameter to hand back, and a failed build is
    // not reported here.
    BuildCurve();
    return nullptr;
}

int32_t KyrMorphRadaController::BindHost(HostContext* context) {
    if (!BindsCurve(context, raw_keys_ && !raw_keys_->empty())) return 0;
    // Returns 1 only when a build was attempted and failed.
    return BuildCurve() ? 0 : 1;
}

// ---- Blending --------------------------------------------------------------

const KyrSmartVector3fDataContainer* KyrMorphRadaController::TargetOfKey(int32_t key, bool first_target) const {
    // Before the first key, or with a single key, slot 0 is used whatever the key names. An index
    // outside targets_ yields null.
    const int32_t index = first_target ? 0 : curve_->GetKey(key).target;
    return index >= 0 && index < GetTargetCount() ? targets_[size_t(index)].Get() : nullptr;
}

bool KyrMorphRadaController::BlendTargets(const KyrMorphKeyCurve::Terms& terms, bool first_target,
                                          KyrGeometry& geometry) {
    std::vector<KyrVector3f>& out = geometry.GetVertices()->Elements();
    const KyrVector3f* sources[4] = {};
    for (int32_t i = 0; i < terms.count; ++i) {
        const KyrSmartVector3fDataContainer* target = TargetOfKey(terms.terms[size_t(i)].key, first_target);
        // All sources are checked before the first vertex is written, so a missing target or a
        // differing vertex count leaves the geometry unchanged.
        if (!target || target->Elements().size() != out.size()) return false;
        sources[i] = target->Elements().data();
    }
    // Vertex by vertex, so that a target that is the geometry's own
    // container still blends right.
    for (size_t v = 0; v < out.size(); ++v) {
        KyrVector3f sum{0.0f, 0.0f, 0.0f};
        // With weights 0.25 and 0.75, x values 0 and 4 blend to 3.
        for (int32_t i = 0; i < terms.count; ++i) sum = sum + sources[i][v] * terms.terms[size_t(i)].weight;
        out[v] = sum;
    }
    return true;
}

bool KyrMorphRadaController::BlendWeights(const KyrMorphKeyCurve::Terms& terms, KyrGeometry& geometry) {
    std::vector<KyrVector3f>& out = geometry.GetVertices()->Elements();
    const size_t m = targets_.size();
    // Every target has to be present and match in size, even one whose weight turns out to be 0.
    for (const auto& target : targets_)
        if (!target || target->Elements().size() != out.size()) return false;
    target_weights_.assign(m, 0.0f);
    // A curve without keys yields no terms, so the first target is shown in full.
    if (terms.count == 0 && m > 0) target_weights_[0] = 1.0f;
    for (int32_t i = 0; i < terms.count; ++i) {
        const std::vector<float>& weights = curve_->GetKey(terms.terms[size_t(i)].key).weights;
        // Merges the key blend into one weight per target: two terms of 0.5 on keys weighing {1,
        // 0} and {0, 1} give {0.5, 0.5}. The sums are not normalised.
        for (size_t j = 0; j < m && j < weights.size(); ++j) target_weights_[j] += terms.terms[size_t(i)].weight * weights[j];
    }
    for (size_t v = 0; v < out.size(); ++v) {
        KyrVector3f sum{0.0f, 0.0f, 0.0f};
        for (size_t j = 0; j < m; ++j) sum = sum + targets_[j]->Elements()[v] * target_weights_[j];
        out[v] = sum;
    }
    return true;
}

bool KyrMorphRadaController::Blend(int32_t ticks, KyrGeometry& geometry) {
    if (!curve_ || !geometry.GetVertices()) return false;
    const KyrMorphKeyCurve::Terms terms = curve_->TermsAt(ticks);
    // Without terms there is nothing to show, and false tells Update that the vertices did not
    // change.
    if (curve_->GetType() == KyrMorphKeyCurve::kTargetKeys)
        return terms.count > 0 && BlendTargets(terms, terms.first_target, geometry);
    if (curve_->GetType() == KyrMorphKeyCurve::kWeightKeys) return BlendWeights(terms, geometry);
    return false;
}

bool KyrMorphRadaController::Update(float time) {
    auto* geometry = KyrCast<KyrGeometry>(GetObject());
    if (!IsHostLinked() || !curve_ || !geometry) return false;
    // The out-of-range mapping works on framework ticks, so the conversion comes first. Normals
    // depend on the vertices and are recomputed only after a blend that wrote them.
    if (Blend(ApplyOutOfRange(ToFrameworkTime(time)), *geometry)) geometry->UpdateModelNormals();
    return false;
}

}  // namespace vistrada
