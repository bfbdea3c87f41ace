// The extended image effect's parameter groups, without a window: the blur
// group's copies and the render group's evaluated state and storage.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>

#include "effects/blur_gizmo.h"
#include "effects/render_gizmo.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "base/shared_random.h"

namespace vistrada {
namespace {

// The lookup goes by parameter id and the cast is unchecked, so id must belong to an integer
// parameter of this gizmo. Nothing is computed here: the tests call evaluate after setting
// parameters and before they read counts, copies or fields.
void set_int(Gizmo& gizmo, uint32_t id, int32_t value) {
    static_cast<IntParameter*>(gizmo.find_parameter(id))->set_value(0, value);
}
void set_float(Gizmo& gizmo, uint32_t id, float value) {
    static_cast<FloatParameter*>(gizmo.find_parameter(id))->set(0, {value});
}

struct Copy {
    bool accepted;
    Matrix2D transform;
    float alpha;
    int32_t time;
};

// get_copy takes the colour and the time as in-out arguments, so both go in with known values. A
// fill alpha of 0.5 differs from the 1.0 of an unfaded copy, which lets a test tell an alpha left
// alone from one replaced.
Copy copy_of(const BlurGizmoC& blur, int32_t index, float fill_alpha = 0.5f, int32_t frame_time = 1000) {
    Copy copy{};
    float rgba[4] = {1, 1, 1, fill_alpha};
    copy.time = frame_time;
    copy.accepted = blur.get_copy(index, copy.transform, rgba, copy.time);
    copy.alpha = rgba[3];
    return copy;
}

// Relies on a default-constructed Matrix2D being the identity. All three rows are compared,
// including row 2, where the tests below find the translation.
bool is_identity(const Matrix2D& m) {
    const Matrix2D identity;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            if (std::fabs(m.m[r][c] - identity.m[r][c]) > 1e-6f) return false;
    return true;
}

TEST(BlurGroup, OffMeansOneUntouchedCopy) {
    BlurGizmoC blur;
    EXPECT_STREQ(blur.get_name(), "Blur");
    EXPECT_EQ(blur.get_parameter_count(), 42);
    EXPECT_STREQ(blur.find_parameter(9)->get_name(), "  Start Angle");
    blur.evaluate(0);
    EXPECT_EQ(blur.get_copy_count(), 1);
    const Copy copy = copy_of(blur, 0);
    EXPECT_TRUE(copy.accepted);
    EXPECT_TRUE(is_identity(copy.transform));
    EXPECT_EQ(copy.alpha, 0.5f) << "the fill colour's alpha is left alone";
    EXPECT_EQ(copy.time, 1000);

    // Off and on both give one copy here, so the count can't tell them apart. Only the alpha does:
    // 0.5 passes through while the group is off and becomes 1.0 once it is on.
    set_int(blur, 0, 1);  // on, every sweep off
    blur.evaluate(0);
    EXPECT_EQ(blur.get_copy_count(), 1);
    EXPECT_EQ(copy_of(blur, 0).alpha, 1.0f) << "the alpha is replaced";
}

TEST(BlurGroup, TimeSweepMakesFadingTrails) {
    BlurGizmoC blur;
    set_int(blur, 0, 1);
    set_int(blur, 1, 1);
    set_int(blur, 2, 11);  // frames
    set_int(blur, 4, kStepLinear);
    set_int(blur, 6, kStepLinear);
    blur.evaluate(0);
    ASSERT_EQ(blur.get_copy_count(), 11);
    struct Expected {
        int index;
        int32_t time;
        float alpha;
        bool accepted;
    };
    // Each linear step goes 160 back in time and takes 0.1 off the alpha: copy 9 is at 1000 - 9 *
    // 160 = -440 with alpha 0.1. Copy 10 reaches alpha 0 and is refused, although it still counts
    // among the 11.
    for (const Expected& e : {Expected{0, 1000, 1.0f, true}, {1, 840, 0.9f, true}, {2, 680, 0.8f, true},
                              {9, -440, 0.1f, true}, {10, -600, 0.0f, false}}) {
        const Copy copy = copy_of(blur, e.index);
        EXPECT_EQ(copy.time, e.time) << e.index;
        EXPECT_NEAR(copy.alpha, e.alpha, 1e-6f) << e.index;
        EXPECT_EQ(copy.accepted, e.accepted) << e.index;
    }
    // Only the time steps change kind; the alpha steps of parameter 6 stay linear. Copy 0 now has
    // the time 840 that copy 1 had before.
    set_int(blur, 4, kStepExponential);
    blur.evaluate(0);
    EXPECT_EQ(copy_of(blur, 0).time, 1000 - 160) << "exponential steps start one step back";
}

TEST(BlurGroup, RotationMoveAndScaleSweeps) {
    BlurGizmoC blur;
    set_int(blur, 0, 1);
    // Two frames split the 60 degrees into steps of 30, so the copies stand at -30 and 0 and the
    // end value 30 is not reached. The moves (-50, 0) and scales (1, 1.1) below follow the same
    // pattern.
    set_int(blur, 7, 1);  // rotation with its defaults: 2 frames, -30 ... 30
    set_int(blur, 11, kStepLinear);
    set_int(blur, 13, kStepLinear);
    blur.evaluate(0);
    const Copy first = copy_of(blur, 0);
    // The sine sits in row 0, column 1 with a positive sign, so points are row vectors multiplied
    // from the left. That is also why a move shows up in row 2.
    EXPECT_NEAR(first.transform.m[0][0], std::cos(-30 * 3.14159265f / 180), 1e-5f);
    EXPECT_NEAR(first.transform.m[0][1], std::sin(-30 * 3.14159265f / 180), 1e-5f);
    EXPECT_TRUE(is_identity(copy_of(blur, 1).transform)) << "the second angle is 0";

    // Rotation has to go off again, or its two frames would double the number of copies.
    set_int(blur, 7, 0);
    set_int(blur, 14, 1);  // Move X: 2 frames, -50 ... 50
    set_int(blur, 18, kStepLinear);
    set_int(blur, 20, kStepLinear);
    set_int(blur, 28, 1);  // Scale X: 2 frames, 1 ... 1.2
    set_int(blur, 32, kStepLinear);
    set_int(blur, 34, kStepLinear);
    blur.evaluate(0);
    // The count is the product of the frames of the sweeps that are on, 2 * 2. A copy index is
    // read as a number with one digit per sweep, and scale is the lowest digit: index 1 is move 0,
    // scale 1, and index 2 is move 1, scale 0.
    ASSERT_EQ(blur.get_copy_count(), 4);
    // Copy 1: move digit 0, scale digit 1. The move is scaled too.
    const Copy one = copy_of(blur, 1);
    EXPECT_NEAR(one.transform.m[0][0], 1.1f, 1e-6f);
    EXPECT_NEAR(one.transform.m[2][0], -50 * 1.1f, 1e-4f);
    EXPECT_NEAR(one.alpha, 0.9f, 1e-6f);
    // Copy 2: move digit 1 (0), scale digit 0 (1).
    const Copy two = copy_of(blur, 2);
    EXPECT_NEAR(two.transform.m[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(two.transform.m[0][0], 1.0f, 1e-6f);
}

TEST(BlurGroup, NoFramesOrNegativeProductsGiveNoCopies) {
    BlurGizmoC blur;
    set_int(blur, 0, 1);
    set_int(blur, 1, 1);
    set_int(blur, 7, 1);
    // One sweep without frames makes the whole product 0, whatever the time sweep has. Copy 0 is
    // still asked for below, because get_copy must refuse it by itself instead of dividing by the
    // 0.
    set_int(blur, 8, 0);  // Rotation: no frames
    blur.evaluate(0);
    EXPECT_EQ(blur.get_copy_count(), 0);
    EXPECT_FALSE(copy_of(blur, 0).accepted) << "a digit divisor of 0 leaves the copy out";
    set_int(blur, 8, 2);
    // With Rotation back at 2 frames the product is -3 * 2 = -6, which must be reported as 0
    // copies and not as a negative count.
    set_int(blur, 2, -3);
    blur.evaluate(0);
    EXPECT_EQ(blur.get_copy_count(), 0);
}

TEST(BlurGroup, RandomCopiesAreStableForAFrameTime) {
    BlurGizmoC blur;
    set_int(blur, 0, 1);
    set_int(blur, 14, 1);
    set_int(blur, 15, 5);  // five random moves
    blur.evaluate(0);
    // evaluate has run once before this, so a difference between two seeds can only come from
    // numbers drawn while the copies are fetched. Seeding must therefore come right before the
    // first get_copy, and the copies must be fetched in the same order each time.
    auto moves = [&](uint32_t seed) {
        shared_random::seed(seed);
        std::vector<float> dx;
        for (int i = 0; i < 5; ++i) dx.push_back(copy_of(blur, i).transform.m[2][0]);
        return dx;
    };
    const auto first = moves(4096);
    EXPECT_EQ(moves(4096), first);
    EXPECT_NE(moves(4097), first);
    for (float dx : first) {
        EXPECT_GE(dx, -50.0f);
        EXPECT_LE(dx, 50.0f);
    }
}

// One step is state * 214013 + 2531011 in unsigned arithmetic, and the result is bits 16 to 30 of
// the new state. Seed 0 gives 2531011 >> 16 = 38 and seed 1 gives 2745024 >> 16 = 41.
TEST(SharedRandom, IsTheFrameworksLinearCongruentialGenerator) {
    shared_random::seed(0);
    EXPECT_EQ(shared_random::next(), int((2531011u >> 16) & 0x7FFF));
    shared_random::seed(1);
    EXPECT_EQ(shared_random::next(), int(((214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(RenderGroup, EvaluatesItsDefaults) {
    RenderGizmoC render;
    EXPECT_STREQ(render.get_name(), "Render");
    EXPECT_EQ(render.get_parameter_count(), 48);
    EXPECT_STREQ(render.get_parameter(4)->get_name(), "Src Blend Factor");
    render.evaluate(0);
    const RenderStateFields& f = render.fields();
    EXPECT_EQ(f.src_blend, GL_SRC_ALPHA);
    EXPECT_EQ(f.dst_blend, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(f.depth_function, GL_LEQUAL);
    EXPECT_EQ(f.stencil_function, GL_ALWAYS);
    EXPECT_EQ(f.alpha_function, -1);
    EXPECT_EQ(f.red_mask, GL_TRUE);
    EXPECT_EQ(f.depth_mask, GL_TRUE);
    EXPECT_EQ(f.stipple_pattern, 0xFFFF) << "-1 gives all bits";
    EXPECT_EQ(f.stencil_mask, -1);
    EXPECT_EQ(f.culling, GL_BACK);
    EXPECT_EQ(f.alpha_test, -1);
    EXPECT_EQ(f.depth_test, 1);
    EXPECT_EQ(f.clear_depth, 1);
    EXPECT_EQ(f.ambient[0], 0.2f);
    // The parameters hold positions in their label lists, not GL constants; evaluate translates
    // them. Position 1 is therefore GL_FALSE here, though GL_FALSE itself is 0.
    set_int(render, 8, 1);   // "Red Color Mask" GL_FALSE
    set_int(render, 16, 9);  // clamped to the last label
    render.evaluate(0);
    EXPECT_EQ(render.fields().red_mask, GL_FALSE);
    EXPECT_EQ(render.fields().depth_function, GL_ALWAYS);
}

// Lists the ids of the top-level chunks without reading their contents. The loop ends at any
// status other than kOk, so a damaged chunk looks like the end of the data; callers check the
// number of ids for that reason.
std::vector<uint32_t> chunk_ids(const std::vector<uint8_t>& bytes) {
    MemoryChunkReader reader;
    reader.open_memory(bytes.data(), bytes.size(), "", 0);
    std::vector<uint32_t> ids;
    while (reader.open_chunk() == chunk_status::kOk) {
        ids.push_back(reader.get_chunk_id());
        EXPECT_EQ(reader.get_chunk_version(), 2u);
        reader.close_top_chunk();
    }
    return ids;
}

// The writer is closed before its bytes are taken. The round-trip tests compare these bytes, which
// covers every stored value and flag at once.
std::vector<uint8_t> saved(Gizmo& gizmo) {
    ChunkWriter writer;
    writer.open_memory("", 0);
    gizmo.save(&writer);
    writer.close();
    return writer.data();
}

TEST(RenderGroup, StoresItsChunksInItsOwnOrderAndRoundTrips) {
    RenderGizmoC render;
    const auto ids = chunk_ids(saved(render));
    // One chunk more than the 48 parameters.
    ASSERT_EQ(ids.size(), 49u);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.begin() + 5),
              (std::vector<uint32_t>{0x1000, 0x3000, 0x5000, 0x7000, 0x8000}));
    const auto culling = std::find(ids.begin(), ids.end(), 0x9043u);
    ASSERT_NE(culling, ids.end());
    EXPECT_EQ(*(culling - 1), 0x9018u) << "Culling follows CullFace";
    EXPECT_EQ(*(culling + 1), 0x9019u);
    EXPECT_EQ(ids.back(), 0x9042u);

    // GL_FRONT differs from the default GL_BACK, so the loaded group can only show it if the value
    // really came through the chunk. The flag set next is checked by comparing the bytes.
    set_int(render, 46, 0);  // Culling GL_FRONT, stored in chunk 0x9043
    static_cast<IntParameter*>(render.find_parameter(46))->add_flags(parameter_flags::kAnimated);
    const auto bytes = saved(render);
    RenderGizmoC loaded;
    MemoryChunkReader reader;
    reader.open_memory(bytes.data(), bytes.size(), "", 0);
    // The group reads the children of the chunk it is given; wrap the bytes.
    ChunkWriter outer;
    outer.open_memory("", 0);
    outer.begin_chunk(0x2000, 1);
    outer.write(bytes.data(), uint32_t(bytes.size()));
    outer.end_chunk();
    outer.close();
    MemoryChunkReader wrapped;
    wrapped.open_memory(outer.data().data(), outer.data().size(), "", 0);
    ASSERT_EQ(wrapped.open_chunk(), chunk_status::kOk);
    ASSERT_EQ(loaded.load(&wrapped), chunk_status::kOk);
    EXPECT_EQ(saved(loaded), bytes);
    // Loading fills in parameters; the fields are worked out from them by evaluate.
    loaded.evaluate(0);
    EXPECT_EQ(loaded.fields().culling, GL_FRONT);
}

TEST(BlurGroup, StoresEveryParameterInIdOrderAndRoundTrips) {
    BlurGizmoC blur;
    set_int(blur, 15, 7);
    set_float(blur, 16, -12.5f);
    const auto bytes = saved(blur);
    const auto ids = chunk_ids(bytes);
    // 42 parameters and one chunk ahead of them, so ids[k + 1] is 0x2000 + k for parameter k.
    ASSERT_EQ(ids.size(), 43u);
    EXPECT_EQ(ids[1], 0x2000u);
    EXPECT_EQ(ids.back(), 0x2000u + 41);
    ChunkWriter outer;
    outer.open_memory("", 0);
    // load reads the children of the chunk that is open, so the saved bytes are wrapped in a
    // parent and the parent is opened first. Its id is not among those the group itself writes
    // first.
    outer.begin_chunk(0x4000, 1);
    outer.write(bytes.data(), uint32_t(bytes.size()));
    outer.end_chunk();
    outer.close();
    MemoryChunkReader reader;
    reader.open_memory(outer.data().data(), outer.data().size(), "", 0);
    ASSERT_EQ(reader.open_chunk(), chunk_status::kOk);
    BlurGizmoC loaded;
    ASSERT_EQ(loaded.load(&reader), chunk_status::kOk);
    EXPECT_EQ(saved(loaded), bytes);
}

}  // namespace
}  // namespace vistrada
