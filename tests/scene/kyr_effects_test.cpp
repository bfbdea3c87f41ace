// The procedural effect states without a graphics library: what each one
// generates (read back through a recording draw interface), the marching
// cubes tables and cells, the curves, the offset patterns, their records and
// properties, and bad values clamped.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>

#include "base/shared_random.h"
#include "scene/animation/kyr_rada_controller.h"
#include "scene/effects/billboards/kyr_effect_billboard.h"
#include "scene/effects/billboards/kyr_effect_billboard_with_trail.h"
#include "scene/effects/billboards/kyr_effect_stream.h"
#include "scene/effects/curves/kyr_effect_tcb_curve_field.h"
#include "scene/effects/curves/kyr_effect_tcb_curve_morph.h"
#include "scene/effects/curves/kyr_tcb_curve.h"
#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_draw_counter.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/effects/surfaces/kyr_effect_metaballs.h"
#include "scene/effects/surfaces/kyr_effect_spikes.h"
#include "scene/effects/surfaces/kyr_marching_cubes.h"
#include "scene/effects/textures/kyr_effect_tex_displacement.h"
#include "scene/effects/textures/kyr_effect_tex_transformer.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_material_state.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

// ---- A draw interface that records ----------------------------------------

class RecordingDraws : public KyrEffectDrawCounter {
public:
    // Holds its own copy of the vertices, so a test can still read one draw after the same effect
    // has generated the next. The vector's size is the count times the floats of one vertex in
    // that format.
    struct Batch {
        uint32_t format;
        uint32_t mode;
        std::vector<float> floats;
        int32_t count;
    };
    struct LineVertex {
        float rgba[4];
        KyrVector3f p;
    };

    void DrawInterleaved(uint32_t format, uint32_t mode, const float* vertices, int32_t count) override {
        KyrEffectDrawCounter::DrawInterleaved(format, mode, vertices, count);
        // The count is in vertices, so the length to copy depends on the format: with kT2fN3fV3f a
        // vertex is 2 + 3 + 3 = 8 floats, and 48 vertices give 384. The count must be zero or
        // more, since a negative one would turn into a huge size here.
        const size_t floats = size_t(count) * size_t(FloatsPerVertex(format));
        batches.push_back({format, mode, std::vector<float>(vertices, vertices + floats), count});
    }
    void Begin(uint32_t mode) override {
        KyrEffectDrawCounter::Begin(mode);
        // Opens a fresh list for the vertices that follow. Vertex3f appends to the last list, so a
        // vertex sent before the first Begin would have nowhere to go.
        strips.emplace_back();
        calls.push_back("begin " + std::to_string(mode));
    }
    void End() override {
        KyrEffectDrawCounter::End();
        calls.push_back("end");
    }
    // Keeps the current colour until the next call, also across Begin and End. Vertex3f stamps it
    // on each vertex, which is how the tests read the fading alphas.
    void Color4f(float r, float g, float b, float a) override { color = {r, g, b, a}; }
    void Vertex3f(float x, float y, float z) override {
        KyrEffectDrawCounter::Vertex3f(x, y, z);
        strips.back().push_back({{color[0], color[1], color[2], color[3]}, {x, y, z}});
    }
    // Only the call is logged. PopAttrib does not bring back the enabled set, so a test that looks
    // at enabled sees the explicit Enable and Disable calls and nothing else.
    void PushAttrib(uint32_t groups) override { calls.push_back("push attrib " + std::to_string(groups)); }
    void PopAttrib() override { calls.push_back("pop attrib"); }
    void Enable(uint32_t c) override {
        calls.push_back("enable " + std::to_string(c));
        enabled.insert(c);
    }
    void Disable(uint32_t c) override {
        calls.push_back("disable " + std::to_string(c));
        enabled.erase(c);
    }
    // Answers from one set for the whole interface, not one per texture unit. After a Disable on
    // unit 1, a question asked on unit 0 gets false as well.
    bool IsEnabled(uint32_t c) override { return enabled.count(c) > 0; }
    // The matrix calls below are logged without touching model_view, so what an effect reads here
    // is what the test put in, the identity by default. The layout is column by column: the view's
    // right axis is at elements 0, 4 and 8.
    void GetModelView(float out[16]) override { std::copy_n(model_view, 16, out); }
    void MatrixMode(uint32_t stack) override { calls.push_back("matrix mode " + std::to_string(stack)); }
    void PushMatrix() override { calls.push_back("push matrix"); }
    void PopMatrix() override { calls.push_back("pop matrix"); }
    void LoadIdentity() override { calls.push_back("identity"); }
    void LoadMatrix(const float*) override { calls.push_back("load matrix"); }
    void Translate(float x, float y, float z) override { calls.push_back(Call("T", x, y, z)); }
    void Rotate(float d, float x, float y, float z) override { calls.push_back(Call("R" + Num(d), x, y, z)); }
    void Scale(float x, float y, float z) override { calls.push_back(Call("S", x, y, z)); }
    int32_t TextureUnitLimit() override { return units; }
    void ActiveTexture(int32_t unit) override { calls.push_back("unit " + std::to_string(unit)); }

    // The vertex positions of the last batch.
    std::vector<KyrVector3f> Positions(size_t batch = SIZE_MAX) const {
        // SIZE_MAX picks the most recent draw, so at least one batch must have been recorded
        // before the default argument is used.
        const Batch& b = batch == SIZE_MAX ? batches.back() : batches[batch];
        const int32_t stride = FloatsPerVertex(b.format);
        std::vector<KyrVector3f> out;
        for (int32_t v = 0; v < b.count; ++v) {
            // Relies on the position being the last three floats of a vertex, whatever comes
            // before it. With a stride of 8, vertex 1 starts at float 8 and its position at 8 + 8
            // - 3 = 13.
            const float* p = &b.floats[size_t(v * stride + stride - 3)];
            out.push_back({p[0], p[1], p[2]});
        }
        return out;
    }

    std::vector<Batch> batches;
    std::vector<std::vector<LineVertex>> strips;
    std::vector<std::string> calls;
    std::set<uint32_t> enabled;
    std::array<float, 4> color{};
    float model_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A test changes this before PublishEffect to play hardware with more or fewer texture units.
    int32_t units = 1;

private:
    // The %g form drops trailing zeros, so a rotation by 10 about x is logged as R10(1,0,0) and
    // the expected strings in the tests can be written by hand.
    static std::string Num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    static std::string Call(const std::string& name, float x, float y, float z) {
        return name + "(" + Num(x) + "," + Num(y) + "," + Num(z) + ")";
    }
};

// Puts the recorder in place of the process-wide draw interface for the length of one test. The
// test framework builds a new fixture for each test, so the logs start empty, and TearDown must
// uninstall the recorder because the global pointer would otherwise outlive it.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override { KyrEffectDrawApi::Install(&draws); }
    void TearDown() override { KyrEffectDrawApi::Install(nullptr); }

    RecordingDraws draws;
};

// A mesh of the given positions (normals given or +z), as one triangle list
// over the first three.
KyrTriMesh* MakeMesh(std::vector<KyrVector3f> positions, std::vector<KyrVector3f> normals = {}) {
    if (normals.empty()) normals.assign(positions.size(), {0, 0, 1});
    // Taken before the positions are moved into their container, after which the vector can no
    // longer be relied on for its size.
    const auto count = int32_t(positions.size());
    auto* mesh = new KyrTriMesh();
    mesh->SetData(count, new KyrSmartVector3fDataContainer(std::move(positions)),
                  new KyrSmartVector3fDataContainer(std::move(normals)), nullptr);
    // With fewer than three positions the mesh has vertices but no triangles, which is enough for
    // the effects that work on points. With more than three it still has one triangle, so a draw
    // of the mesh counts as exactly one.
    if (count >= 3) mesh->SetTriangles(1, new KyrSmartIntDataContainer({0, 1, 2}));
    return mesh;
}

// The four corners are distinct, so point-based effects find four points, while the triangle list
// covers just the first three. Tests that count triangles or points depend on both numbers.
KyrTriMesh* MakeQuadMesh() { return MakeMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}); }

