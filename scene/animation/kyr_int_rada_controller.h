// KyrIntRadaController: a track that drives one integer field: a plain
// number (unit 0), an enumeration whose values carry labels (unit 1) or a
// boolean byte (unit 2, written as 1 for any value but 0).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scene/animation/kyr_value_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrIntRadaController);

class KyrIntRadaController : public KyrValueRadaController {
public:
    enum Unit : int32_t { kPlainUnit = 0, kEnumerationUnit = 1, kBooleanUnit = 2 };

    KyrIntRadaController();

    static const KyrTypeRecord& ClassType() { return kKyrIntRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrIntRadaControllerType; }
    // After the track's fields: the raw keys, the unit, then the labels
    // (count; per label its value and its text).
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    int32_t DiskUsed() const override;
    int32_t MemoryUsed() const override;

    // ---- KyrController operations ----
    bool Update(float time) override;

    int32_t GetUnit() const { return unit_; }
    void SetUnit(int32_t unit) { unit_ = unit; }
    void AddLabel(int32_t value, const char* text) { labels_.emplace_back(value, text ? text : ""); }
    void RemoveLabel(int32_t index);
    int32_t GetLabelCount() const { return int32_t(labels_.size()); }
    // Null and 0 past the end.
    const char* GetLabelText(int32_t index) const;
    int32_t GetLabelValue(int32_t index) const;

protected:
    void Describe(HostTrackParameter& description) const override;
    bool ReadProperty(float* values) const override;
    void WriteProperty(const float* values) override;

private:
    bool IsLabel(int32_t index) const { return index >= 0 && index < GetLabelCount(); }
    void* Field() const;
    void Write(int32_t value);

    int32_t unit_ = kPlainUnit;
    std::vector<std::pair<int32_t, std::string>> labels_;
    // The labels as the parameter description lists them.
    mutable std::vector<HostTrackLabel> described_labels_;
};

}  // namespace vistrada
