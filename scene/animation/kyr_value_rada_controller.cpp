/*
 * Drives a field of plain float channels from keys published as a host parameter. BuildParameter
 * turns the raw keys and the field's current value into that parameter, and Update evaluates it
 * and writes the result back through the ReadProperty and WriteProperty of the concrete track.
 * Angles are scaled to degrees on the way into the parameter and back to radians on the way out.
 */
#include "scene/animation/kyr_value_rada_controller.h"

#include <cstring>

#include "scene/core/host_context.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

namespace {

constexpr float kDegreesPerRadian = float(180.0 / 3.14159265358979323846);
constexpr float kRadiansPerDegree = float(3.14159265358979323846 / 180.0);

}  // namespace

std::unique_ptr<KyrStringTree> KyrValueRadaController::BuildValueTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrValueRadaController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(object.GetType(), object));
    tree->Append(TreeLine("raw key count =", self.raw_keys_.Count()));
    HostServices* services = InstalledHostServices();
    // The parameter can be non-null only when services is, so the count below needs no second
    // test.
    Parameter* parameter = services ? self.PublishedParameter() : nullptr;
    tree->Append(TreeLine("rada key count =", parameter ? services->key_count(parameter) : 0));
    tree->AppendChild(BuildRadaTree(object));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrValueRadaController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildValueTree, GetType());
}

int32_t KyrValueRadaController::MemoryUsed() const {
    return KyrRadaController::MemoryUsed() + int32_t(sizeof(KyrRadaRawKeys)) + raw_keys_.MemorySize();
}

int32_t KyrValueRadaController::DiskUsed() const { return KyrRadaController::DiskUsed() + raw_keys_.DiskSize(); }

int32_t KyrValueRadaController::PublishHost(HostContext* context) {
    if (!IsHostLinked() || !raw_keys_.IsPresent()) return 0;
    return PublishParameter(context);
}

void KyrValueRadaController::ComputeTimeRange() { SetTimeRangeOfKeys(raw_keys_.Times()); }

Parameter* KyrValueRadaController::BuildParameter() {
    HostTrackParameter description;
    Describe(description);
    const float scale = IsAngle() ? kDegreesPerRadian : 1.0f;
    // The initial value takes the same scale as the keys: an angle of pi / 2 in the field becomes
    // 90. Without a readable field, initial stays as Describe left it.
    if (ReadProperty(description.initial))
        for (float& value : description.initial) value *= scale;
    return BuildValueParameter(raw_keys_, description, scale);
}

bool KyrValueRadaController::Update(float time) {
    // Room for four channels, so a concrete track's ReadProperty must not fill more.
    float values[4] = {};
    const bool angle = IsAngle();
    // Reading first doubles as a check: without a matching field nothing is evaluated or written.
    if (!ReadProperty(values) || !PublishedValues(raw_keys_, time, angle ? kDegreesPerRadian : 1.0f, values))
        return false;
    if (angle)
        for (float& value : values) value *= kRadiansPerDegree;
    WriteProperty(values);
    return false;
}

bool KyrValueRadaController::ReadFloats(float* values, int32_t count) const {
    // The byte size is what identifies the field: three floats ask for one of 12 bytes.
    const void* field = PropertyOfSize(count * int32_t(sizeof(float)));
    if (!field) return false;
    std::memcpy(values, field, size_t(count) * sizeof(float));
    return true;
}

void KyrValueRadaController::WriteFloats(const float* values, int32_t count) {
    if (void* field = PropertyOfSize(count * int32_t(sizeof(float))))
        std::memcpy(field, values, size_t(count) * sizeof(float));
}

}  // namespace vistrada