// The tolerance is absolute and applies to each component by itself. Failures do not end the test,
// so all three components are reported.
void ExpectNear(const KyrVector3f& a, const KyrVector3f& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A track that writes its time into the float its param ID names.
class TimeTrack : public KyrRadaController {
public:
    TimeTrack(int32_t param_id, float min_time, float max_time) {
        SetParamID(param_id);
        SetTimeRange(min_time, max_time);
    }
    // Counts the call before looking for the property, so a track whose ID the target lacks still
    // shows that it ran. The null check is what makes such a track harmless.
    bool Update(float time) override {
        ++updates;
        if (auto* field = static_cast<float*>(PropertyOfSize(4))) *field = time;
        return true;
    }
    int updates = 0;
};

// A track that moves its spatial along x at one unit a second.
class MoveTrack : public KyrRadaController {
public:
    MoveTrack() { SetParamID(int32_t(KyrSpatial::kPropertyLocalTranslate)); }
    bool Update(float time) override {
        // Writes the whole vector, 12 bytes for three floats, so y and z are reset to zero on each
        // update. At time 2 the spatial stands at (2, 0, 0), which lets the trail test read a time
        // back from an x position.
        if (auto* translate = static_cast<KyrVector3f*>(PropertyOfSize(12))) *translate = {time, 0, 0};
        return true;
    }
};

// Saves the object, loads it into a new stream, and saves the loaded copy again to compare bytes.
// The comparison covers what the record contains without naming fields, but a member that is not
// stored passes unnoticed, so callers check such values themselves. The returned reference keeps
// the loaded object alive after the local stream is gone.
template <class T>
KyrRef<T> RoundTrip(T* object) {
    const std::vector<uint8_t> body = testing::SaveBody(object);
    KyrStream stream;
    EXPECT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    KyrRef<T> loaded = KyrCast<T>(stream.GetObjectAt(0));
    EXPECT_NE(loaded.Get(), nullptr);
    if (loaded) {
        EXPECT_EQ(testing::SaveBody(loaded.Get()), body);
    }
    return loaded;
}

// ---- Records, properties and effect types, as a table ----------------------

struct EffectCase {
    const char* name;
    // Returns a new, unowned object on each call. The caller has to put it into a reference or
    // attach it at once, or it leaks.
    std::function<KyrEffectState*()> make;
    int32_t effect_type;
    int32_t own_bytes;  // stored after the effect state's fields
    // The highest property ID the class answers to. The test asks for the next one as well and
    // expects null, so adding a property to a class means raising this number.
    uint32_t last_property;
    // A stored field away from its default and the property that holds it.
    std::function<void(KyrEffectState&)> change;
    // Must name a float, because the test reads it through a float pointer. It is not read when
    // change is null.
    uint32_t changed_property;
};

// For the metaballs, 8 * 28 is eight balls of 28 bytes: enabled and radius at 4 each, a pair of
// floats at 8 and the centre at 12. Each ball takes seven consecutive property IDs from 10253 on,
// so the centre's z of ball 7 is 10253 + 7 * 7 + 6 = 10253 + 55, the last ID of the class.
const EffectCase kEffects[] = {
    {"spikes", [] { return new KyrEffectSpikes(); }, 4, 35, 10253,
     [](KyrEffectState& e) { static_cast<KyrEffectSpikes&>(e).b.size_y = 7.5f; }, 10245},
    {"metaballs", [] { return new KyrEffectMetaballs(); }, 3, 12 + 12 + 1 + 12 + 12 + 8 * 28, 10253 + 55,
     [](KyrEffectState& e) { static_cast<KyrEffectMetaballs&>(e).balls[7].center.z = 3.0f; }, 10253 + 55},
    {"stream", [] { return new KyrEffectStream(); }, 2, 68, 10254,
     [](KyrEffectState& e) { static_cast<KyrEffectStream&>(e).color_factor.g = 0.25f; }, 10253},
    {"billboard", [] { return new KyrEffectBillboard(); }, 1, 12, 10242,
     [](KyrEffectState& e) { static_cast<KyrEffectBillboard&>(e).angle = 30.0f; }, 10242},
    {"billboard with trail", [] { return new KyrEffectBillboardWithTrail(); }, 6, 56, 10251,
     [](KyrEffectState& e) { static_cast<KyrEffectBillboardWithTrail&>(e).offset_speed = 2.0f; }, 10250},
    {"curve field", [] { return new KyrEffectTCBCurveField(); }, 7, 56, 10253,
     [](KyrEffectState& e) { static_cast<KyrEffectTCBCurveField&>(e).bias = 0.5f; }, 10248},
    {"curve morph", [] { return new KyrEffectTCBCurveMorph(); }, 8, 60, 10254,
     [](KyrEffectState& e) { static_cast<KyrEffectTCBCurveMorph&>(e).morph_position = 2.5f; }, 10254},
    {"texture displacement", [] { return new KyrEffectTexDisplacement(); }, 5, 53, 10249,
     [](KyrEffectState& e) { static_cast<KyrEffectTexDisplacement&>(e).height_scale = 4.0f; }, 10245},
    {"texture transformer", [] { return new KyrEffectTexTransformer(); }, 9, 0, 10251, nullptr, 0},
};

TEST(ProceduralEffects, LoadSaveBackByteForByteWithTheirPropertiesAndTypes) {
    for (const EffectCase& c : kEffects) {
        SCOPED_TRACE(c.name);
        KyrRef<KyrEffectState> effect = c.make();
        EXPECT_EQ(effect->GetEffectType(), c.effect_type);
        EXPECT_TRUE(effect->IsDerived(kKyrEffectStateType));
        // The stored size is the effect state's and the class's own bytes.
        KyrRef<KyrEffectModel> bare = new KyrEffectModel();
        // The record contains the type name, so a longer name makes a longer record. The
        // difference to the plain model's name is taken out: KyrEffectSpikes has 15 letters
        // against 14, which accounts for one byte that is not a field.
        const auto name_bytes = int32_t(std::strlen(effect->GetType().GetName()) - std::strlen("KyrEffectModel"));
        EXPECT_EQ(effect->DiskUsed() - bare->DiskUsed() - name_bytes, c.own_bytes);
        // Every property id of the class's range is offered, none after it.
        EXPECT_NE(effect->GetProperty(10240), nullptr);
        // The range is probed at its first ID, its last ID and one past the end. The IDs between
        // are not asked for here.
        EXPECT_NE(effect->GetProperty(c.last_property), nullptr);
        EXPECT_EQ(effect->GetProperty(c.last_property + 1), nullptr);
        if (c.change) {
            // The field is moved off its default before saving. With the default left in, a loader
            // that skipped the field would still give the right answer.
            c.change(*effect);
            KyrRef<KyrEffectState> loaded = RoundTrip(effect.Get());
            ASSERT_TRUE(loaded);
            EXPECT_EQ(*static_cast<float*>(loaded->GetProperty(c.changed_property)),
                      *static_cast<float*>(effect->GetProperty(c.changed_property)));
        } else {
            // Fields that are not stored come back at their defaults.
            auto& transformer = static_cast<KyrEffectTexTransformer&>(*effect);
            transformer.scale.x = 3.0f;
            // The byte comparison inside RoundTrip passes even though scale.x was changed, because
            // the class stores no bytes of its own. The loaded object therefore shows the
            // constructor's 1 and not the 3.
            KyrRef<KyrEffectTexTransformer> loaded = RoundTrip(&transformer);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->scale.x, 1.0f);
        }
    }
}

TEST(ProceduralEffects, AttachedToAMeshTheyLoadWithTheirTarget) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    // One effect of each class hangs on a single mesh, so the record has to link a list of mixed
    // types as well as store the effects themselves.
    for (const EffectCase& c : kEffects) mesh->AttachEffect(c.make());
    const std::vector<uint8_t> body = testing::SaveBody(mesh.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* loaded = KyrCast<KyrTriMesh>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    // Adding up the type numbers makes the check independent of the order in which the mesh lists
    // its effects. The nine types give 45, and a lost effect lowers the sum.
    int32_t type_sum = 0;
    for (KyrEffectState* e = loaded->GetEffects(); e; e = e->GetNext()) {
        EXPECT_EQ(e->GetTarget(), loaded);
        type_sum += e->GetEffectType();
    }
    EXPECT_EQ(type_sum, 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9);
    EXPECT_EQ(testing::SaveBody(loaded), body);
}

TEST(ProceduralEffects, StringTreesShowTheLabelsTheirClassesHave) {
    auto lines = [](const KyrObject& object) {
        // Skips the first string and copies the rest, so the returned lines stay valid after the
        // tree is released. What remains are the lines of labelled values.
        const auto tree = object.BuildStringTree(true);
        return std::vector<std::string>(tree->GetStrings().begin() + 1, tree->GetStrings().end());
    };
    KyrRef<KyrEffectStream> stream = new KyrEffectStream();
    const auto stream_lines = lines(*stream);
    // An assertion rather than an expectation, because front and back in the next lines need a
    // list that is not empty.
    ASSERT_EQ(stream_lines.size(), 10u);
    EXPECT_EQ(stream_lines.front(), "flares = 100");
    // Compares the start of the line only: rfind with position 0 finds the text at the very
    // beginning or not at all. The number after the label is left open.
    EXPECT_EQ(stream_lines.back().rfind("time shift = ", 0), 0u);
    KyrRef<KyrEffectBillboard> billboard = new KyrEffectBillboard();
    EXPECT_EQ(lines(*billboard).size(), 3u);
    KyrRef<KyrEffectSpikes> spikes = new KyrEffectSpikes();
    EXPECT_EQ(lines(*spikes).front(), "spikes count = 0");
    EXPECT_EQ(lines(*spikes).back(), "smooth normals = false");
    for (KyrEffectState* plain : std::initializer_list<KyrEffectState*>{
             new KyrEffectTCBCurveField(), new KyrEffectTCBCurveMorph(), new KyrEffectTexDisplacement(),
             new KyrEffectTexTransformer(), new KyrEffectBillboardWithTrail()}) {
        // Takes ownership of the new effect, so it is released at the end of its turn in the loop.
        KyrRef<KyrEffectState> held = plain;
        EXPECT_TRUE(lines(*plain).empty()) << plain->GetType().GetName();
    }
}

TEST_F(EffectTest, TracksNamingPropertiesAnEffectLacksChangeNothing) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* billboard = new KyrEffectBillboard();
    mesh->AttachEffect(billboard);
    // The billboard's IDs end at 10242, so 10299 finds nothing, while 10240 is its size_x. Both
    // tracks run at time 0.5: one counts its update and writes nowhere, the other sets size_x to
    // 0.5, and size_y keeps its default of 100.
    auto* lacking = new TimeTrack(10299, 0, 1);
    auto* size = new TimeTrack(10240, 0, 1);
    billboard->AttachController(lacking);
    billboard->AttachController(size);
    billboard->UpdateEffect(0.5f);
    EXPECT_EQ(lacking->updates, 1);
    EXPECT_EQ(billboard->size_x, 0.5f);
    EXPECT_EQ(billboard->size_y, 100.0f);
}

// ---- Marching cubes ----------------------------------------------------------

