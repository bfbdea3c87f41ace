/*
 * Drives one integer, enumeration or boolean property from a track, and describes that property to
 * the host. The unit decides the width of the field, so reads and writes both go through Field,
 * which asks for one byte for a boolean and four otherwise. Update takes its value from the raw
 * Bezier keys if it can and from the host's own track if not; both ways end in Write.
 */
#include "scene/animation/kyr_int_rada_controller.h"

#include <algorithm>
#include <cmath>

#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrIntRadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrIntRadaController);

namespace {

const HostTrackLabel kBooleanLabels[] = {{0, "False"}, {1, "True"}};

// A label needs at least its value and its text length.
constexpr size_t kLabelMinimumBytes = 8;

}  // namespace

// Raw keys: time; value as a signed integer (then the smooth or Bezier parts).
KyrIntRadaController::KyrIntRadaController() : KyrValueRadaController({1, 4, true}) {}

// ---- Stream ----------------------------------------------------------------

void KyrIntRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    raw_keys_.Load(stream, GetKeyKind());
    unit_ = stream.ReadInt();
    // Loading replaces the labels instead of adding to those already there.
    labels_.clear();
    const int32_t count = stream.ReadCount(kLabelMinimumBytes);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t value = stream.ReadInt();
        // A string that is absent becomes an empty text, so the label and its value are kept.
        labels_.emplace_back(value, stream.ReadString().value_or(""));
    }
}

void KyrIntRadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    raw_keys_.Save(stream);
    stream.WriteInt(unit_);
    stream.WriteInt(GetLabelCount());
    for (const auto& [value, text] : labels_) {
        stream.WriteInt(value);
        stream.WriteString(text.c_str());
    }
}

int32_t KyrIntRadaController::DiskUsed() const {
    int32_t size = KyrValueRadaController::DiskUsed() + 4 + 4;
    // Each label takes its value, its text length and the text itself: "Low" needs 4 + 4 + 3 = 11
    // bytes.
    for (const auto& label : labels_) size += 8 + int32_t(label.second.size());
    return size;
}

int32_t KyrIntRadaController::MemoryUsed() const {
    int32_t size = KyrValueRadaController::MemoryUsed();
    for (const auto& label : labels_) size += int32_t(sizeof(label) + label.second.size());
    return size;
}

// ---- Labels ----------------------------------------------------------------

void KyrIntRadaController::RemoveLabel(int32_t index) {
    // An index out of range is ignored. Labels after the removed one move down by one index.
    if (IsLabel(index)) labels_.erase(labels_.begin() + index);
}

const char* KyrIntRadaController::GetLabelText(int32_t index) const {
    // The pointer belongs to the stored string and may dangle once labels are added, removed or
    // loaded.
    return IsLabel(index) ? labels_[size_t(index)].second.c_str() : nullptr;
}

int32_t KyrIntRadaController::GetLabelValue(int32_t index) const {
    // A label may itself have the value 0, so the result alone does not tell whether the index
    // exists.
    return IsLabel(index) ? labels_[size_t(index)].first : 0;
}

// ---- The parameter ---------------------------------------------------------

void KyrIntRadaController::Describe(HostTrackParameter& description) const {
    description.kind = HostTrackParameter::kInt;
    description.style_code = 1;
    description.increment = 1.0f;
    description.editor_style = unit_ == kPlainUnit ? 1 : 2;
    if (unit_ == kBooleanUnit) {
        description.labels = kBooleanLabels;
        description.label_count = 2;
    } else if (unit_ == kEnumerationUnit) {
        // The description holds bare pointers, so the list lives in a member that outlasts this
        // call. It and the texts it points to hold until the next Describe for an enumeration or
        // the next change of the labels.
        described_labels_.clear();
        for (const auto& [value, text] : labels_) described_labels_.push_back({value, text.c_str()});
        description.labels = described_labels_.data();
        description.label_count = int32_t(described_labels_.size());
    }
}

void* KyrIntRadaController::Field() const {
    return PropertyOfSize(unit_ == kBooleanUnit ? int32_t(sizeof(uint8_t)) : int32_t(sizeof(int32_t)));
}

bool KyrIntRadaController::ReadProperty(float* values) const {
    const void* field = Field();
    if (!field) return false;
    // Any byte but 0 reads as 1. Other integers pass through a float, which is exact only up to
    // 2^24 in magnitude: 16777217 reads as 16777216.
    values[0] = unit_ == kBooleanUnit ? (*static_cast<const uint8_t*>(field) != 0 ? 1.0f : 0.0f)
                                      : float(*static_cast<const int32_t*>(field));
    return true;
}

void KyrIntRadaController::Write(int32_t value) {
    void* field = Field();
    if (!field) return;
    if (unit_ == kBooleanUnit)
        *static_cast<uint8_t*>(field) = value != 0 ? 1 : 0;
    else
        *static_cast<int32_t*>(field) = value;
}

void KyrIntRadaController::WriteProperty(const float* values) {
    // Towards zero, inside the integers; what is not a number writes 0.
    const double value = std::isnan(values[0]) ? 0.0 : std::trunc(double(values[0]));
    // The clamp works in double because float cannot hold INT32_MAX and would round it up to 2^31,
    // which overflows the cast. So 3e9 writes 2147483647, and -2.9 writes -2.
    Write(int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX))));
}

bool KyrIntRadaController::Update(float time) {
    HostServices* services = InstalledHostServices();
    Parameter* parameter = IsHostLinked() && services ? PublishedParameter() : nullptr;
    // Without a host link, host services, a published parameter or a field there is nothing to
    // drive.
    if (!parameter || !Field()) return false;
    const int32_t ticks = ToFrameworkTime(time);
    float values[4] = {};
    // The out-of-range rule is applied here for the raw keys only; the host call below gets the
    // plain ticks.
    if (GetKeyKind() == kBezierKeys && raw_keys_.EvaluateBezier(parameter, ApplyOutOfRange(ticks), 1.0f, values)) {
        WriteProperty(values);
        return false;
    }
    int32_t value = 0;
    if (services->int_at(parameter, ticks, value)) Write(value);
    return false;
}

}  // namespace vistrada
