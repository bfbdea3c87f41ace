/*
 * Samples a field of ball sources on a grid and draws its iso-surface as triangles. UpdateEffect
 * runs the controllers and then keeps the grid's allocation and point positions in step with the
 * size and resolution. DrawEffect evaluates the field at the built points, polygonises the cubes
 * between them and hands the triangles to the draw interface, so moving balls or a changed iso
 * level need no new grid. An update must have built a valid grid before anything is drawn. One
 * field table serves properties, streaming, disk size and the debug tree.
 */
#include "scene/effects/surfaces/kyr_effect_metaballs.h"

#include <algorithm>
#include <string>
#include <utility>

#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectMetaballs, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectMetaballs);
KYR_FIELD_TABLE(KyrEffectMetaballs);

namespace {

using Metaballs = KyrEffectMetaballs;
// Must equal the number of setting rows in Fields, because the ball entries start at this index.
constexpr int32_t kSettings = 13;
constexpr int32_t kBallWords = Metaballs::kBalls * Metaballs::kWordsPerBall;

// The address of word w of ball b: enabled, radius, the two spares, centre.
template <int B, int W>
void* BallWord(KyrObject& object) {
    // The cast is unchecked, so the object passed in must be a KyrEffectMetaballs.
    Metaballs::Metaball& ball = static_cast<Metaballs&>(object).balls[B];
    if constexpr (W == 0) return &ball.enabled;
    if constexpr (W == 1) return &ball.radius;
    if constexpr (W == 2 || W == 3) return &ball.spare[W - 2];
    if constexpr (W == 4) return &ball.center.x;
    if constexpr (W == 5) return &ball.center.y;
    return &ball.center.z;
}

template <size_t... I>
constexpr std::array<void* (*)(KyrObject&), sizeof...(I)> BallWordAddresses(std::index_sequence<I...>) {
    // A field stores a plain function pointer, which cannot capture a ball or word number, so each
    // of the 56 words gets its own instantiation. Index 9 becomes BallWord<1, 2>, the first spare
    // of ball 1.
    return {&BallWord<int(I) / Metaballs::kWordsPerBall, int(I) % Metaballs::kWordsPerBall>...};
}

const char* const kWordNames[Metaballs::kWordsPerBall] = {"enabled", "radius", "spare_a", "spare_b",
                                                          "center_x", "center_y", "center_z"};

}  // namespace

KyrFieldTable KyrEffectMetaballs::Fields() {
    using T = KyrFieldType;
    static const auto table = [] {
        std::array<KyrField, kSettings + kBallWords> fields{{
            {"size x =", "size_x", T::kFloat, KYR_FIELD_ADDRESS(Metaballs, size.x), 10240},
            {"size y =", "size_y", T::kFloat, KYR_FIELD_ADDRESS(Metaballs, size.y), 10241},
            {"size z =", "size_z", T::kFloat, KYR_FIELD_ADDRESS(Metaballs, size.z), 10242},
            {"max resolution x =", "max_resolution_x", T::kInt, KYR_FIELD_ADDRESS(Metaballs, max_resolution[0]), 10243},
            {"max resolution y =", "max_resolution_y", T::kInt, KYR_FIELD_ADDRESS(Metaballs, max_resolution[1]), 10244},
            {"max resolution z =", "max_resolution_z", T::kInt, KYR_FIELD_ADDRESS(Metaballs, max_resolution[2]), 10245},
            {"show points =", "show_points", T::kBool, KYR_FIELD_ADDRESS(Metaballs, show_points), 10246},
            {"resolution x =", "resolution_x", T::kInt, KYR_FIELD_ADDRESS(Metaballs, resolution[0]), 10247},
            {"resolution y =", "resolution_y", T::kInt, KYR_FIELD_ADDRESS(Metaballs, resolution[1]), 10248},
            {"resolution z =", "resolution_z", T::kInt, KYR_FIELD_ADDRESS(Metaballs, resolution[2]), 10249},
            {"iso level =", "iso_level", T::kFloat, KYR_FIELD_ADDRESS(Metaballs, iso_level), 10250},
            {"time shift =", "time_shift", T::kFloat, KYR_FIELD_ADDRESS(Metaballs, time_shift), 10251},
            {"time scale =", "time_scale", T::kFloat, KYR_FIELD_ADDRESS(Metaballs, time_scale), 10252},
        }};
        // The fields keep only the c_str pointers, so the strings must be static and stay
        // unchanged once filled.
        static std::string keys[kBallWords];
        constexpr auto addresses = BallWordAddresses(std::make_index_sequence<kBallWords>());
        for (int32_t i = 0; i < kBallWords; ++i) {
            const int32_t word = i % kWordsPerBall;
            keys[i] = "ball_" + std::to_string(i / kWordsPerBall) + "_" + kWordNames[word];
            // The null label keeps ball words out of the debug tree, which prints labelled fields
            // only. Identifiers continue after the settings: i = 9 gives ball_1_spare_a with
            // 10262, and the last, i = 55, gives ball_7_center_z with 10308.
            fields[size_t(kSettings + i)] = {nullptr, keys[i].c_str(), word == 0 ? T::kInt : T::kFloat,
                                             addresses[size_t(i)], uint32_t(10253 + i)};
        }
        return fields;
    }();
    return table;
}