// The faces of the cube as corner quadruples (each side of the case order).
constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

// An edge belongs to a face when both of its end corners do. Edge 0 joins corners 0 and 1, so it
// lies on {0, 1, 2, 3} and on {0, 1, 5, 4}: a cube edge is shared by two faces.
bool EdgeOnFace(int edge, const int (&face)[4]) {
    auto has = [&](int corner) { return std::find(face, face + 4, corner) != face + 4; };
    return has(kKyrCubeEdgeCorners[edge][0]) && has(kKyrCubeEdgeCorners[edge][1]);
}

// Checks the two tables against each other and against geometry for the 256 corner patterns,
// rather than against a second copy of the numbers. Bit c of the index is set when corner c is
// below the level. For index 1, edges 0, 3 and 8 leave corner 0, so the edge mask must be 1 + 8 +
// 256 = 265.
TEST(MarchingCubes, EveryCaseClosesItsSurfaceAgainstItsNeighbours) {
    for (int index = 0; index < 256; ++index) {
        SCOPED_TRACE(index);
        // Edges whose corners lie on both sides of the iso level.
        uint32_t crossing = 0;
        for (int e = 0; e < 12; ++e) {
            const bool a = index & (1 << kKyrCubeEdgeCorners[e][0]);
            const bool b = index & (1 << kKyrCubeEdgeCorners[e][1]);
            if (a != b) crossing |= 1u << e;
        }
        EXPECT_EQ(kKyrMarchingCubesEdges[index], crossing);
        // Triangle sides: shared ones twice with opposite directions, the
        // rest on the cube's faces.
        std::map<std::pair<int, int>, int> directed;
        uint32_t used = 0;
        const int8_t* row = kKyrMarchingCubesTriangles[index];
        int i = 0;
        // A row lists edge numbers in threes and stops at the first negative entry or after 16
        // entries. The step of three keeps i at the start of a triangle.
        for (; i < 16 && row[i] >= 0; i += 3) {
            for (int k = 0; k < 3; ++k) {
                // Stops the test before a bad entry is used as a shift count or as an index into
                // the edge table further down.
                ASSERT_LT(row[i + k], 12);
                used |= 1u << row[i + k];
                // The key keeps the direction, so a side walked from edge 0 to edge 3 and one from
                // 3 to 0 are two entries. Two neighbouring triangles with the same winding walk
                // their common side in opposite directions.
                ++directed[{row[i + k], row[i + (k + 1) % 3]}];
            }
        }
        EXPECT_EQ(used, crossing);
        std::map<int, std::vector<std::pair<int, int>>> border_by_face;
        for (const auto& [side, count] : directed) {
            // The same side twice in one direction would mean overlapping triangles or a flipped
            // winding.
            EXPECT_EQ(count, 1);
            if (directed.count({side.second, side.first})) continue;  // inside the patch
            // A side with no partner is the rim of the patch and has to lie on a cube face, where
            // the next cube continues it. Two different cube edges share at most one face, so the
            // count is 1, and 0 would be a hole inside the cube.
            int faces_holding = 0;
            for (int f = 0; f < 6; ++f)
                if (EdgeOnFace(side.first, kFaces[f]) && EdgeOnFace(side.second, kFaces[f])) {
                    border_by_face[f].push_back(side);
                    ++faces_holding;
                }
            EXPECT_EQ(faces_holding, 1) << side.first << "-" << side.second;
        }
        // Each face's border joins exactly the crossing edges of that face, as
        // the neighbouring cube sharing the face sees them.
        for (int f = 0; f < 6; ++f) {
            // A multiset also notices repetition. On a face with two crossings the rim is one
            // segment and each crossing appears once. A crossing used by two segments, or by none,
            // makes the sets differ. Crossings depend on corner values alone, so both cubes at a
            // face agree on them.
            std::multiset<int> ends;
            for (const auto& [a, b] : border_by_face[f]) ends.insert({a, b});
            std::multiset<int> face_crossings;
            for (int e = 0; e < 12; ++e)
                if ((crossing & (1u << e)) && EdgeOnFace(e, kFaces[f])) face_crossings.insert(e);
            EXPECT_EQ(ends, face_crossings) << "face " << f;
        }
    }
}

// Eight samples at the corners of the unit cube in the case order.
struct Cell {
    KyrFieldPoint points[8];
    // Points into this object's own array, so a Cell must stay where it was built: a copy would
    // still refer to the samples of the first one.
    const KyrFieldPoint* corners[8];

    explicit Cell(const float (&values)[8]) {
        constexpr int kOffsets[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},
                                        {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
        for (int c = 0; c < 8; ++c) {
            points[c].position = {float(kOffsets[c][0]), float(kOffsets[c][1]), float(kOffsets[c][2])};
            points[c].value = values[c];
            // Gives corner c a gradient of c along x, so the normal of a vertex tells which
            // corners were blended and how far. On edge 3, from corner 3 to corner 0 at three
            // quarters, it is 3 * 0.25 + 0 * 0.75 = 0.75.
            points[c].gradient = {float(c), 0, 0};
            corners[c] = &points[c];
        }
    }
    std::vector<float> Polygonise(float iso) {
        // The buffer starts at the largest size one cube can fill, and PolygoniseCube writes into
        // it without knowing its length. The returned number of floats then cuts it down to what
        // was written.
        std::vector<float> out(kKyrMaxCubeFloats);
        out.resize(size_t(PolygoniseCube(corners, iso, out.data())));
        return out;
    }
};

TEST(MarchingCubes, HandWorkedCells) {
    // Only corner 0 below the level: one triangle on edges 0, 8 and 3,
    // emitted 0, 3, 8; edge 0 crossed a quarter of the way (0 → 4 at 1).
    Cell one({0, 4, 4, 4, 2, 4, 4, 4});
    const std::vector<float> triangle = one.Polygonise(1.0f);
    // Three vertices of six floats each, the normal first and then the position. The two triangles
    // of the half-and-half cell below take 36 in the same way.
    ASSERT_EQ(triangle.size(), 18u);
    // For the first row, the value goes from 0 to 4 and the level is 1, so the crossing is at 1 /
    // 4. That gives z = 0.25, and the normal 0 * 0.75 + 1 * 0.25 = 0.25.
    const float expected[3][6] = {
        {0.25f, 0, 0, 0, 0, 0.25f},  // edge 0: corners 0 → 1 (along z), normal 0 → 1
        {0.75f, 0, 0, 0, 0.25f, 0},  // edge 3: corners 3 → 0, crossed at 3/4
        {2.0f, 0, 0, 0.5f, 0, 0},    // edge 8: corners 0 → 4, value 0 → 2, half-way
    };
    for (int v = 0; v < 3; ++v)
        for (int f = 0; f < 6; ++f) EXPECT_FLOAT_EQ(triangle[size_t(v * 6 + f)], expected[v][f]) << v << "," << f;

    // A face below, the opposite above: two triangles halving the cube.
    EXPECT_EQ(Cell({0, 0, 0, 0, 2, 2, 2, 2}).Polygonise(1.0f).size(), 36u);
    // All below or all above: nothing.
    EXPECT_TRUE(Cell({0, 0, 0, 0, 0, 0, 0, 0}).Polygonise(1.0f).empty());
    EXPECT_TRUE(Cell({5, 5, 5, 5, 5, 5, 5, 5}).Polygonise(1.0f).empty());
    // A value exactly at the level is not below it.
    EXPECT_TRUE(Cell({1, 1, 1, 1, 1, 1, 1, 1}).Polygonise(1.0f).empty());
}

// ---- Metaballs ---------------------------------------------------------------

KyrEffectMetaballs* OneBall(int32_t resolution, float radius) {
    auto* balls = new KyrEffectMetaballs();
    // Both are set because the drawn resolution is held to the maximum. Raising only the
    // resolution would leave the default maximum in charge of the grid.
    balls->max_resolution = balls->resolution = {resolution, resolution, resolution};
    balls->balls[0] = {1, radius, {0, 0}, {0, 0, 0}};
    return balls;
}

TEST_F(EffectTest, OneMetaballIsAClosedSurfaceAtItsRadius) {
    KyrRef<KyrEffectMetaballs> balls = OneBall(24, 30.0f);
    // The update sizes the grid for the current resolution, so it has to come before the draw or
    // before any look at the grid points.
    balls->UpdateEffect(0.0f);
    ASSERT_TRUE(balls->DrawEffect());
    ASSERT_EQ(draws.batches.size(), 1u);
    EXPECT_EQ(draws.batches[0].mode, KyrEffectDrawApi::kTriangles);
    const std::vector<KyrVector3f> positions = draws.Positions(0);
    // Makes sure there is a real surface to examine. The loops below would pass without checking
    // anything if the list were empty.
    ASSERT_GT(positions.size(), 100u);
    // Every vertex is where s / q = 1: at the radius (the linear crossing
    // between grid points of spacing 100 / 24 errs a little inwards).
    for (const KyrVector3f& p : positions) EXPECT_NEAR(p.Length(), 30.0f, 1.0f);
    // Closed: welded by position, every triangle side is shared by exactly
    // two triangles, in opposite directions; and the winding faces outwards.
    // (A crossing reached from either end of its grid edge differs in the
    // last bits: vertices within 1e-3 are one.)
    std::map<std::tuple<long, long, long>, std::vector<std::pair<KyrVector3f, int>>> cells;
    int next_id = 0;
    // Gives points that lie within 1e-3 of each other the same number. Points are sorted into
    // cells 0.01 wide, and the 27 cells around a point are searched, because two nearly equal
    // points can fall on either side of a cell border. The cell is wider than the tolerance, so
    // one ring of neighbours is enough.
    auto id = [&](const KyrVector3f& p) {
        const long cx = std::lround(p.x * 100), cy = std::lround(p.y * 100), cz = std::lround(p.z * 100);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    const auto it = cells.find({cx + dx, cy + dy, cz + dz});
                    if (it == cells.end()) continue;
                    for (const auto& [q, known] : it->second)
                        if ((q - p).Length() < 1e-3f) return known;
                }
        cells[{cx, cy, cz}].push_back({p, next_id});
        return next_id++;
    };
    std::map<std::pair<int, int>, int> sides;
    int outward = 0;
    int triangles = 0;
    for (size_t t = 0; t + 2 < positions.size(); t += 3) {
        const int v[3] = {id(positions[t]), id(positions[t + 1]), id(positions[t + 2])};
        // When two corners are welded into one, the triangle has no area. Its sides would point
        // from a vertex to itself or run both ways at once, and the count of shared sides would
        // come out wrong.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;  // a degenerate sliver
        for (int k = 0; k < 3; ++k) ++sides[{v[k], v[(k + 1) % 3]}];
        const KyrVector3f normal = (positions[t + 1] - positions[t]).Cross(positions[t + 2] - positions[t]);
        // Adds 1 for a triangle whose normal points away from the origin and takes 1 off
        // otherwise. Since the ball is centred there, the sum reaches plus or minus the number of
        // triangles only when they agree. The check below takes the absolute value, so it accepts
        // either direction as long as it is the same throughout.
        outward += normal.Dot(positions[t]) > 0 ? 1 : -1;
        ++triangles;
    }
    for (const auto& [side, count] : sides) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(sides.count({side.second, side.first}), 1u);
    }
    EXPECT_EQ(std::abs(outward), triangles) << "consistent winding";
    // The normals (gradients) point away from the centre.
    const std::vector<float>& floats = draws.batches[0].floats;
    // A vertex starts with its normal here, so the first three floats are the gradient at the
    // first vertex. It is compared with that vertex's own position, which points away from the
    // centre.
    const KyrVector3f n{floats[0], floats[1], floats[2]};
    EXPECT_GT(n.Dot(positions[0]), 0.0f);
}

