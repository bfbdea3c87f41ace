/*
 * Streams the state common to controllers and converts application time into controller time. Load
 * queues two link ids, which Link resolves in the same order, controlled object first and next
 * controller second; Save writes them in that order too. ControlTime changes no state, so its
 * result depends only on its argument and the timing fields.
 */
#include "scene/animation/kyr_controller.h"

#include <cmath>

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrController, KyrObject);
KYR_ABSTRACT_CLASS(KyrController);

void KyrController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    repeat_ = stream.ReadInt();
    min_time_ = stream.ReadFloat();
    max_time_ = stream.ReadFloat();
    phase_ = stream.ReadFloat();
    frequency_ = stream.ReadFloat();
    mode_ = stream.ReadInt();
    stream.QueueLinkId(link, stream.ReadUInt());  // controlled object
    stream.QueueLinkId(link, stream.ReadUInt());  // next controller
}

void KyrController::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Link(stream, link);
    // The controlled object is kept as a plain pointer because it already holds its controllers by
    // counted reference; counting back would form a cycle that never frees itself.
    object_ = stream.LinkPointer<KyrObject>(link);
    stream.LinkReference(link, next_);
}

bool KyrController::Register(KyrStream& stream) {
    // Neither link is followed once the base returns false. The object and its controllers refer
    // to each other, so an unconditional walk could go round without end.
    if (!KyrObject::Register(stream)) return false;
    if (object_) object_->Register(stream);
    if (next_) next_->Register(stream);
    return true;
}

void KyrController::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    stream.WriteInt(repeat_);
    stream.WriteFloat(min_time_);
    stream.WriteFloat(max_time_);
    stream.WriteFloat(phase_);
    stream.WriteFloat(frequency_);
    stream.WriteInt(mode_);
    stream.WriteLink(object_);
    stream.WriteLink(next_.Get());
}

std::unique_ptr<KyrStringTree> KyrController::BuildControllerTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrController&>(object);
    static const char* const kModes[] = {"PREPROCESS", "TRANSFORM", "POSTPROCESS"};
    static const char* const kRepeats[] = {"CLAMP", "WRAP", "CYCLE"};
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrControllerType, object));
    tree->Append(TreeLineFloat("min time =", self.min_time_));
    tree->Append(TreeLineFloat("max time =", self.max_time_));
    tree->Append(TreeLineFloat("phase =", self.phase_));
    tree->Append(TreeLineFloat("frequency =", self.frequency_));
    // A mode outside the three names is printed as a number, which also keeps the index within
    // kModes.
    if (self.mode_ >= 0 && self.mode_ <= 2)
        tree->Append(TreeLine("mode =", std::string(kModes[self.mode_])));
    else
        tree->Append(TreeLine("mode =", self.mode_));
    // Any repeat value other than CLAMP and WRAP behaves as CYCLE.
    tree->Append(TreeLine("repeat =", std::string(kRepeats[self.repeat_ == 0 ? 0 : self.repeat_ == 1 ? 1 : 2])));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildControllerTree, kKyrControllerType);
}

int32_t KyrController::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrController) - sizeof(KyrObject));
}

// Eight four-byte items: six scalar fields and two link ids.
int32_t KyrController::DiskUsed() const { return KyrObject::DiskUsed() + 32; }

void KyrController::SetObject(KyrObject* object) { object_ = object; }

float KyrController::ControlTime(float app_time) const {
    // The phase is added after scaling, so it is in controller time: frequency 2 and phase 1 turn
    // application time 3 into 7.
    const float t = app_time * frequency_ + phase_;
    if (repeat_ == CLAMP) {
        if (t < min_time_) return min_time_;
        if (t > max_time_) return max_time_;
        return t;
    }
    const float range = max_time_ - min_time_;
    // An empty or reversed range would break the division below. The negated test also catches a
    // NaN range.
    if (!(range > 0.0f)) return min_time_;
    const float n = (t - min_time_) / range;
    const float k = std::floor(n);
    // floor keeps the fraction in [0, 1) for times before the range too. With range 2 to 6, time 9
    // gives n = 1.75, k = 1 and f = 0.75: WRAP returns 5 and CYCLE, on an odd pass, returns 3.
    // Time 1 gives k = -1 with the same fraction, hence the same results.
    const float f = n - k;
    if (repeat_ == WRAP) return min_time_ + f * range;
    // Any other repeat value cycles: forward on even passes, back on odd.
    return std::fmod(k, 2.0f) == 0.0f ? min_time_ + f * range : max_time_ - f * range;
}

}  // namespace vistrada