KyrEffectMetaballs::KyrEffectMetaballs() { AddFieldProperties(*this, Fields()); }

void KyrEffectMetaballs::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectMetaballs::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectMetaballs::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldEffectTree<KyrEffectMetaballs>, kKyrEffectMetaballsType);
}

int32_t KyrEffectMetaballs::MemoryUsed() const {
    // The buffers' contents lie outside the object, so sizeof misses them and they are added here.
    const size_t owned = points_.Bytes() + surface_.Bytes() + point_positions_.Bytes();
    return KyrEffectState::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrEffectMetaballs) - sizeof(KyrEffectState) + owned);
}

int32_t KyrEffectMetaballs::DiskUsed() const { return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

// ---- The grid ----

bool KyrEffectMetaballs::UpdateEffect(float time) {
    // Controllers run first because they may change the resolution or size that KeepGrid then
    // reads. With a shift of 0.5 and a scale of 2, time 2 reaches them as 5.
    UpdateControllers((time + time_shift) * time_scale, -1);
    KeepGrid();
    return true;
}

void KyrEffectMetaballs::KeepGrid() {
    // The clamp writes to the public setting itself, so raising the maximum later does not bring
    // back a higher resolution.
    for (int axis = 0; axis < 3; ++axis) resolution[axis] = std::min(resolution[axis], max_resolution[axis]);
    std::array<int32_t, 3> allocation;
    for (int axis = 0; axis < 3; ++axis) allocation[axis] = std::min(max_resolution[axis], kMaxResolution);
    // A new size leaves the point count alone but moves every position, so it takes this path too
    // and forces a rebuild.
    if (!allocated_ || !(size == allocated_size_) || allocation != allocated_resolution_) {
        points_.Free();
        // Both flags drop before the early returns below. A bad maximum or a failed reservation
        // therefore leaves no valid grid, and the next update tries again.
        allocated_ = false;
        grid_valid_ = false;
        if (allocation[0] < 1 || allocation[1] < 1 || allocation[2] < 1) return;
        // A grid of n cells along an axis has n + 1 points: 64 cells on each axis need 65 * 65 *
        // 65 = 274625 points.
        const size_t count = size_t(allocation[0] + 1) * size_t(allocation[1] + 1) * size_t(allocation[2] + 1);
        if (!points_.Reserve(count, "KyrEffectMetaballs")) return;
        allocated_ = true;
        allocated_size_ = size;
        allocated_resolution_ = allocation;
    } else if (grid_valid_ && built_resolution_ == EffectiveResolution()) {
        return;
    }
    BuildGrid();
}

std::array<int32_t, 3> KyrEffectMetaballs::EffectiveResolution() const {
    std::array<int32_t, 3> n;
    // With a maximum of 200 and a resolution of 150, the allocation is 128 and so is the result.
    for (int axis = 0; axis < 3; ++axis) n[axis] = std::min(resolution[axis], allocated_resolution_[axis]);
    return n;
}

void KyrEffectMetaballs::BuildGrid() {
    // A resolution above the allocation (a maximum beyond kMaxResolution)
    // builds as the allocation.
    const std::array<int32_t, 3> n = EffectiveResolution();
    // An axis without a cell has no surface, and its count would be a zero or negative divisor
    // below.
    grid_valid_ = n[0] >= 1 && n[1] >= 1 && n[2] >= 1;
    if (!grid_valid_) return;
    built_resolution_ = n;
    size_t index = 0;
    for (int32_t i = 0; i <= n[0]; ++i)
        for (int32_t j = 0; j <= n[1]; ++j)
            for (int32_t k = 0; k <= n[2]; ++k) {
                // Points are packed for the built resolution with k running fastest, the layout
                // Polygonise's strides rely on. With size 100 and 64 cells, index 0 lies at -50,
                // 32 at 0 and 64 at 50.
                points_[index++].position = {size.x * float(i) / float(n[0]) - size.x / 2,
                                             size.y * float(j) / float(n[1]) - size.y / 2,
                                             size.z * float(k) / float(n[2]) - size.z / 2};
            }
}

// ---- The field and its surface ----

void KyrEffectMetaballs::EvaluateField() {
    struct Source {
        float s;
        KyrVector3f center;
    };
    Source sources[kBalls];
    int32_t count = 0;
    // Gathering the enabled balls once, with their radii squared, keeps both out of the loop over
    // the points.
    for (const Metaball& ball : balls)
        if (ball.enabled == 1) sources[count++] = {ball.radius * ball.radius, ball.center};
    const size_t used = BuiltPointCount();
    for (size_t p = 0; p < used; ++p) {
        KyrFieldPoint& point = points_[p];
        float value = 0.0f;
        KyrVector3f gradient;
        // Ball by ball, in order, as if each ball swept the whole grid.
        for (int32_t b = 0; b < count; ++b) {
            const KyrVector3f d = point.position - sources[b].center;
            float q = d.SquaredLength();
            // At a ball's exact centre the distance is zero; the substitute keeps the division
            // finite, and the gradient term stays zero because d is zero.
            if (q == 0.0f) q = 0.001f;
            float q2 = q * q;
            // The square of a tiny nonzero q can underflow to zero, so it needs its own guard.
            if (q2 == 0.0f) q2 = 0.001f;
            // Each ball adds radius² / distance². A lone ball of radius 10 gives 100 / 100 = 1 at
            // distance 10, so at iso level 1 its surface lies at its radius; at iso level 4 it
            // shrinks to distance 5.
            value += sources[b].s / q;
            // The derivative of s / q is -2 * s * d / q². Leaving out the factor -2 keeps the
            // direction but turns it outwards, away from the ball.
            gradient += d * (sources[b].s / q2);
        }
        point.value = value;
        point.gradient = gradient;
    }
}

size_t KyrEffectMetaballs::BuiltPointCount() const {
    if (!grid_valid_) return 0;
    // The buffer is sized for the maximum, so a lower resolution fills only its front: 32 cells on
    // each axis use 33 * 33 * 33 = 35937 points.
    return size_t(built_resolution_[0] + 1) * size_t(built_resolution_[1] + 1) * size_t(built_resolution_[2] + 1);
}

int32_t KyrEffectMetaballs::Polygonise() {
    if (!grid_valid_) return 0;
    const auto [n0, n1, n2] = built_resolution_;
    // Strides to the next j and the next i. For a built resolution of 2, 3, 4 they are 5 and 20,
    // so the last cube starts at 20 + 10 + 3 = 33 and its far corner is 33 + 26 = 59, the last of
    // 60 points.
    const size_t sj = size_t(n2) + 1;
    const size_t si = (size_t(n1) + 1) * sj;
    // The corners of a cube from its first, in the case order.
    const size_t offsets[8] = {0, 1, sj + 1, sj, si, si + 1, si + sj + 1, si + sj};
    size_t used = 0;
    for (int32_t i = 0; i < n0; ++i)
        for (int32_t j = 0; j < n1; ++j) {
            const size_t row = size_t(i) * si + size_t(j) * sj;
            for (int32_t k = 0; k < n2; ++k) {
                const KyrFieldPoint* first = &points_[row + size_t(k)];
                const KyrFieldPoint* corners[8];
                for (int c = 0; c < 8; ++c) corners[c] = first + offsets[c];
                const uint32_t index = MarchingCubesCase(corners, iso_level);
                // All eight corners lie on the same side of the iso level, so no surface crosses
                // this cube.
                if (index == 0 || index == 255) continue;
                // Grows to the largest surface seen, then stays.
                if (!surface_.Reserve(used + kKyrMaxCubeFloats, "KyrEffectMetaballs", true)) return int32_t(used);
                // Room for the largest possible cube is reserved before writing. The data pointer
                // is fetched afresh each time because growing may move the buffer. If a
                // reservation fails, the count returned covers the cubes already finished.
                used += size_t(PolygoniseCube(corners, iso_level, surface_.data() + used));
            }
        }
    return int32_t(used);
}

int32_t KyrEffectMetaballs::Generate() {
    // The field must come first, as Polygonise reads the values and gradients stored in the
    // points. Without a valid grid both steps do nothing and the result is 0.
    EvaluateField();
    return Polygonise();
}

bool KyrEffectMetaballs::DrawEffect() {
    if (!grid_valid_) return false;
    // The surface is generated even when no interface is installed, so Surface() is refreshed by
    // each draw with a valid grid.
    const int32_t floats = Generate();
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!api) return true;
    api->DrawInterleaved(KyrEffectDrawApi::kN3fV3f, KyrEffectDrawApi::kTriangles, surface_.data(),
                         floats / kFloatsPerVertex);
    if (show_points) {
        // The point format takes bare positions, so they are copied out of the larger grid
        // records. Failing to get room still returns true, as the surface has already been issued.
        if (!point_positions_.Reserve(points_.size() * 3, "KyrEffectMetaballs")) return true;
        for (size_t p = 0; p < points_.size(); ++p) {
            point_positions_[3 * p] = points_[p].position.x;
            point_positions_[3 * p + 1] = points_[p].position.y;
            point_positions_[3 * p + 2] = points_[p].position.z;
        }
        api->DrawInterleaved(KyrEffectDrawApi::kV3f, KyrEffectDrawApi::kPoints, point_positions_.data(),
                             int32_t(points_.size()));
    }
    return true;
}

}  // namespace vistrada