TEST_F(EffectTest, MetaballGridFollowsResolutionWithoutReallocating) {
    KyrRef<KyrEffectMetaballs> balls = OneBall(8, 10.0f);
    balls->resolution = {20, 20, 20};  // above the maximum: drawn at the maximum
    balls->UpdateEffect(0.0f);
    EXPECT_EQ(balls->resolution, (std::array<int32_t, 3>{8, 8, 8}));
    EXPECT_EQ(balls->BuiltResolution(), (std::array<int32_t, 3>{8, 8, 8}));
    // Remembered to show that a smaller resolution reuses the memory. The grid of 8 by 8 by 8
    // cells has 9 * 9 * 9 = 729 points, and 4 by 6 by 8 needs 5 * 7 * 9 = 315, which fit into the
    // same block.
    const KyrFieldPoint* storage = balls->GridPoints().data();
    balls->resolution = {4, 6, 8};
    balls->UpdateEffect(0.1f);
    EXPECT_EQ(balls->GridPoints().data(), storage);
    EXPECT_EQ(balls->BuiltResolution(), (std::array<int32_t, 3>{4, 6, 8}));
    // Grid point (i, j, k) at (sx·i/nx − sx/2, ...): the last one in a corner.
    const KyrFieldPoint& last = balls->GridPoints()[(4 * 7 + 6) * 9 + 8];
    ExpectNear(last.position, {50, 50, 50});
    // A grid point at a ball's centre gets s / 0.001.
    balls->resolution = {2, 2, 2};
    balls->UpdateEffect(0.2f);
    // Fills in the field values without drawing. With two cells a side the middle point has index
    // (1 * 3 + 1) * 3 + 1 = 13 and lies exactly on the ball's centre. The squared radius is 100
    // and the squared distance 0, so the divisor is held at 0.001 and the value is 100000 instead
    // of a division by zero.
    balls->EvaluateField();
    EXPECT_FLOAT_EQ(balls->GridPoints()[(1 * 3 + 1) * 3 + 1].value, 100.0f / 0.001f);
    // A resolution below 1 makes the grid invalid: nothing drawn, false.
    balls->resolution = {0, 2, 2};
    balls->UpdateEffect(0.3f);
    EXPECT_FALSE(balls->DrawEffect());
    // Changing the size reallocates (positions move); a maximum below 1 frees.
    balls->max_resolution = {0, 4, 4};
    // One axis below 1 is enough to release the whole grid, although the other two maxima are
    // valid.
    balls->UpdateEffect(0.4f);
    EXPECT_TRUE(balls->GridPoints().empty());
}

TEST_F(EffectTest, MetaballsClampHostileSizesAndIgnoreDisabledBalls) {
    KyrRef<KyrEffectMetaballs> balls = OneBall(INT32_MAX, 10.0f);
    balls->UpdateEffect(0.0f);
    // kMaxResolution limits the cells along an axis, and each axis has one more point than cells.
    // The largest request an int can express still ends at this size.
    const size_t side = KyrEffectMetaballs::kMaxResolution + 1;
    EXPECT_EQ(balls->GridPoints().size(), side * side * side);
    KyrRef<KyrEffectMetaballs> off = OneBall(8, 10.0f);
    off->balls[0].enabled = 2;  // only exactly 1 counts
    off->UpdateEffect(0.0f);
    // The grid is valid here, so zero vertices come from the ball being ignored and not from a
    // refused grid. That sets this case apart from the negative resolution below, where the draw
    // itself returns false.
    EXPECT_EQ(off->Generate(), 0);
    KyrRef<KyrEffectMetaballs> negative = OneBall(-5, 10.0f);
    negative->UpdateEffect(0.0f);
    EXPECT_FALSE(negative->DrawEffect());
}

TEST_F(EffectTest, ManyEffectsTogetherStayWithinTheBudget) {
    // Measured first so that the limit is relative to whatever is in use already, and so that the
    // end of the test can show that the amount returns to the same number.
    const size_t before = KyrEffectBudget::InUse();
    // 16 MiB is 16,777,216 bytes. One grid takes 65 * 65 * 65 * 28 = 7,689,500, two take
    // 15,379,000, and the 1,398,216 left are too few for the third.
    KyrEffectBudget::SetLimit(before + (size_t(16) << 20));
    {
        // A 64³ grid takes 65³ points of 28 bytes, 7.7 MB: two fit, the third not.
        std::vector<KyrRef<KyrEffectMetaballs>> effects;
        int valid = 0;
        for (int i = 0; i < 3; ++i) {
            effects.push_back(OneBall(64, 10.0f));
            effects.back()->UpdateEffect(0.0f);
            valid += effects.back()->IsGridValid();
        }
        EXPECT_EQ(valid, 2);
        EXPECT_FALSE(effects.back()->DrawEffect());
        // A stream that does not fit draws no flare.
        KyrRef<KyrNode> node = new KyrNode();
        auto* stream = new KyrEffectStream();
        node->AttachEffect(stream);
        stream->threads = 16;
        // 16 threads of 4096 flares are 65,536 quads. At four vertices of 12 floats that is about
        // 12.6 MB, far more than the two valid grids leave under the limit, so nothing is
        // generated.
        stream->flares = 4096;
        EXPECT_EQ(stream->GenerateFlares({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}), 0);
    }
    EXPECT_EQ(KyrEffectBudget::InUse(), before);  // given back with the effects
    // The limit is shared by the whole process, so leaving the small one behind would make effects
    // in later tests fail.
    KyrEffectBudget::SetLimit(KyrEffectBudget::kDefaultBytes);
}

TEST_F(EffectTest, MetaballTimeIsShiftedThenScaledForItsControllers) {
    KyrRef<KyrEffectMetaballs> balls = OneBall(4, 10.0f);
    balls->time_shift = 1.0f;
    balls->time_scale = 2.0f;
    auto* track = new TimeTrack(10254, 0, 10);  // ball 0's radius
    balls->AttachController(track);
    balls->UpdateEffect(0.5f);
    // (0.5 + 1) * 2 = 3. Scaling before shifting would give 0.5 * 2 + 1 = 2, so the value shows
    // the order. The track covers 0 to 10, which leaves 3 untouched.
    EXPECT_EQ(balls->balls[0].radius, 3.0f);
}

// ---- Spikes ------------------------------------------------------------------

TEST_F(EffectTest, SpikesStandOnEveryDistinctVertexWithThreeQuads) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* spikes = new KyrEffectSpikes();
    mesh->AttachEffect(spikes);
    ASSERT_TRUE(spikes->DrawEffect());
    ASSERT_EQ(draws.batches.size(), 1u);
    EXPECT_EQ(draws.batches[0].format, KyrEffectDrawApi::kT2fN3fV3f);
    EXPECT_EQ(draws.batches[0].mode, KyrEffectDrawApi::kQuads);
    // Each of the four vertices carries three quads of four corners. The spike of vertex i
    // therefore starts at position 12 * i, which the indices below use.
    EXPECT_EQ(draws.batches[0].count, 4 * 12);
    // Normal (0, 0, 1): u = (1, 0, 0), v = u × n = (0, −1, 0). Quad A of the
    // first spike, size 5: P − 2.5u − 2.5v first.
    const std::vector<KyrVector3f> p = draws.Positions();
    ExpectNear(p[0], {-1 - 2.5f, -1 + 2.5f, 0});
    ExpectNear(p[1], {-1 + 2.5f, -1 + 2.5f, 0});
    // Quad B lies along the normal: P − 2.5n − 2.5v.
    ExpectNear(p[4], {-1, -1 + 2.5f, -2.5f});
    // Quad C: P − 2.5u − 2.5n.
    ExpectNear(p[8], {-1 - 2.5f, -1, -2.5f});
    // The next spike stands on the second vertex.
    ExpectNear(p[12], {1 - 2.5f, -1 + 2.5f, 0});
    // Texture coordinates (0, 0), (1, 0), ...; a flip exchanges 0 and 1.
    EXPECT_EQ(draws.batches[0].floats[8], 1.0f);
    spikes->a.flip_x = true;
    // The draw is repeated with the flip set and lands in batch 1, while batch 0 keeps the
    // unflipped coordinates.
    spikes->DrawEffect();
    EXPECT_EQ(draws.batches[1].floats[0], 1.0f);
    EXPECT_EQ(draws.batches[1].floats[8], 0.0f);
}

