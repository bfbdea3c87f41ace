// TrackConverter: a node animation channel as Rada tracks on the node: a
// vector track for its translation ("position"), a quaternion track for its
// rotation ("rotation") and a vector track for its scale ("scale"), each
// host-linked and exposed, so that the scene player publishes them under the
// node's name and the timeline can re-key them.
//
// The player takes only keys on the document's time grid, one per slot, so
// the channel is sampled at every frame of `fps` frames per second from 0 to
// the animation's end (linear between Assimp's keys, spherical for
// rotations): a document whose grid has a slot every 1/fps second plays the
// tracks. A channel part that never changes keeps a single key.
#pragma once

#include <string>

struct aiNodeAnim;

namespace vistrada {
class KyrNode;
}

namespace vistrada::tools {

class TrackConverter {
public:
    // `seconds_per_tick` of the channel's keys; `duration` in seconds.
    TrackConverter(double seconds_per_tick, float duration, int fps)
        : seconds_per_tick_(seconds_per_tick), duration_(duration), fps_(fps) {}

    // Empty when `channels` channels can be sampled, else why not.
    std::string TooLarge(unsigned channels) const;
    // The tracks of the channel on `node`; how many were attached.
    int Attach(const aiNodeAnim& channel, KyrNode& node) const;

private:
    double seconds_per_tick_;
    float duration_;
    int fps_;
};

}  // namespace vistrada::tools
