// KyrEffectSpikes: three crossed textured quads on every distinct vertex
// position of the triangle mesh it is attached to, oriented by the vertex
// normal (or by the smooth normal: the normalised sum of the normals of all
// vertices at that position).
//
// The spikes are found at the first draw with a mesh; their positions and
// normals are read from the mesh at every draw, so a deforming mesh moves
// them. A spike whose vertex the mesh no longer holds collapses to the
// origin.
#pragma once

#include <vector>

#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

class KyrTriMesh;

KYR_DECLARE_TYPE(KyrEffectSpikes);

class KyrEffectSpikes : public KyrEffectState {
public:
    static constexpr int32_t kVerticesPerSpike = 12;
    static constexpr int32_t kFloatsPerVertex = 8;  // texture s t, normal, position

    // One quad's size and texture flips.
    struct Blade {
        float size_x = 5.0f;
        float size_y = 5.0f;
        bool flip_x = false;
        bool flip_y = false;
    };
    struct Spike {
        int32_t vertex;  // the first vertex at the position
        KyrVector3f smooth_normal;
    };

    KyrEffectSpikes();

    static const KyrTypeRecord& ClassType() { return kKyrEffectSpikesType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectSpikesType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 4; }
    bool DrawEffect() override;

    // Finds the spikes of the mesh (once) and writes their quads; returns
    // the number of vertices written (12 per spike).
    int32_t Generate(const KyrTriMesh& mesh);
    bool IsBuilt() const { return built_; }
    const std::vector<Spike>& Spikes() const { return spikes_; }
    const std::vector<float>& Vertices() const { return vertices_.Elements(); }

    Blade a;  // faces along the normal
    Blade b;  // contains the normal and the second axis
    Blade c;  // contains the first axis and the normal
    float angle = 0.0f;  // degrees about the normal
    bool smooth_normals = false;

private:
    void Build(const KyrTriMesh& mesh);

    std::vector<Spike> spikes_;
    KyrEffectBuffer<float> vertices_;
    bool built_ = false;
};

}  // namespace vistrada