TEST_F(EffectTest, SpikesOfOnePositionShareTheirSmoothNormal) {
    KyrRef<KyrTriMesh> mesh = MakeMesh({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    auto* spikes = new KyrEffectSpikes();
    mesh->AttachEffect(spikes);
    spikes->smooth_normals = true;
    spikes->DrawEffect();
    // Three vertices with the same position become one spike. Their normals along x, y and z add
    // up to (1, 1, 1), and at unit length each component is 1 / sqrt(3), about 0.577.
    ASSERT_EQ(spikes->Spikes().size(), 1u);
    const float third = 1.0f / std::sqrt(3.0f);
    ExpectNear(spikes->Spikes()[0].smooth_normal, {third, third, third});
    // Quad A takes the smooth normal.
    const std::vector<float>& floats = draws.batches[0].floats;
    ExpectNear({floats[2], floats[3], floats[4]}, {third, third, third});
}

TEST_F(EffectTest, SpikeAngleTurnsQuadsAAndCAboutTheNormal) {
    KyrRef<KyrTriMesh> mesh = MakeMesh({{0, 0, 0}});
    auto* spikes = new KyrEffectSpikes();
    mesh->AttachEffect(spikes);
    // With no extent along v, the corners of the quad lie on the u axis itself, so the positions
    // show the turn of u and nothing else.
    spikes->a.size_y = 0.0f;  // quad A as a line along u
    spikes->angle = 90.0f;
    spikes->DrawEffect();
    // u = (1, 0, 0) turned a quarter about +z: (0, 1, 0).
    const std::vector<KyrVector3f> p = draws.Positions();
    ExpectNear(p[0], {0, -2.5f, 0});
    ExpectNear(p[1], {0, 2.5f, 0});
}

TEST_F(EffectTest, SpikesFollowTheMeshAndCollapseWhereItShrank) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* spikes = new KyrEffectSpikes();
    mesh->AttachEffect(spikes);
    spikes->DrawEffect();
    // Writes straight into the mesh's vertices without telling the effect. The next draw has to
    // read the position again: vertex 1 at (5, 5, 0) puts the corner at position 12 at (2.5, 7.5,
    // 0).
    mesh->GetVertices()->Elements()[1] = {5, 5, 0};
    spikes->DrawEffect();
    ExpectNear(draws.Positions()[12], {5 - 2.5f, 5 + 2.5f, 0});
    // Only vertex 0 is left, but the spikes found in the first draw stay in the list, so 48
    // vertices are still sent. The spikes of the lost vertices put all their corners at the origin
    // and have no area.
    mesh->GetVertices()->SetQuantity(1);
    spikes->DrawEffect();
    ASSERT_EQ(draws.batches.back().count, 48);  // the spikes of the first draw
    for (size_t v = 12; v < 48; ++v) ExpectNear(draws.Positions()[v], {0, 0, 0});
    // On a node nothing is built or drawn.
    KyrRef<KyrNode> node = new KyrNode();
    auto* loose = new KyrEffectSpikes();
    node->AttachEffect(loose);
    // A node has no vertices to stand on. The draw still reports success, so a misplaced effect
    // does not count as an error.
    EXPECT_TRUE(loose->DrawEffect());
    EXPECT_FALSE(loose->IsBuilt());
}

// ---- Billboards ----------------------------------------------------------------

TEST_F(EffectTest, BillboardsFaceTheViewerFromTheModelViewMatrix) {
    // The first and third points have the same bits and become one. The second differs by the sign
    // bit of its x and stays separate, and (2, 0, 0) is the third, so its quad starts at vertex 8.
    KyrRef<KyrTriMesh> mesh = MakeMesh({{0, 0, 0}, {-0.0f, 0, 0}, {0, 0, 0}, {2, 0, 0}});
    auto* billboard = new KyrEffectBillboard();
    mesh->AttachEffect(billboard);
    billboard->size_x = 2.0f;
    billboard->size_y = 4.0f;
    // A view turned a quarter about y: the viewer's right is −z in model space.
    const float turned[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    // The matrix must be set before the draw, which takes the viewer's axes from it. The sizes 2
    // and 4 reach 1 along R and 2 along U from the point.
    std::copy_n(turned, 16, draws.model_view);
    ASSERT_TRUE(billboard->DrawEffect());
    // Zero and negative zero are different bit patterns: three points.
    EXPECT_EQ(billboard->Quads().PointCount(), 3);
    const std::vector<KyrVector3f> p = draws.Positions();
    ExpectNear(p[0], {0, -2, 1});   // P − R − 2U with R = (0, 0, −1)
    ExpectNear(p[2], {0, 2, -1});   // P + R + 2U
    ExpectNear(p[8], {2, -2, 1});   // the quad of (2, 0, 0)
    const std::vector<float>& floats = draws.batches[0].floats;
    ExpectNear({floats[2], floats[3], floats[4]}, {1, 0, 0});  // N = R × U
    // A point list, once built, stays when the mesh grows.
    mesh->SetData(5, new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(5, {9, 9, 9})), nullptr, nullptr);
    // The new mesh data has five equal points, so a rebuilt list would hold one. The count of 3
    // shows that the first list is still in use.
    billboard->DrawEffect();
    EXPECT_EQ(billboard->Quads().PointCount(), 3);
    // On a node: nothing, and success.
    KyrRef<KyrNode> node = new KyrNode();
    auto* loose = new KyrEffectBillboard();
    node->AttachEffect(loose);
    EXPECT_TRUE(loose->DrawEffect());
    EXPECT_EQ(loose->Quads().PointCount(), 0);
}

// Works on a matrix passed in, so no recorder is needed. A quarter turn about +z takes right from
// x to y and up from y to -x, while the normal stays.
TEST(BillboardFrame, AnAngleTurnsRightAndUpAboutTheViewNormal) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const KyrCameraFrame frame = CameraFrameOf(identity, 90.0f);
    ExpectNear(frame.normal, {0, 0, 1});
    ExpectNear(frame.right, {0, 1, 0});
    ExpectNear(frame.up, {-1, 0, 0});
}

// ---- Streams -----------------------------------------------------------------------

TEST_F(EffectTest, StreamsDrawTheirThreadsOfFlaresAlongZ) {
    KyrRef<KyrNode> node = new KyrNode();
    auto* stream = new KyrEffectStream();
    node->AttachEffect(stream);
    stream->UpdateEffect(1.0f);
    ASSERT_TRUE(stream->DrawEffect());
    ASSERT_EQ(draws.batches.size(), 1u);
    // The defaults are 8 threads of 100 flares, and each flare is a quad, so 3200 vertices go out
    // in a single batch.
    EXPECT_EQ(draws.batches[0].count, 8 * 100 * 4);
    // Flares lie within the stream's length along z, in hundredths, and
    // within radius + 1 (the wobble) plus half a flare of the thread origin.
    const std::vector<KyrVector3f> p = draws.Positions();
    for (size_t f = 0; f < p.size(); f += 4) {
        // Corners 0 and 2 of a quad are opposite each other, so their midpoint is the flare's
        // centre, whichever way the quad faces.
        const KyrVector3f centre = (p[f] + p[f + 2]) * 0.5f;
        EXPECT_GE(centre.z, -3.5f - 1e-3f);
        EXPECT_LE(centre.z, 100.0f + 3.5f);
        EXPECT_LE(std::fabs(centre.x), 10.0f + 1.0f + 4.0f);
    }
    // Same seed, same time: the same flares.
    stream->DrawEffect();
    // Exact equality, not a tolerance. It holds only if the random sequence is restarted for each
    // draw, so flares do not jump between frames.
    EXPECT_EQ(draws.batches[1].floats, draws.batches[0].floats);
    // The colour is the material's diffuse times the colour factor.
    auto* material = new KyrMaterialState();
    material->diffuse = {0.5f, 1.0f, 0.25f};
    node->SetState(material);
    stream->color_factor = {1.0f, 0.5f, 1.0f};
    stream->alpha = 0.75f;
    stream->DrawEffect();
    const float* rgba = &draws.batches[2].floats[2];
    // Each colour channel is a product, 0.5 * 1, 1 * 0.5 and 0.25 * 1, while the last value is the
    // stream's own alpha. The colour starts at float 2, after the two texture coordinates.
    EXPECT_EQ((std::vector<float>(rgba, rgba + 4)), (std::vector<float>{0.5f, 0.5f, 0.25f, 0.75f}));
    // The three bits add up to 8260. Being the first call of all, it shows that state is saved
    // before the effect changes any.
    EXPECT_EQ(draws.calls.front(), "push attrib " + std::to_string(0x2000 | 0x40 | 0x4));
}

