// KyrValueRadaController: what the tracks of plain values share (float,
// integer, 2-D and 3-D vector, colour): raw keys of one layout, a framework
// parameter built from them and published under the track's name, and each
// frame that parameter's value written into the controlled object's field.
//
// The concrete tracks say what their parameter looks like, how a value is
// read from and written to their field, and store their fields in their own
// order around the raw keys.
#pragma once

#include "scene/animation/kyr_rada_controller.h"
#include "scene/animation/kyr_rada_raw_keys.h"

namespace vistrada {

class KyrValueRadaController : public KyrRadaController {
public:
    // ---- KyrObject operations ----
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    // Builds and publishes the parameter when host-linked with raw keys.
    int32_t PublishHost(HostContext* context) override;

    // ---- KyrController operations ----
    // Writes the published parameter's value at the frame's tick; false.
    bool Update(float time) override;

    // ---- KyrRadaController operations ----
    void ComputeTimeRange() override;
    Parameter* BuildParameter() override;

    KyrRadaRawKeys& RawKeys() { return raw_keys_; }
    const KyrRadaRawKeys& RawKeys() const { return raw_keys_; }

    static std::unique_ptr<KyrStringTree> BuildValueTree(const KyrObject& object);

protected:
    explicit KyrValueRadaController(KyrRadaKeyLayout layout) : raw_keys_(layout) {}

    // The parameter's kind, style code, increment and labels.
    virtual void Describe(HostTrackParameter& description) const = 0;
    // The field's value as parameter channels; false when there is no field
    // of the track's kind.
    virtual bool ReadProperty(float* values) const = 0;
    virtual void WriteProperty(const float* values) = 0;
    // Angles: degrees in the keys' parameter, radians in the field.
    virtual bool IsAngle() const { return false; }

    // A field of `count` floats: read into the channels, or written from
    // them; false and nothing written when there is no such field.
    bool ReadFloats(float* values, int32_t count) const;
    void WriteFloats(const float* values, int32_t count);

    KyrRadaRawKeys raw_keys_;
};

}  // namespace vistrada
