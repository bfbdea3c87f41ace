/*
 * Turns raw rotation keys in seconds into a quaternion key curve in framework ticks, then writes
 * the curve's value into a quaternion property at each update. Raw keys and curve are separate
 * optional parts, each stored behind a presence byte. Binding to the host builds the curve and
 * then drops the raw keys, and updates work from the curve alone. An update that has no usable
 * rotation leaves the property as it was.
 */
#include "scene/animation/kyr_quaternion_rada_controller.h"

#include <cmath>

#include "scene/animation/kyr_rada_raw_keys.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrQuaternionRadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrQuaternionRadaController);

namespace {

bool IsFinite(const KyrQuaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

}  // namespace

KyrQuaternionRadaController::~KyrQuaternionRadaController() = default;

// ---- Stream ----------------------------------------------------------------

void KyrQuaternionRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    // Both parts are cleared first, so an absent part in the stream does not leave an earlier one
    // behind.
    raw_keys_.reset();
    curve_.reset();
    if (stream.ReadByte() != 0) {
        const int32_t count = stream.ReadCount(kRawKeyBytes);
        std::vector<RawKey>& keys = raw_keys_.emplace(size_t(count));
        for (RawKey& key : keys) {
            key.time = stream.ReadFloat();
            key.value = stream.ReadQuaternion();
            key.spins = stream.ReadInt();
            key.ease_in = stream.ReadFloat();
            key.ease_out = stream.ReadFloat();
            key.tension = stream.ReadFloat();
            key.continuity = stream.ReadFloat();
            key.bias = stream.ReadFloat();
        }
    }
    if (stream.ReadByte() != 0) {
        curve_ = std::make_unique<KyrQuaternionKeyCurve>();
        curve_->Load(stream);
    }
}

void KyrQuaternionRadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    stream.WriteByte(raw_keys_ ? 1 : 0);
    if (raw_keys_) {
        stream.WriteInt(int32_t(raw_keys_->size()));
        for (const RawKey& key : *raw_keys_) {
            stream.WriteFloat(key.time);
            stream.WriteQuaternion(key.value);
            stream.WriteInt(key.spins);
            // The order of these five must match the reads in Load.
            for (float f : {key.ease_in, key.ease_out, key.tension, key.continuity, key.bias}) stream.WriteFloat(f);
        }
    }
    stream.WriteByte(curve_ ? 1 : 0);
    if (curve_) curve_->Save(stream);
}

int32_t KyrQuaternionRadaController::DiskUsed() const {
    // The two presence bytes are stored even when neither part exists.
    int32_t size = KyrRadaController::DiskUsed() + 2;
    if (raw_keys_) size += 4 + int32_t(raw_keys_->size()) * kRawKeyBytes;
    if (curve_) size += curve_->DiskSize();
    return size;
}

int32_t KyrQuaternionRadaController::MemoryUsed() const {
    int32_t size = KyrRadaController::MemoryUsed() + int32_t(sizeof(*this) - sizeof(KyrRadaController));
    if (raw_keys_) size += int32_t(raw_keys_->size() * sizeof(RawKey));
    if (curve_) size += int32_t(sizeof(KyrQuaternionKeyCurve)) + curve_->GetKeyCount() * int32_t(sizeof(KyrQuaternionKeyCurve::Key));
    return size;
}

std::unique_ptr<KyrStringTree> KyrQuaternionRadaController::BuildQuaternionTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrQuaternionRadaController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrQuaternionRadaControllerType, object));
    // Absent raw keys and an empty list both show as 0 here, although the stream tells them apart.
    tree->Append(TreeLine("raw key count =", self.raw_keys_ ? int32_t(self.raw_keys_->size()) : 0));
    tree->Append(TreeLine("rada key count =", self.curve_ ? self.curve_->GetKeyCount() : 0));
    tree->AppendChild(BuildRadaTree(object));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrQuaternionRadaController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildQuaternionTree, kKyrQuaternionRadaControllerType);
}

// ---- The spline --------------------------------------------------------------

std::vector<float> KyrQuaternionRadaController::RawTimes() const {
    std::vector<float> times;
    if (raw_keys_)
        for (const RawKey& key : *raw_keys_) times.push_back(key.time);
    return times;
}

void KyrQuaternionRadaController::ComputeTimeRange() { SetTimeRangeOfKeys(RawTimes()); }

bool KyrQuaternionRadaController::BuildCurve() {
    // The old curve goes before any check, so a false result leaves the controller without a
    // curve.
    curve_.reset();
    if (!raw_keys_ || raw_keys_->empty()) return true;
    if (!CurrentHostContext()) return false;
    // A kind outside 0 to 3 becomes 1, which the curve does not repeat: it holds its end keys
    // instead.
    auto ort = [&](int32_t index) { return uint8_t(GetORT(index) >= 0 && GetORT(index) <= 3 ? GetORT(index) : 1); };
    auto curve = std::make_unique<KyrQuaternionKeyCurve>(uint8_t(KeyFlag()), ort(0), ort(1));
    // Keys that fail the timing check still yield a curve with its flag and out-of-range kinds but
    // no keys. Evaluate returns false for it, so updates write nothing.
    if (CheckTiming(RawTimes())) {
        for (const RawKey& raw : *raw_keys_) {
            KyrQuaternionKeyCurve::Key key;
            key.value = raw.value;
            key.ticks = RadaKeyTicks(raw.time);
            key.spins = raw.spins;
            // For other key kinds these fields stay 0, and EaseSegment returns its input unchanged
            // when both lengths are 0.
            if (GetKeyKind() == kSmoothKeys) {
                key.ease_in = raw.ease_in;
                key.ease_out = raw.ease_out;
                key.tension = raw.tension;
                key.continuity = raw.continuity;
                key.bias = raw.bias;
            }
            curve->AddKey(key);
        }
        // Inner points depend on the neighbouring keys, so they are prepared once, after the last
        // key is added.
        curve->SortAndPrepare();
    }
    curve_ = std::move(curve);
    return true;
}

Parameter* KyrQuaternionRadaController::BuildParameter() {
    // The raw keys stay in place here, unlike in BindHost, so the curve can be built again.
    BuildCurve();
    return nullptr;
}

int32_t KyrQuaternionRadaController::BindHost(HostContext* context) {
    if (!BindsCurve(context, raw_keys_.has_value())) return 0;
    if (!BuildCurve()) return 1;
    // The raw keys go only after a successful build; on failure they remain for another attempt. A
    // later save then stores the curve without them.
    raw_keys_.reset();
    return 0;
}

bool KyrQuaternionRadaController::Update(float time) {
    if (!IsHostLinked() || !curve_) return false;
    KyrQuaternion rotation;
    // A NaN or infinite component would spoil the target, so such a result is discarded and the
    // last good rotation stays.
    if (!curve_->Evaluate(ToFrameworkTime(time), rotation) || !IsFinite(rotation)) return false;
    // The property is looked up by the size of a quaternion, and nothing is written when the
    // lookup gives null.
    if (auto* field = static_cast<KyrQuaternion*>(PropertyOfSize(sizeof(KyrQuaternion)))) *field = rotation;
    return false;
}

}  // namespace vistrada