// The place is start + time * speed in whole hundredths, with the remainder by the length in
// hundredths. For 10 + 5 * 20 = 110 and length 100, 11000 mod 10000 = 1000, which is 10. A sum
// beyond 32 bits becomes -2147483648, whose remainder is -3648, hence -36.48.
TEST(StreamFlares, PlacesRepeatWithTheLengthInHundredths) {
    EXPECT_FLOAT_EQ(KyrEffectStream::FlarePlace(10.0f, 0.0f, 20.0f, 100.0f), 10.0f);
    EXPECT_FLOAT_EQ(KyrEffectStream::FlarePlace(10.0f, 5.0f, 20.0f, 100.0f), 10.0f);  // 110 wraps to 10
    EXPECT_FLOAT_EQ(KyrEffectStream::FlarePlace(-30.0f, 0.0f, 1.0f, 100.0f), -30.0f);  // the dividend's sign
    // A length of 0.005 is half a hundredth and truncates to 0. A remainder by zero is undefined,
    // so the result is 0 instead.
    EXPECT_EQ(KyrEffectStream::FlarePlace(3.0f, 1.0f, 1.0f, 0.005f), 0.0f);            // no hundredths
    // Beyond 32 bits: the smallest integer, as the processor converts it.
    EXPECT_FLOAT_EQ(KyrEffectStream::FlarePlace(1e30f, 1e30f, 1e30f, 100.0f), -36.48f);
}

TEST_F(EffectTest, StreamsAreRefusedWithoutLengthOrTargetAndClampHugeCounts) {
    // Held by a reference but attached to nothing, so there is no target to draw on and the call
    // returns false.
    KyrRef<KyrEffectStream> loose = new KyrEffectStream();
    EXPECT_FALSE(loose->DrawEffect());
    KyrRef<KyrNode> node = new KyrNode();
    auto* stream = new KyrEffectStream();
    node->AttachEffect(stream);
    stream->length = 0.0f;
    EXPECT_FALSE(stream->DrawEffect());
    stream->length = 10.0f;
    stream->threads = 1000;
    stream->flares = INT32_MAX;
    EXPECT_TRUE(stream->DrawEffect());
    EXPECT_EQ(draws.batches.back().count, KyrEffectStream::kMaxThreads * KyrEffectStream::kMaxFlares * 4);
    // A negative count is treated as zero. The draw still goes through and records an empty batch,
    // unlike a zero length, which is refused.
    stream->threads = -3;
    stream->DrawEffect();
    EXPECT_EQ(draws.batches.back().count, 0);
}

TEST_F(EffectTest, StreamTracksSetEachFlareByItsPlaceAlongTheStream) {
    KyrRef<KyrNode> node = new KyrNode();
    auto* stream = new KyrEffectStream();
    node->AttachEffect(stream);
    stream->threads = 1;
    stream->flares = 50;
    auto* alpha = new TimeTrack(10254, 2.0f, 4.0f);  // alpha = 2 + 2u
    stream->AttachController(alpha);
    stream->UpdateEffect(0.0f);
    stream->DrawEffect();
    // One update comes from UpdateEffect and then one from each of the 50 flares. The track is run
    // again per flare because its value depends on the flare's place along the stream.
    EXPECT_EQ(alpha->updates, 1 + 50);
    const RecordingDraws::Batch& batch = draws.batches.back();
    for (int f = 0; f < 50; ++f) {
        // A vertex has 12 floats: two texture coordinates, four colour values, the normal and the
        // position. Float 5 is the alpha and float 11 the z, and adding 24 reaches the opposite
        // corner two vertices on.
        const float* v = &batch.floats[size_t(f * 4 * 12)];
        const float thread_origin_z = -3.0f * 10.0f * 0.01f;
        // Recovers the flare's share of the length from its centre. The thread starts at z = -0.3,
        // so a centre at 49.7 gives (49.7 + 0.3) / 100 = 0.5 and an expected alpha of 2 + 2 * 0.5
        // = 3.
        const float u = std::clamp(((v[11] + v[11 + 24]) * 0.5f - thread_origin_z) / 100.0f, 0.0f, 1.0f);
        EXPECT_NEAR(v[5], 2.0f + 2.0f * u, 1e-4f);
    }
}

// ---- Billboards with trail -------------------------------------------------------

TEST(TrailOffsets, PatternsTraceCirclesAndJumpOncePerUnitOfAngle) {
    using Trail = KyrEffectBillboardWithTrail;
    ExpectNear(Trail::Offset(0, 1.0f, 10.0f), {0, 0, 0});
    ExpectNear(Trail::Offset(14, 1.0f, 10.0f), {0, 0, 0});
    ExpectNear(Trail::Offset(1, 0.5f, 2.0f), {2 * std::sin(0.5f), 2 * std::cos(0.5f), 0});
    ExpectNear(Trail::Offset(3, 0.5f, 2.0f), {0, 2 * std::sin(0.5f), 2 * std::cos(0.5f)});
    ExpectNear(Trail::Offset(6, 0.5f, 2.0f), {0, 0, 2 * std::sin(0.5f)});
    // ρ1, ρ2, ρ3 from the generator seeded with the angle's integer part.
    shared_random::seed(3);
    // The three draws must be taken in this order and before Offset is called, since Offset uses
    // the same shared generator. The factor is 1 / 32767, and (x - 0.5) * 8 spreads the result
    // around zero with a total width of twice the radius 4.
    const float r1 = (float(shared_random::next()) * 3.0518509e-05f - 0.5f) * 8.0f;
    const float r2 = (float(shared_random::next()) * 3.0518509e-05f - 0.5f) * 8.0f;
    const float r3 = (float(shared_random::next()) * 3.0518509e-05f - 0.5f) * 8.0f;
    // The angles 3.7, 3.2 and 3.9 share the integer part 3 and so the same three numbers. Pattern
    // 13 puts the third draw in x and the first in z. From angle 4 on another seed applies, which
    // is the jump the last line checks.
    ExpectNear(Trail::Offset(13, 3.7f, 4.0f), {r3, r2, r1});
    ExpectNear(Trail::Offset(11, 3.2f, 4.0f), {r2, 0, r1});
    ExpectNear(Trail::Offset(8, 3.9f, 4.0f), {0, r1, 0});
    EXPECT_NE(Trail::Offset(7, 4.0f, 4.0f).x, r1);
}

TEST_F(EffectTest, TrailSegmentsCoverTheTrailLengthWithFadingAlphas) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* mesh = MakeQuadMesh();
    root->AttachChild(mesh);
    auto* trail = new KyrEffectBillboardWithTrail();
    mesh->AttachEffect(trail);
    // The mesh moves along x at one unit a second.
    auto* move = new MoveTrack();
    // Places the track among the mesh's transform controllers. The trail finds earlier positions
    // by running the scene at earlier times, so the motion has to come from a controller and not
    // from a fixed translation.
    move->SetMode(KyrController::TRANSFORM);
    mesh->AttachController(move);
    root->UpdateGeometricState(2.0f, true);
    ASSERT_TRUE(trail->DrawEffect());
    ASSERT_EQ(draws.strips.size(), 1u);
    const auto& lines = draws.strips[0];
    // Each segment is a line with two vertices of its own, so five segments of one point make 10.
    // Neighbouring segments repeat the position where they meet.
    ASSERT_EQ(lines.size(), 10u);  // 5 segments of one point (the origin)
    // The alpha drops by one fifth per segment, and time goes back by 0.2 along with it. Segment 3
    // has alpha 0.4 and runs from x = 1.4 to x = 1.2.
    const float alphas[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(lines[size_t(2 * i)].rgba[3], alphas[i], 1e-6f);
        // From 2 − 0.2i to 2 − 0.2(i + 1) along x.
        EXPECT_NEAR(lines[size_t(2 * i)].p.x, 2.0f - 0.2f * float(i), 1e-4f);
        EXPECT_NEAR(lines[size_t(2 * i + 1)].p.x, 2.0f - 0.2f * float(i + 1), 1e-4f);
    }
    // The scene is back at the frame's time, and the quads stand at the origin.
    EXPECT_NEAR(mesh->GetWorld().Translation().x, 2.0f, 1e-6f);
    // The default point source is the origin alone, so there is one quad although the mesh has
    // four vertices.
    EXPECT_EQ(trail->Quads().PointCount(), 1);
    // The model-view stack is left as found: popped to the view, pushed, and
    // the model's matrix loaded again.
    const auto& calls = draws.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "load matrix"), calls.end());
    // No trail without segments.
    trail->trail_count = 0;
    draws.strips.clear();
    trail->DrawEffect();
    EXPECT_TRUE(draws.strips.empty());
}

TEST_F(EffectTest, TrailPointSourcesBuildTheirPointsWhenTheyChange) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* trail = new KyrEffectBillboardWithTrail();
    mesh->AttachEffect(trail);
    // The value is unknown but still recorded as the built source. Switching from 1 to 7 later
    // keeps the four points of the last known source instead of clearing them.
    trail->point_source = 7;  // neither: the list stays (empty)
    trail->DrawEffect();
    EXPECT_EQ(trail->Quads().PointCount(), 0);
    trail->point_source = 1;
    trail->DrawEffect();
    EXPECT_EQ(trail->Quads().PointCount(), 4);
    trail->point_source = 7;
    trail->DrawEffect();
    EXPECT_EQ(trail->Quads().PointCount(), 4);
    EXPECT_EQ(trail->GetBuiltPointSource(), 7);
    trail->trail_count = INT32_MAX;  // bounded
    trail->DrawEffect();
    // Two vertices for each of the four points in each segment, with the number of segments held
    // at kMaxTrailCount. Without the bound the huge count would never finish.
    EXPECT_EQ(draws.strips.back().size(), size_t(2 * 4 * KyrEffectBillboardWithTrail::kMaxTrailCount));
}

// ---- Curves ------------------------------------------------------------------------------

TEST(TCBCurve, PassesThroughItsKeysAndHoldsTheEnds) {
    KyrTCBCurve curve;
    const KyrTCBCurve::Key keys[] = {{0.0f, {0, 0, 0}}, {0.5f, {1, 2, 0}}, {1.0f, {2, 0, 4}}};
    curve.Make(keys);
    // Three keys span two segments. Times outside the first and last key are held at the end
    // positions, so -3 gives the first key and 7 the last.
    EXPECT_EQ(curve.SegmentCount(), 2);
    ExpectNear(curve.Position(0.0f), {0, 0, 0});
    ExpectNear(curve.Position(0.5f), {1, 2, 0});
    ExpectNear(curve.Position(1.0f), {2, 0, 4});
    ExpectNear(curve.Position(-3.0f), {0, 0, 0});
    ExpectNear(curve.Position(7.0f), {2, 0, 4});
    // Collinear keys at even times: the curve runs straight through them.
    const KyrTCBCurve::Key line[] = {{0.0f, {0, 0, 0}}, {1.0f, {1, 0, 0}}, {2.0f, {2, 0, 0}}, {3.0f, {3, 0, 0}}};
    curve.Make(line);
    ExpectNear(curve.Position(1.5f), {1.5f, 0, 0});
    // Four samples over 0 to 3 include both ends, so the step is 3 / (4 - 1) = 1 and sample 1
    // falls exactly on the key at time 1.
    std::vector<KyrVector3f> samples(4);
    curve.Sample(0.0f, 3.0f, samples);
    ExpectNear(samples[1], {1, 0, 0});
    std::vector<KyrVector3f> single(1);
    curve.Sample(2.0f, 3.0f, single);  // one sample: the start, no division by zero
    ExpectNear(single[0], {2, 0, 0});
}

// The mesh takes the effect over, so the returned pointer is good only as long as the mesh lives.
KyrEffectTCBCurveField* CurveField(KyrTriMesh& mesh) {
    auto* field = new KyrEffectTCBCurveField();
    mesh.AttachEffect(field);
    return field;
}

TEST_F(EffectTest, CurveFieldsDrawFadingStripsAndRebuildOnlyWhenAsked) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* field = CurveField(*mesh);
    ASSERT_TRUE(field->DrawEffect());
    ASSERT_EQ(draws.strips.size(), 10u);
    EXPECT_EQ(draws.strips[0].size(), 50u);
    EXPECT_FLOAT_EQ(draws.strips[0][0].rgba[3], 1.0f);
    // The alpha falls by 1 / 50 per sample, so it starts at 1 and the last of the 50 has 0.02, not
    // 0.
    EXPECT_NEAR(draws.strips[0][49].rgba[3], 1.0f - 49.0f / 50.0f, 1e-5f);
    for (const auto& strip : draws.strips)
        for (const auto& v : strip) EXPECT_LE(std::fabs(v.p.x), 100.0f);
    // A copy, because the recorder's list is cleared below before the curves are compared again.
    const auto first = draws.strips;
    // Nothing changed: drawn from the stored samples.
    field->DrawEffect();
    EXPECT_EQ(field->BuildCount(), 1);
    EXPECT_EQ(field->SampleCount(), 1);
    // Only the range: the same curves sampled again.
    field->end = 0.5f;
    // BuildCount follows the curves and SampleCount the points taken along them. Changing the end
    // leaves the keys alone, so just the second goes up.
    field->DrawEffect();
    EXPECT_EQ(field->BuildCount(), 1);
    EXPECT_EQ(field->SampleCount(), 2);
    field->end = 1.0f;
    draws.strips.clear();
    field->DrawEffect();
    // With the range back at 1 the points match exactly. New random curves would differ, so this
    // also shows that the first set was kept.
    EXPECT_EQ(draws.strips[3][17].p, first[3][17].p);
    // A new seed: new curves.
    field->curve_seed = 5;
    draws.strips.clear();
    field->DrawEffect();
    EXPECT_EQ(field->BuildCount(), 2);
    EXPECT_NE(draws.strips[0][10].p, first[0][10].p);
    // The material's diffuse colour becomes the line colour.
    auto* material = new KyrMaterialState();
    material->diffuse = {0.25f, 0.5f, 0.75f};
    mesh->SetState(material);
    draws.strips.clear();
    field->DrawEffect();
    EXPECT_EQ(draws.strips[0][0].rgba[2], 0.75f);
}

TEST_F(EffectTest, CurveFieldsWithoutEnoughKeysCurvesOrSamplesDrawNothing) {
    struct Case {
        const char* name;
        std::function<void(KyrEffectTCBCurveField&)> set;
    };
    // These settings are not errors: the draw returns true and opens no strip. Each case changes a
    // single field of a fresh effect, so the reason is never in doubt.
    const Case cases[] = {
        {"key count 2", [](auto& f) { f.key_count = 2; }},
        {"curve count 0", [](auto& f) { f.curve_count = 0; }},
        {"samples 1", [](auto& f) { f.samples = 1; }},
        {"negative samples", [](auto& f) { f.samples = -20; }},
        {"an unknown curve mode", [](auto& f) { f.curve_mode = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
        auto* field = CurveField(*mesh);
        c.set(*field);
        // All cases share one recorder, so an earlier strip must not be left to spoil the check
        // for this one.
        draws.strips.clear();
        EXPECT_TRUE(field->DrawEffect());
        EXPECT_TRUE(draws.strips.empty());
    }
    // Huge counts are bounded.
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* field = CurveField(*mesh);
    field->curve_count = INT32_MAX;
    field->key_count = INT32_MAX;
    // Kept small so that the test measures the bound on curves and keys without generating a great
    // many samples.
    field->samples = 3;
    field->DrawEffect();
    EXPECT_EQ(field->CurveCount(), KyrTCBCurveBundle::kMaxCurves);
}

TEST_F(EffectTest, AnchoredCurvesRunBetweenMeshVertices) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();  // V = 4
    auto* field = CurveField(*mesh);
    // The ten curves give the anchor index 10 mod 4 = 2, so all of them run from vertex 2 at (1,
    // 1, 0) to vertex 3 at (-1, 1, 0).
    field->curve_mode = KyrTCBCurveBundle::kSharedAnchors;  // g = 10 mod 4 = 2
    field->DrawEffect();
    for (const auto& strip : draws.strips) {
        ExpectNear(strip.front().p, {1, 1, 0});
        ExpectNear(strip.back().p, {-1, 1, 0}, 1e-3f);  // the last sample falls a step's rounding short
    }
    field->curve_mode = KyrTCBCurveBundle::kOwnAnchors;  // curve c: vertex c mod 4 to the next
    draws.strips.clear();
    field->DrawEffect();
    const KyrVector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Both ends wrap around the vertex count: curve 7 starts at vertex 3 and ends at vertex 0.
    // With no vertices the remainder cannot be taken at all, which is why the empty mesh below
    // falls back to the origin.
    for (size_t c = 0; c < draws.strips.size(); ++c) {
        ExpectNear(draws.strips[c].front().p, corners[c % 4]);
        ExpectNear(draws.strips[c].back().p, corners[(c + 1) % 4], 1e-3f);
    }
    // A mesh without vertices anchors every curve on its origin.
    KyrRef<KyrTriMesh> empty = MakeMesh({});
    auto* loose = CurveField(*empty);
    loose->curve_mode = KyrTCBCurveBundle::kOwnAnchors;
    draws.strips.clear();
    loose->DrawEffect();
    ASSERT_EQ(draws.strips.size(), 10u);
    ExpectNear(draws.strips[4].front().p, {0, 0, 0});
    ExpectNear(draws.strips[4].back().p, {0, 0, 0}, 1e-3f);
    // The fan grows from the origin.
    loose->curve_mode = KyrTCBCurveBundle::kFan;
    draws.strips.clear();
    loose->DrawEffect();
    ExpectNear(draws.strips[0].front().p, {0, 0, 0});
}

TEST(CurveMorph, BlendsTheTwoCurvesAroundItsPosition) {
    struct Case {
        float position;
        uint32_t first, second;
        float weight;
    };
    // The whole part of the position picks the first curve and the fraction is the weight of the
    // second. Positions wrap at the count: 12.25 with 10 curves is the same as 2.25, and 9.5
    // blends curve 9 with curve 0.
    const Case cases[] = {{2.25f, 2, 3, 0.25f}, {12.25f, 2, 3, 0.25f}, {9.5f, 9, 0, 0.5f}, {0.0f, 0, 1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const auto blend = KyrEffectTCBCurveMorph::BlendOf(c.position, 10);
        EXPECT_EQ(blend.first, c.first);
        EXPECT_EQ(blend.second, c.second);
        EXPECT_FLOAT_EQ(blend.weight, c.weight);
    }
    EXPECT_LT(KyrEffectTCBCurveMorph::BlendOf(-1e30f, 10).first, 10u);  // far out: still a curve
}

TEST_F(EffectTest, CurveMorphDrawsOneStripBetweenNeighbouringCurves) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* morph = new KyrEffectTCBCurveMorph();
    mesh->AttachEffect(morph);
    morph->morph_position = 2.25f;
    morph->DrawEffect();
    ASSERT_EQ(draws.strips.size(), 1u);
    // The stored samples are the unblended curves. At position 2.25 a strip vertex is three
    // quarters of curve 2 and one quarter of curve 3 at the same sample index.
    const auto& a = morph->Samples()[2];
    const auto& b = morph->Samples()[3];
    ExpectNear(draws.strips[0][7].p, a[7] * 0.75f + b[7] * 0.25f, 1e-4f);
}

// ---- Texture effects ---------------------------------------------------------------------

TEST_F(EffectTest, DisplacementWithoutAnImageIsAUniformGridOfBoxes) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* grid = new KyrEffectTexDisplacement();
    mesh->AttachEffect(grid);
    grid->cells_x = 4;
    grid->cells_y = 2;
    grid->grid_width = 8.0f;
    grid->grid_depth = 4.0f;
    ASSERT_TRUE(grid->DrawEffect());
    const RecordingDraws::Batch& boxes = draws.batches.back();
    EXPECT_EQ(boxes.format, KyrEffectDrawApi::kC4fN3fV3f);
    // Eight cells with five quads of four corners are 160 vertices. Without an image the grey
    // level is 128 for each cell, so the height is 128 / 255 * 10, about 5.02, and no cell is flat
    // or sunk.
    EXPECT_EQ(boxes.count, 4 * 2 * 5 * 4);  // raised: top and four sides
    const float h = 128.0f / 255.0f * 10.0f;
    const std::vector<KyrVector3f> p = draws.Positions();
    ExpectNear(p[0], {-4, -2, h});  // cell (0, 0) from x = (0 − 2) × 2, y = (0 − 1) × 2
    ExpectNear(p[2], {-2, 0, h});
    EXPECT_NEAR(boxes.floats[0], 128.0f / 255.0f, 1e-6f);  // the grey
    // Texturing off, colour material on during the boxes, off after.
    EXPECT_EQ(draws.calls.front(), "disable " + std::to_string(KyrEffectDrawApi::kTexture2D));
    EXPECT_EQ(draws.calls.back(), "disable " + std::to_string(KyrEffectDrawApi::kColorMaterial));
}

TEST(TexDisplacement, ReliefModesAndTheColourKeyChooseWhatIsDrawn) {
    // Four pixels: raised magenta, sunk (alpha 0 under a negative base), flat, raised white.
    const uint8_t pixels[16] = {255, 0, 255, 255, 10, 10, 10, 0, 20, 20, 20, 51, 255, 255, 255, 255};
    // The alpha sets the height as alpha / 255 * 10 - 2: 255 gives 8, 0 gives -2, and 51 gives
    // exactly 0. A raised or sunk cell takes 20 vertices and a flat one 8, so the four pixels
    // together make 68. The image only points at the array, which has to outlive it.
    const HostImagePixels image{4, 1, 4, pixels};
    struct Case {
        const char* name;
        int32_t relief;
        bool key;
        int32_t vertices;
    };
    // The base −2 with scale 10: heights 8, −2, 0, 8.
    const Case cases[] = {
        {"both", 0, false, 20 + 20 + 8 + 20},
        {"raised only", 1, false, 20 + 8 + 20},
        {"sunk only", 2, false, 20 + 8},
        {"magenta keyed out", 0, true, 20 + 8 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KyrRef<KyrEffectTexDisplacement> grid = new KyrEffectTexDisplacement();
        grid->cells_x = 4;
        grid->cells_y = 1;
        grid->height_base = -2.0f;
        grid->relief_mode = c.relief;
        grid->color_key = c.key;
        EXPECT_EQ(grid->GenerateBoxes(&image), c.vertices);
    }
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* refused = new KyrEffectTexDisplacement();
    mesh->AttachEffect(refused);
    refused->cells_y = 0;
    EXPECT_FALSE(refused->DrawEffect());
    refused->cells_x = refused->cells_y = INT32_MAX;
    // Asks for the boxes directly, without a draw. Both counts are held at kMaxCells, and with no
    // image each cell is raised and takes 20 vertices.
    EXPECT_EQ(refused->GenerateBoxes(nullptr), KyrEffectTexDisplacement::kMaxCells * KyrEffectTexDisplacement::kMaxCells * 20);
}

TEST_F(EffectTest, TexTransformerSetsTheTextureMatrixInItsOrder) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* transformer = new KyrEffectTexTransformer();
    mesh->AttachEffect(transformer);
    transformer->translate = {1, 2, 3};
    transformer->rotate = {10, 20, 30};
    transformer->scale = {4, 5, 6};
    struct Case {
        int32_t order;
        std::vector<std::string> calls;
    };
    const std::string t = "T(1,2,3)", s = "S(4,5,6)", rx = "R10(1,0,0)", ry = "R20(0,1,0)", rz = "R30(0,0,1)";
    // In OpenGL the transform issued last acts on the coordinates first, so order 0 scales, then
    // rotates about z, y and x, and then moves. An order past 5 issues none of them and leaves the
    // identity.
    const Case cases[] = {
        {0, {t, rx, ry, rz, s}}, {1, {rx, ry, rz, t, s}}, {2, {t, s, rx, ry, rz}},
        {3, {rx, ry, rz, s, t}}, {4, {s, t, rx, ry, rz}}, {5, {s, rx, ry, rz, t}}, {6, {}},
    };
    draws.units = 1;
    // The number of texture units is read here and kept, so it must happen before a draw that
    // should touch any unit.
    transformer->PublishEffect();
    EXPECT_EQ(transformer->GetUnitCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        transformer->transform_order = c.order;
        draws.calls.clear();
        ASSERT_TRUE(transformer->DrawEffect());
        std::vector<std::string> matrix;
        // The transforms are the only logged calls that begin with these capital letters, so the
        // first character is enough to pick them out.
        for (const std::string& call : draws.calls)
            if (call[0] == 'T' || call[0] == 'R' || call[0] == 'S') matrix.push_back(call);
        EXPECT_EQ(matrix, c.calls);
        // With one unit just two calls come before it, the matrix mode and the push. No unit is
        // selected when there is no choice.
        EXPECT_EQ(draws.calls[2], "identity");
        EXPECT_EQ(draws.calls.back(), "matrix mode " + std::to_string(KyrEffectDrawApi::kModelView));
    }
    // Seven cases each draw the mesh once, and the mesh has a single triangle. Publishing draws
    // nothing.
    EXPECT_EQ(draws.Counted().triangles, 7);  // the mesh's triangle, once a draw
}

TEST_F(EffectTest, TexTransformerUnitsFollowMatrixAndEnabledUnit) {
    KyrRef<KyrTriMesh> mesh = MakeQuadMesh();
    auto* transformer = new KyrEffectTexTransformer();
    mesh->AttachEffect(transformer);
    // Before publication: the mesh alone, no unit touched.
    transformer->DrawEffect();
    EXPECT_EQ(std::count(draws.calls.begin(), draws.calls.end(), "identity"), 0);
    draws.units = 12;
    transformer->PublishEffect();
    // The reported 12 units are held at 8. Publishing again with 2 replaces the number.
    EXPECT_EQ(transformer->GetUnitCount(), 8);
    draws.units = 2;
    transformer->PublishEffect();
    transformer->matrix_unit = 2;   // unit 1 only
    transformer->enabled_unit = 1;  // texturing kept on unit 0 only
    // The texturing state is read before it is changed, so it has to be on here for the restoring
    // calls to appear in the log.
    draws.enabled = {KyrEffectDrawApi::kTexture2D};
    draws.calls.clear();
    transformer->DrawEffect();
    // In OpenGL 3553 is the 2D texture target, 5890 the texture matrix and 5888 the model-view
    // matrix. Unit 0 is selected but its matrix is left alone. Unit 1 gets the matrix and has
    // texturing switched off, and unit 0 has it switched on. Afterwards unit 1 gets its matrix and
    // texturing back, and the mode and active unit return to their usual values.
    const std::vector<std::string> expected = {
        "unit 0", "unit 1", "matrix mode 5890", "push matrix", "identity", "T(0,0,0)", "R0(1,0,0)",
        "R0(0,1,0)", "R0(0,0,1)", "S(1,1,1)", "disable 3553", "unit 0", "enable 3553", "unit 1",
        "matrix mode 5890", "pop matrix", "enable 3553", "matrix mode 5888", "unit 0"};
    EXPECT_EQ(draws.calls, expected);
}

// ---- What the tools count ------------------------------------------------------------------

TEST(EffectDrawCounter, CountsTrianglesLinesAndPointsOfEachPrimitive) {
    // A quad counts as two triangles, so 12 vertices are 3 quads and 6 triangles. A strip of 50
    // vertices has 49 lines because neighbours share a vertex, while separate lines use two each.
    EXPECT_EQ(KyrEffectDrawCounter::Primitives(KyrEffectDrawApi::kQuads, 12).triangles, 6);
    EXPECT_EQ(KyrEffectDrawCounter::Primitives(KyrEffectDrawApi::kTriangles, 9).triangles, 3);
    EXPECT_EQ(KyrEffectDrawCounter::Primitives(KyrEffectDrawApi::kLineStrip, 50).lines, 49);
    EXPECT_EQ(KyrEffectDrawCounter::Primitives(KyrEffectDrawApi::kLines, 10).lines, 5);
    EXPECT_EQ(KyrEffectDrawCounter::Primitives(KyrEffectDrawApi::kPoints, 7).points, 7);
    // Compared with whatever was installed before, since this test does not use the fixture. The
    // inner block ends the counter's life, and its destructor has to put the earlier interface
    // back.
    KyrEffectDrawApi* before = KyrEffectDrawApi::Get();
    {
        KyrScopedDrawCounter scoped;
        EXPECT_EQ(KyrEffectDrawApi::Get(), &scoped.Counter());
    }
    EXPECT_EQ(KyrEffectDrawApi::Get(), before);
}

}  // namespace
}  // namespace vistrada
