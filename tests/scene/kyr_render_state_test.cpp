// Render states, textures and images: the kinds with their defaults, labels,
// property ids and records; round trips and hostile records; the effective
// states a geometry resolves from its path; images bound to a document's files,
// published as framework parameters and bound for drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/time_context.h"
#include "scene_player/document_file_import.h"
#include "scene/core/host_context.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/core/kyr_field.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_z_buffer_state.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/capture.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scene_host_fixture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::SceneBytes;

// The buffer holds just the object records. The version text that starts a file, as built in
// TextureRecordsFollowTheStreamVersion, is absent, and the records are expected in the current
// layout.
bool Load(KyrStream& stream, const std::vector<uint8_t>& body) {
    return stream.LoadBuffer(0, static_cast<int32_t>(body.size()), body.data());
}

// A failed save is reported with EXPECT_TRUE because the fatal ASSERT macros need a function that
// returns void. The test then goes on with whatever the body holds, so the caller's comparison
// normally fails as well.
std::vector<uint8_t> Save(KyrStream& stream) {
    std::vector<uint8_t> body;
    EXPECT_TRUE(stream.SaveBuffer(body));
    return body;
}

// The debug lines of an object's own class level.
std::vector<std::string> OwnLines(const KyrObject& object) {
    // The first string of the tree is skipped because it is not one of the property lines the
    // tests list. The tree stays in a local so that the strings live until they are copied into
    // the result.
    const auto tree = object.BuildStringTree(true);
    return {tree->GetStrings().begin() + 1, tree->GetStrings().end()};
}

// Every field of every class level, as the debug text formats it.
std::vector<std::string> AllFields(const KyrObject& object) {
    // The walk starts at the object's most derived class and follows GetBase, so a class's own
    // fields come before those of its bases. TextureRecordsFollowTheStreamVersion relies on that
    // order when it drops the first seven. Entries use the field key and no equals sign, as in
    // "test_func ALWAYS", where OwnLines gives "test func = ALWAYS".
    std::vector<std::string> values;
    for (const KyrTypeRecord* level = &object.GetType(); level; level = level->GetBase())
        for (const KyrField& field : FieldsOf(*level)) values.push_back(field.key + (" " + FormatField(field, object)));
    return values;
}

// The mesh is returned as a raw pointer with no reference held here; callers attach it to a node
// straight away.
KyrTriMesh* Mesh(const char* name) {
    auto* mesh = new KyrTriMesh();
    mesh->SetName(name);
    return mesh;
}

// As with Mesh, no reference is held here. The caller hands the light to a light state or keeps it
// in a KyrRef.
KyrPointLight* Light(const std::string& name) {
    auto* light = new KyrPointLight();
    light->SetName(name.c_str());
    return light;
}

// Names come in slot order with empty slots left out, and an unnamed light shows as "?". A state
// that is not a light state gives an empty list, because the null cast result stops the loop
// before its first step.
std::vector<std::string> LightNames(const KyrRenderState* state) {
    std::vector<std::string> names;
    const auto* lights = KyrCast<KyrLightState>(state);
    for (int32_t i = 0; lights && i < KyrLightState::kSlots; ++i)
        if (const KyrLight* light = lights->GetLight(i)) names.emplace_back(light->GetName() ? light->GetName() : "?");
    return names;
}

// ---- The kinds -------------------------------------------------------------

TEST(RenderStateKinds, EachKindHasItsTypePropertiesAndRecordSize) {
    // Expected facts for one kind. The property ids must match the registered ones exactly, since
    // the loop below checks them in both directions.
    struct Kind {
        const char* name;
        int32_t type;
        std::vector<uint32_t> properties;
        int32_t record_bytes;  // after the KyrObject fields
    };
    // The sizes follow from the fields. An alpha record is one byte for the flag, four for the
    // function and four for the reference, which makes 9. A light state is eight link ids of four
    // bytes, 32, and a texture state is four of them, 16.
    const Kind kinds[] = {
        {"KyrAlphaState", 0, {1177, 1178, 1179}, 9},
        {"KyrBlendingState", 1, {1824, 1825, 1826, 1827, 1828, 1829, 1830, 1831}, 37},
        {"KyrDitherState", 2, {1324}, 1},
        {"KyrCullState", 3, {1274, 1275, 1276}, 9},
        {"KyrFogState", 4, {1374, 1375, 1376, 1377, 1378, 1379, 1380}, 33},
        {"KyrLightState", 5, {}, 32},
        {"KyrMaterialState", 6, {1074, 1075, 1076, 1077, 1078, 1079}, 56},
        {"KyrPolygonOffsetState", 7, {1424, 1425, 1426, 1427, 1428}, 11},
        {"KyrShadeState", 8, {1474}, 4},
        {"KyrTextureState", 9, {}, 16},
        {"KyrVertexColorState", 10, {1524, 1525, 1526}, 9},
        {"KyrWireframeState", 11, {1574}, 1},
        {"KyrZBufferState", 12, {1624, 1625, 1626}, 6},
        {"KyrCgFXState", 13, {}, 0},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        KyrRenderState* state = KyrRenderState::GetDefault(kind.type);
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(state->GetType().GetName(), kind.name);
        EXPECT_EQ(state->GetStateType(), kind.type);
        EXPECT_TRUE(state->IsDerived(KyrRenderState::ClassType()));
        for (const uint32_t id : kind.properties) EXPECT_NE(state->GetProperty(id), nullptr) << id;
        // The loop above shows that each listed id exists. Counting the registered ones shows that
        // there are no others, so a property added to a class without an entry here fails the
        // test.
        size_t registered = 0;
        for (const KyrField& field : FieldsOf(state->GetType())) {
            // A field whose property id is 0 is stored in the class but not offered as a property,
            // so it does not count.
            if (!field.property) continue;
            ++registered;
            // GetProperty hands out the address of the field inside this very object, not a copy
            // of its value.
            EXPECT_EQ(state->GetProperty(field.property), field.address(*state)) << field.key;
        }
        EXPECT_EQ(registered, kind.properties.size());
        // The head grows with the class name, which is written as text. For KyrAlphaState, with 13
        // characters, it is 21 + 13 = 34. DiskUsed is then 34 + 9 = 43, and the saved body is 13 +
        // 43 = 56 bytes.
        const int32_t head = 21 + static_cast<int32_t>(std::strlen(kind.name));
        EXPECT_EQ(state->DiskUsed(), head + kind.record_bytes);
        // The writer writes exactly that many bytes after the top-level marker.
        EXPECT_EQ(int32_t(testing::SaveBody(state).size()), 13 + head + kind.record_bytes);
    }
}

// The defaults, as the debug text shows them: booleans, named enumerations,
// floats and colours.
TEST(RenderStateKinds, DefaultsAsTheDebugTextShowsThem) {
    using Lines = std::vector<std::string>;
    // The table covers the same fourteen kinds as the test above, this time through the
    // enumerators. Light and texture states show just a quantity, and the last kind has no lines
    // of its own.
    const std::pair<int32_t, Lines> cases[] = {
        {KyrRenderState::ALPHA, {"test = false", "test func = ALWAYS", "test ref = 0.000000"}},
        {KyrRenderState::BLENDING,
         {"enabled = false", "equation = ADD", "src func = ONE", "dst func = ZERO", "src alpha func = ONE",
          "dst alpha func = ZERO", "color = (r: 0.000000, g: 0.000000, b: 0.000000)", "alpha = 0.000000"}},
        {KyrRenderState::DITHER, {"enabled = false"}},
        {KyrRenderState::CULL, {"enabled = true", "front face = CCW", "cull face = BACK"}},
        {KyrRenderState::FOG,
         {"enabled = false", "start = 0.000000", "end = 1.000000", "density = 1.000000",
          "color = (r: 0.000000, g: 0.000000, b: 0.000000)", "density func = LINEAR", "apply func = VERTEX"}},
        {KyrRenderState::LIGHT, {"light quantity = 0"}},
        {KyrRenderState::MATERIAL,
         {"emissive = (r: 0.000000, g: 0.000000, b: 0.000000)", "ambient = (r: 0.200000, g: 0.200000, b: 0.200000)",
          "diffuse = (r: 0.800000, g: 0.800000, b: 0.800000)", "specular = (r: 0.000000, g: 0.000000, b: 0.000000)",
          "shininess = 1.000000", "alpha = 1.000000"}},
        {KyrRenderState::POLYGONOFFSET,
         {"fill enabled = false", "line enabled = false", "point enabled = false", "scale = -1.000000",
          "bias = -2.000000"}},
        {KyrRenderState::SHADE, {"mode = SMOOTH"}},
        {KyrRenderState::TEXTURE, {"texture quantity = 0"}},
        {KyrRenderState::VERTEXCOLOR, {"enabled = false", "mode = AMBIENT_AND_DIFFUSE", "face = FRONT_AND_BACK"}},
        {KyrRenderState::WIREFRAME, {"enabled = false"}},
        {KyrRenderState::ZBUFFER, {"enabled = false", "write = false", "compare func = ALWAYS"}},
        {KyrRenderState::CGFX, {}},
    };
    // Whole lists are compared, so a missing, extra or reordered line fails as surely as a wrong
    // value.
    for (const auto& [type, lines] : cases) EXPECT_EQ(OwnLines(*KyrRenderState::GetDefault(type)), lines) << type;

    // A texture is not a render state and has no entry among the defaults, so a freshly built one
    // stands for them.
    KyrRef<KyrTexture> texture = new KyrTexture();
    const Lines texture_lines = OwnLines(*texture);
    const Lines expected_texture = {
        "correction = PERSPECTIVE", "apply = REPLACE", "blend color = (r: 0.000000, g: 0.000000, b: 0.000000)",
        "uv mode = CLAMP_S_CLAMP_T", "filter = NEAREST", "mipmap = NONE", "priority = 1.000000", "envmap = NONE",
        "border color = (r: 0.000000, g: 0.000000, b: 0.000000)", "CombFuncRGB = REPLACE",
        "CombineFuncAlpha = REPLACE", "CombineSrc0RGB = TEXTURE", "CombineSrc1RGB = TEXTURE",
        "CombineSrc2RGB = TEXTURE", "CombineSrc0Alpha = TEXTURE", "CombineSrc1Alpha = TEXTURE",
        "CombineSrc2Alpha = TEXTURE", "CombineOp0RGB = SRC_COLOR", "CombineOp1RGB = SRC_COLOR",
        "CombineOp2RGB = SRC_COLOR", "CombineOp0Alpha = SRC_COLOR", "CombineOp1Alpha = SRC_COLOR",
        "CombineOp2Alpha = SRC_COLOR", "CombineScaleRGB = ONE", "CombineScaleAlpha = ONE"};
    EXPECT_EQ(texture_lines, expected_texture);
    int texture_properties = 0;
    // The range has 24 ids, one fewer than the 25 debug lines above, so the two lists do not match
    // one to one. The check of 1673 afterwards pins the lower end of the range.
    for (uint32_t id = 1674; id <= 1697; ++id) texture_properties += texture->GetProperty(id) != nullptr;
    EXPECT_EQ(texture_properties, 24);
    EXPECT_EQ(texture->GetProperty(1673), nullptr);

    KyrRef<KyrBlendingState> blending = new KyrBlendingState();
    blending->src_func = KyrBlendingState::SRC_ALPHA_SATURATE;
    blending->dst_func = KyrBlendingState::SRC_ALPHA_SATURATE;  // not a destination factor: shown as a number
    EXPECT_EQ(OwnLines(*blending)[2], "src func = SRC_ALPHA_SATURATE");
    EXPECT_EQ(OwnLines(*blending)[3], "dst func = 14");
}

// ---- Records ---------------------------------------------------------------

TEST(RenderStateRecords, EveryKindTextureAndImageLoadsAndSavesBackExactly) {
    // The fixture scene is saved, loaded and saved again. Equal bytes show that nothing was lost
    // or reordered, and the checks that follow show that the loaded objects hold the right values
    // too.
    KyrRef<KyrNode> scene = testing::MakeLitScene();
    const std::vector<uint8_t> body = testing::SaveBody(scene.Get());
    KyrStream loaded;
    ASSERT_TRUE(Load(loaded, body)) << loaded.GetLastError();
    EXPECT_EQ(Save(loaded), body);

    auto* root = KyrCast<KyrNode>(loaded.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    for (const char* name : {"lit root", "lit group"}) {
        auto* original = KyrCast<KyrSpatial>(scene->FindByName(name));
        auto* copy = KyrCast<KyrSpatial>(root->FindByName(name));
        ASSERT_NE(copy, nullptr);
        // The counts are compared first because the walk below visits the original's states. A
        // state found just in the copy would otherwise go unnoticed.
        EXPECT_EQ(copy->GetStateCount(), original->GetStateCount());
        original->ForEachState([&](KyrRenderState* state) {
            KyrRenderState* same = copy->GetState(state->GetStateType());
            // A fatal assertion inside the lambda leaves the lambda alone, so the walk carries on
            // with the next state after a failure.
            ASSERT_NE(same, nullptr);
            EXPECT_EQ(&same->GetType(), &state->GetType());
            EXPECT_EQ(AllFields(*same), AllFields(*state));
            // IDs are part of what is saved, so original and copy share them while both are alive.
            EXPECT_EQ(same->GetID(), state->GetID());
        });
    }
    auto* textures = static_cast<KyrTextureState*>(
        KyrCast<KyrSpatial>(root->FindByName("lit group"))->GetState(KyrRenderState::TEXTURE));
    KyrTexture* wood = textures->GetTexture(0);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(AllFields(*wood), AllFields(*scene->FindByName("wood")));
    ASSERT_NE(wood->GetImage(), nullptr);
    EXPECT_STREQ(wood->GetImage()->GetName(), "wood.jpg");
    EXPECT_TRUE(wood->GetImage()->IsHostLinked());
    // Unit 1 exists but is empty, while unit 4 lies past the last of the four units. Both read as
    // null, so a caller cannot tell them apart by the result.
    EXPECT_EQ(textures->GetTexture(1), nullptr);
    EXPECT_EQ(textures->GetTexture(4), nullptr);
    EXPECT_EQ(root->FindByName("wood.jpg"), wood->GetImage());  // names reach through states and textures
    EXPECT_STREQ(root->FindByName("sun")->GetType().GetName(), "KyrDirectionalLight");
    EXPECT_EQ(std::string(root->FindByName("glass.fx")->GetType().GetName()), "KyrCgFXState");
}

// A 1.06 texture record is 120 bytes; a 1.02 one stops after the priority,
// 36 bytes, before the image's link id, and leaves the combiner at its
// defaults.
TEST(RenderStateRecords, TextureRecordsFollowTheStreamVersion) {
    KyrRef<KyrTexture> texture = new KyrTexture(new KyrImage("brick.png"));
    // The size covers the texture's own record with its link id. The image attached to it is a
    // separate object and adds nothing here.
    EXPECT_EQ(texture->DiskUsed(), 21 + 10 + 120);

    // Writes one texture followed by its image. The first nine values take 36 bytes, the current
    // form adds 80 more, and the link id adds 4, so a current record is 36 + 80 + 4 = 120 bytes
    // and an old one 40.
    const auto record = [](SceneBytes& bytes, bool current) {
        bytes.top().object("KyrTexture", 1).i32(0).i32(KyrTexture::APPLY_MODULATE).f32(0.5f).f32(0.25f).f32(1);
        bytes.i32(KyrTexture::WRAP_S_WRAP_T).i32(KyrTexture::FILTER_LINEAR).i32(KyrTexture::MIPMAP_LINEAR_LINEAR);
        bytes.f32(0.75f);
        if (current) {
            bytes.i32(KyrTexture::ENVMAP_SPHERE).f32(1).f32(0).f32(0).i32(KyrTexture::COMBINE_DOT3_RGB).i32(1);
            for (int i = 0; i < 6; ++i) bytes.i32(3);
            for (int i = 0; i < 6; ++i) bytes.i32(2);
            bytes.i32(KyrTexture::SCALE_TWO).i32(KyrTexture::SCALE_FOUR);
        }
        // The leading 2 is the texture's link to its image. The image's record follows with its
        // class name and the same id 2, which is how the loader joins them.
        bytes.u32(2).str("KyrImage").u32(2).str("brick.png").u8(1).u32(78).u32(0);
    };
    SceneBytes current;
    record(current, true);
    KyrStream stream;
    ASSERT_TRUE(Load(stream, current.bytes())) << stream.GetLastError();
    auto* loaded = KyrCast<KyrTexture>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->envmap, KyrTexture::ENVMAP_SPHERE);
    // Index 5 is the last of the six operands. Reading it back, along with the scales after it,
    // shows that the arrays were read at their full length.
    EXPECT_EQ(loaded->combine_operand[5], KyrTexture::OPERAND_SRC_ALPHA);
    EXPECT_EQ(loaded->combine_scale_alpha, KyrTexture::SCALE_FOUR);
    EXPECT_EQ(Save(stream), current.bytes());

    SceneBytes old;
    record(old, false);
    testing::TempDir dir;
    // The version comes from the text at the start of a file, so the old form has to be loaded
    // from disk. The file is that text, one zero byte, then the records, and 1.02 is reported as
    // 102.
    std::vector<uint8_t> file = SceneBytes().raw("Lumen3D Version 1.02").u8(0).bytes();
    file.insert(file.end(), old.bytes().begin(), old.bytes().end());
    testing::write_file(dir.file("old.scene"), file);
    KyrStream old_stream;
    ASSERT_TRUE(old_stream.LoadFile(dir.file("old.scene").c_str())) << old_stream.GetLastError();
    EXPECT_EQ(old_stream.GetVersion(), 102);
    loaded = KyrCast<KyrTexture>(old_stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->apply, KyrTexture::APPLY_MODULATE);
    EXPECT_EQ(loaded->mipmap, KyrTexture::MIPMAP_LINEAR_LINEAR);
    EXPECT_FLOAT_EQ(loaded->priority, 0.75f);
    ASSERT_NE(loaded->GetImage(), nullptr);  // the link id follows the priority
    EXPECT_STREQ(loaded->GetImage()->GetName(), "brick.png");
    KyrRef<KyrTexture> fresh = new KyrTexture();
    // Drops the seven fields that the old record does hold, from the correction to the priority.
    // What remains, from the environment map on, must equal a fresh texture's values.
    const auto combiner = [](const std::vector<std::string>& fields) {
        return std::vector<std::string>(fields.begin() + 7, fields.end());
    };
    EXPECT_EQ(combiner(AllFields(*loaded)), combiner(AllFields(*fresh)));
    // Saving writes the current form.
    EXPECT_EQ(Save(old_stream).size(), current.bytes().size());
}

// Streams made elsewhere: enumerations outside their lists keep the
// defaults, references of the wrong class read as none, and records that
// end early fail the load.
TEST(RenderStateRecords, HostileRecordsFallBackOrFailCleanly) {
    struct Enumeration {
        SceneBytes bytes;
        std::vector<std::string> fields;  // what the loaded object's AllFields include
    };
    // Legal and illegal values are mixed on purpose. In the blending record, 14 is kept as the
    // source factor but falls back to ZERO as the destination, 15 falls back to ONE, and the final
    // 2 is kept as SRC_COLOR. The fallback thus works per field and leaves its neighbours alone.
    Enumeration cases[] = {
        {SceneBytes().top().object("KyrAlphaState", 1).u8(1).i32(8).f32(0.5f), {"test true", "test_func ALWAYS"}},
        {SceneBytes().top().object("KyrAlphaState", 1).u8(1).i32(-1).f32(0.5f), {"test_func ALWAYS"}},
        {SceneBytes().top().object("KyrBlendingState", 1).u8(1).i32(5).i32(14).i32(14).i32(15).i32(2).zeros(16),
         {"equation ADD", "src_func SRC_ALPHA_SATURATE", "dst_func ZERO", "src_alpha_func ONE",
          "dst_alpha_func SRC_COLOR"}},
        {SceneBytes().top().object("KyrShadeState", 1).i32(2), {"mode SMOOTH"}},
        {SceneBytes().top().object("KyrShadeState", 1).i32(0), {"mode FLAT"}},
        {SceneBytes().top().object("KyrZBufferState", 1).u8(1).u8(1).i32(0x7FFFFFFF),
         {"enabled true", "write true", "compare_func ALWAYS"}},
        {SceneBytes().top().object("KyrCullState", 1).u8(0).i32(2).i32(-5),
         {"enabled false", "front_face CCW", "cull_face BACK"}},
    };
    for (Enumeration& c : cases) {
        KyrStream stream;
        // A bad enumeration value is not a load error, so the load itself has to succeed.
        ASSERT_TRUE(Load(stream, c.bytes.bytes())) << stream.GetLastError();
        const std::vector<std::string> fields = AllFields(*stream.GetObjectAt(0));
        for (const std::string& expected : c.fields)
            EXPECT_NE(std::find(fields.begin(), fields.end(), expected), fields.end()) << expected;
    }

    // A light state whose slots name a texture, an image and a light; a
    // texture state whose units name a light and a texture; a texture whose
    // image is a texture.
    SceneBytes wrong;
    // Slot 0 names the texture, slot 1 the image and slot 2 the light. The 20 zero bytes are the
    // other five slots, left empty.
    wrong.top().object("KyrLightState", 1).u32(3).u32(4).u32(5).zeros(20);
    // Unit 0 names the light and unit 1 the texture, and the 8 zero bytes leave units 2 and 3
    // empty.
    wrong.top().object("KyrTextureState", 2).u32(5).u32(3).zeros(8);
    // The 116 zero bytes fill the record up to the link id, which names object 3, this texture
    // itself. The loader must drop it, as a texture is not an image.
    wrong.object("KyrTexture", 3).zeros(116).u32(3);
    wrong.object("KyrImage", 4);
    wrong.object("KyrPointLight", 5).zeros(36).f32(1).zeros(8).f32(1).u8(0).u8(1).u8(1).i32(0).f32(0).zeros(12);
    KyrStream stream;
    ASSERT_TRUE(Load(stream, wrong.bytes())) << stream.GetLastError();
    auto* lights = KyrCast<KyrLightState>(stream.GetObjectAt(0));
    ASSERT_NE(lights, nullptr);
    // A dropped reference leaves its slot empty and the later ones do not move up, so the light is
    // still found in slot 2.
    EXPECT_EQ(lights->GetLight(0), nullptr);
    EXPECT_EQ(lights->GetLight(1), nullptr);
    EXPECT_STREQ(lights->GetLight(2)->GetType().GetName(), "KyrPointLight");
    auto* textures = KyrCast<KyrTextureState>(stream.GetObjectAt(1));
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetTexture(0), nullptr);
    ASSERT_NE(textures->GetTexture(1), nullptr);
    EXPECT_EQ(textures->GetTexture(1)->GetImage(), nullptr);

    // Every cut of a scene with all the kinds fails cleanly or loads.
    KyrRef<KyrNode> scene = testing::MakeLitScene();
    const std::vector<uint8_t> body = testing::SaveBody(scene.Get());
    int failed = 0;
    // Sizes run from 0 in steps of 7 and stop short of the full body. Each cut gets a stream of
    // its own, so nothing left by one attempt can affect the next.
    for (size_t size = 0; size < body.size(); size += 7) {
        KyrStream cut;
        failed += !cut.LoadBuffer(0, static_cast<int32_t>(size), body.data());
    }
    // Reaching this line is the main result. The count just guards against a loader that accepts
    // every cut.
    EXPECT_GT(failed, 0);
}

// ---- Resolution ------------------------------------------------------------

TEST(EffectiveStates, APathWithoutStatesDrawsWithTheDefaults) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrTriMesh* mesh = Mesh("plain");
    root->AttachChild(mesh);
    root->UpdateRenderStates();
    // The comparison is by pointer: a geometry with no states on its path gets the shared default
    // objects themselves, not copies. This holds for lights too, where a path with light states
    // gets a newly built one.
    for (int32_t t = 0; t < KyrRenderState::kTypeCount; ++t)
        EXPECT_EQ(mesh->GetEffectiveState(t), KyrRenderState::GetDefault(t)) << t;
    const auto* alpha = static_cast<KyrAlphaState*>(mesh->GetEffectiveState(KyrRenderState::ALPHA));
    EXPECT_FALSE(alpha->test);
    EXPECT_FALSE(static_cast<KyrBlendingState*>(mesh->GetEffectiveState(KyrRenderState::BLENDING))->enabled);
    const auto* cull = static_cast<KyrCullState*>(mesh->GetEffectiveState(KyrRenderState::CULL));
    EXPECT_TRUE(cull->enabled);
    EXPECT_EQ(cull->cull_face, KyrCullState::BACK);
    EXPECT_EQ(cull->front_face, KyrCullState::CCW);
    EXPECT_FALSE(static_cast<KyrFogState*>(mesh->GetEffectiveState(KyrRenderState::FOG))->enabled);
    const auto* material = static_cast<KyrMaterialState*>(mesh->GetEffectiveState(KyrRenderState::MATERIAL));
    EXPECT_EQ(material->ambient, (KyrColorRGB{0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(material->diffuse, (KyrColorRGB{0.8f, 0.8f, 0.8f}));
    EXPECT_EQ(static_cast<KyrShadeState*>(mesh->GetEffectiveState(KyrRenderState::SHADE))->mode, KyrShadeState::SMOOTH);
    const auto* depth = static_cast<KyrZBufferState*>(mesh->GetEffectiveState(KyrRenderState::ZBUFFER));
    EXPECT_FALSE(depth->enabled);
    EXPECT_FALSE(depth->write);
    EXPECT_TRUE(LightNames(mesh->GetEffectiveState(KyrRenderState::LIGHT)).empty());
}

TEST(EffectiveStates, TheNearestStateWinsWholeAndLightsAccumulate) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* far_alpha = new KyrAlphaState();
    far_alpha->test = true;
    far_alpha->test_ref = 0.5f;
    root->SetState(far_alpha);
    // The light is attached to two states, so the test keeps a reference of its own and passes the
    // same object to both.
    KyrRef<KyrPointLight> shared = Light("shared");
    auto* root_lights = new KyrLightState();
    root_lights->AttachLight(Light("a"));
    root_lights->AttachLight(shared.Get());
    root->SetState(root_lights);

    auto* group = new KyrNode();
    root->AttachChild(group);
    // Just the function is set here, so the flag keeps its default of false. That makes a merge
    // with the root's state visible, since its test is on.
    auto* near_alpha = new KyrAlphaState();
    near_alpha->test_func = KyrAlphaState::LESS;
    group->SetState(near_alpha);
    auto* group_lights = new KyrLightState();
    group_lights->AttachLight(Light("b"));
    group_lights->AttachLight(shared.Get());  // met twice on the path, held once
    group->SetState(group_lights);
    KyrTriMesh* near = Mesh("near");
    group->AttachChild(near);
    KyrTriMesh* far = Mesh("far");
    root->AttachChild(far);

    root->UpdateRenderStates();
    // No field-wise merge: the nearer alpha state's test is off.
    EXPECT_EQ(near->GetEffectiveState(KyrRenderState::ALPHA), near_alpha);
    EXPECT_FALSE(near_alpha->test);
    EXPECT_EQ(far->GetEffectiveState(KyrRenderState::ALPHA), far_alpha);
    // Lights are gathered from the root downwards, and a repeated one keeps its first place. The
    // group holds b and then shared, yet shared stays second because the root supplied it, and b
    // follows.
    EXPECT_EQ(LightNames(near->GetEffectiveState(KyrRenderState::LIGHT)),
              (std::vector<std::string>{"a", "shared", "b"}));
    EXPECT_EQ(LightNames(far->GetEffectiveState(KyrRenderState::LIGHT)), (std::vector<std::string>{"a", "shared"}));

    // Each propagation builds new light states; attaching takes effect then.
    KyrRenderState* before = near->GetEffectiveState(KyrRenderState::LIGHT);
    // This changes the group's own state. The effective state fetched before still lists its three
    // lights until UpdateRenderStates runs again.
    group_lights->AttachLight(Light("c"));
    EXPECT_EQ(LightNames(before).size(), 3u);
    root->UpdateRenderStates();
    EXPECT_NE(near->GetEffectiveState(KyrRenderState::LIGHT), before);
    EXPECT_EQ(LightNames(near->GetEffectiveState(KyrRenderState::LIGHT)),
              (std::vector<std::string>{"a", "shared", "b", "c"}));
}

TEST(EffectiveStates, TheFirstEightDistinctLightsFromTheRootWin) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrNode* level = root.Get();
    int next = 0;
    // The levels hold l0 to l2, l3 to l6 and l7 to l9. Eight slots are filled after the first
    // light of the third level, so l8 and l9 are dropped although they are nearest to the mesh.
    for (const int count : {3, 4, 3}) {  // ten lights on three levels
        auto* lights = new KyrLightState();
        for (int i = 0; i < count; ++i) lights->AttachLight(Light("l" + std::to_string(next++)));
        level->SetState(lights);
        auto* child = new KyrNode();
        level->AttachChild(child);
        level = child;
    }
    KyrTriMesh* mesh = Mesh("m");
    level->AttachChild(mesh);
    root->UpdateRenderStates();
    EXPECT_EQ(LightNames(mesh->GetEffectiveState(KyrRenderState::LIGHT)),
              (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}));
}

// Light states nested 200 deep: only the first 127 are pushed, so lights
// attached below that depth never reach the geometry.
TEST(EffectiveStates, LightsBelowTheStackDepthAreNotSeen) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrNode* level = root.Get();
    for (int i = 0; i < 200; ++i) {
        auto* lights = new KyrLightState();
        // The first 127 states belong to levels 0 to 126, so lights starting at level 122 give
        // exactly l122 to l126. Five lights leave slots free, which shows that the depth limit and
        // not the limit of eight cut the list.
        if (i >= 122) lights->AttachLight(Light("l" + std::to_string(i)));
        level->SetState(lights);
        auto* child = new KyrNode();
        level->AttachChild(child);
        level = child;
    }
    KyrTriMesh* mesh = Mesh("deep");
    level->AttachChild(mesh);
    root->UpdateRenderStates();
    EXPECT_EQ(LightNames(mesh->GetEffectiveState(KyrRenderState::LIGHT)),
              (std::vector<std::string>{"l122", "l123", "l124", "l125", "l126"}));
}

TEST(EffectiveStates, LightSlotsAndTextureUnits) {
    KyrRef<KyrLightState> state = new KyrLightState();
    // AttachLight returns the slot it used. The value 8, one past the last slot, means that
    // nothing was attached; here it is the answer to a null light.
    EXPECT_EQ(state->AttachLight(nullptr), 8);
    KyrRef<KyrPointLight> first = Light("first");
    EXPECT_EQ(state->AttachLight(first.Get()), 0);
    EXPECT_EQ(state->AttachLight(first.Get()), 8);
    KyrRef<KyrPointLight> twin = Light("twin");
    twin->SetID(first->GetID());  // the same light as far as IDs go
    EXPECT_EQ(state->AttachLight(twin.Get()), 8);
    // Slot 0 is taken by the first light, so these seven fill slots 1 to 7.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(state->AttachLight(Light("more")), i);
    // Kept in a reference because the full state refuses it and no slot will own it.
    KyrRef<KyrPointLight> ninth = Light("ninth");
    EXPECT_EQ(state->AttachLight(ninth.Get()), 8);
    // The slot holds the first light, but the twin carries the same ID, so detaching the twin
    // empties slot 0. The last two detach calls show the reverse: the first light removes the
    // twin, and then nothing is left to match.
    EXPECT_EQ(state->DetachLight(twin.Get()), 0);  // by ID
    EXPECT_EQ(state->GetLight(0), nullptr);
    EXPECT_EQ(state->AttachLight(twin.Get()), 0);  // the first empty slot
    EXPECT_EQ(state->DetachLight(first.Get()), 0);
    EXPECT_EQ(state->DetachLight(first.Get()), 8);
    state->DetachLightAt(3);
    EXPECT_EQ(state->GetLight(3), nullptr);
    EXPECT_EQ(state->GetLight(8), nullptr);
    EXPECT_EQ(state->GetLight(-1), nullptr);

    KyrRef<KyrTextureState> textures = new KyrTextureState();
    KyrRef<KyrTexture> a = new KyrTexture();
    // SetTexture returns the texture it replaced, or an empty reference when the unit held none.
    EXPECT_FALSE(textures->SetTexture(2, a.Get()));
    EXPECT_EQ(textures->SetTexture(2, new KyrTexture()).Get(), a.Get());
    // Unit 4 is out of range, so nothing is stored and the result is empty, just as for a free
    // unit.
    EXPECT_FALSE(textures->SetTexture(4, a.Get()));
    EXPECT_EQ(textures->GetTexture(4), nullptr);
    textures->RemoveTexture(2);
    EXPECT_EQ(textures->GetTextureCount(), 0);
}

// The world-data update gives each attached state the time: a light state
// passes it to its lights, a texture state to its textures and their images.
TEST(EffectiveStates, TimeReachesLightsTexturesAndImages) {
    KyrRef<KyrNode> node = new KyrNode();
    auto* light = Light("timed");
    auto* controller = new testing::TestController();
    light->AttachController(controller);
    auto* lights = new KyrLightState();
    lights->AttachLight(light);
    node->SetState(lights);
    auto* image = new KyrImage("clip.png");
    auto* image_controller = new testing::TestController();
    image->AttachController(image_controller);
    auto* textures = new KyrTextureState();
    // The texture goes in unit 1 with unit 0 left empty, so the time has to get past an empty unit
    // to reach it.
    textures->SetTexture(1, new KyrTexture(image));
    node->SetState(textures);

    TimeContext time(120, 4, 4);  // 2048 ticks per second
    HostContext context;
    context.time_context = &time;
    // The image takes the tempo from the host context on top of the stack, so the context must be
    // pushed before the update. At 1.5 seconds the frame is 1.5 * 2048 = 3072 ticks.
    PushHostContext(context);
    node->UpdateWorldData(1.5f);
    PopHostContext();
    EXPECT_EQ(controller->updates, 1);
    EXPECT_EQ(controller->last_time, 1.5f);
    EXPECT_EQ(image_controller->updates, 1);
    EXPECT_EQ(image->GetCurrentFrame(), 3072);
    node->UpdateWorldData(2.0f);  // no host context: frame 0
    EXPECT_EQ(image->GetCurrentFrame(), 0);
}

// ---- Images and the framework ----------------------------------------------

class ImageBinding : public ::testing::Test {
protected:
    // Two files can match by name. The one that must be refused is added first and has the exact
    // name, while the right one has a directory and capitals. A search that ignored the importer's
    // kind or compared names strictly would pick the wrong one or none.
    void SetUp() override {
        auto* other = new testing::TestImage("wood.jpg");
        other->super = super_class::kFileImporter;  // a file importer's file: not an image
        files_.add_importable(other, -1);
        wood_ = files_.add_importable(new testing::TestImage("C:\\maps\\WOOD.JPG", 128, 64), -1);
        // The context holds plain pointers to members of the fixture, so it can be used just while
        // the test object lives.
        context_.import = &import_;
        context_.time_context = &time_;
        context_.gizmos = &gizmos_;
    }
    testing::TestImage* Wood() { return static_cast<testing::TestImage*>(wood_->get_importable()); }

    // The order of the members matters. The import interface is built with a pointer to the file
    // list, and because members are destroyed in reverse order, it goes before the list does.
    FileList files_;
    FileHandle* wood_ = nullptr;
    DocumentFileImport import_{&files_};
    TimeContext time_{120, 4, 4};
    testing::TestParameterContainer gizmos_;
    HostContext context_;
};

// The name is cut before its second "."; letter case and directories do
// not matter; only an image importer's file will do.
TEST_F(ImageBinding, AnImageFindsTheDocumentsImageByName) {
    // The text before the second "." is "wood.jpg", which matches the document's WOOD.JPG once
    // case and directory are set aside.
    KyrRef<KyrImage> image = new KyrImage("wood.jpg.002");
    EXPECT_EQ(image->BindHost(&context_), 0);
    EXPECT_EQ(image->GetFile(), wood_);
    EXPECT_EQ(Wood()->initializations, 1);
    KyrRef<KyrImage> again = new KyrImage("Wood.jpg");
    again->BindHost(&context_);
    EXPECT_EQ(again->GetFile(), wood_);
    EXPECT_EQ(Wood()->initializations, 1);  // initialised once
    EXPECT_EQ(image->GetWidth(), 128);       // the bound file, before anything is published
    EXPECT_EQ(OwnLines(*image), (std::vector<std::string>{"type = RGB888", "width = 128", "height = 64"}));
}

TEST_F(ImageBinding, AMissingFileLeavesTheImageUnboundWithoutFailingTheBind) {
    KyrRef<KyrNode> scene = testing::MakeLitScene();
    KyrStream stream;
    ASSERT_TRUE(Load(stream, testing::SaveBody(scene.Get())));
    auto* image = KyrCast<KyrImage>(stream.GetObjectAt(0)->FindByName("wood.jpg"));
    ASSERT_NE(image, nullptr);
    // No file in the fixture has this name, so the lookup must fail for this image while the pass
    // over the stream still returns 0.
    image->SetName("stone.png");
    testing::DebugCapture debug;
    EXPECT_EQ(stream.BindHostPass(&context_), 0);
    EXPECT_EQ(image->GetFile(), nullptr);
    EXPECT_EQ(debug.text(), "No file handle for 'stone.png'!\n");
    image->SetName("wood.jpg");
    // A later pass looks the name up again, so an image that found no file the first time can
    // still be bound after it is renamed.
    EXPECT_EQ(stream.BindHostPass(&context_), 0);
    EXPECT_EQ(image->GetFile(), wood_);

    // Without an import interface nothing is looked up or reported.
    HostContext bare;
    KyrRef<KyrImage> lone = new KyrImage("wood.jpg");
    testing::DebugCapture quiet;
    EXPECT_EQ(lone->BindHost(&bare), 0);
    EXPECT_EQ(lone->GetFile(), nullptr);
    EXPECT_EQ(quiet.text(), "");
}

// Publishing gives the image an "Image" parameter in the gizmo named after
// its texture; drawing binds the file that parameter holds.
TEST_F(ImageBinding, PublishedImagesBindTheirParametersFile) {
    auto* image = new KyrImage("wood.jpg");
    KyrRef<KyrTexture> texture = new KyrTexture(image);
    texture->SetName("bark");
    // Its image is not bound first, unlike the one above, and publishing must still return 0. With
    // no name to use, the texture's gizmo is called "?".
    KyrRef<KyrTexture> unnamed = new KyrTexture(new KyrImage("wood.jpg"));
    // With no image there is nothing to publish, so the call returns 0 and adds no gizmo to the
    // list.
    KyrRef<KyrTexture> bare = new KyrTexture();
    image->BindHost(&context_);
    EXPECT_EQ(image->BindForDrawing(nullptr, 0x30), KyrImage::kNoFile);  // nothing published yet

    EXPECT_EQ(texture->PublishHost(&context_), 0);
    EXPECT_EQ(unnamed->PublishHost(&context_), 0);
    EXPECT_EQ(bare->PublishHost(&context_), 0);
    EXPECT_EQ(gizmos_.gizmos, (std::vector<std::string>{"bark", "?"}));
    // The container keys its entries by the image's ID and the parameter ID, so the parameter
    // belongs to the image although the gizmo carries the texture's name.
    const auto entry = gizmos_.entries.find({image->GetID(), KyrImage::kParamID});
    ASSERT_NE(entry, gizmos_.entries.end());
    EXPECT_EQ(entry->second.gizmo_key, 1000);
    EXPECT_TRUE(entry->second.exposed);
    // The kind is asserted before the static_cast below, which would not notice a parameter of
    // another class.
    ASSERT_EQ(entry->second.parameter->get_type(), kParameterFile);
    auto* parameter = static_cast<FileParameter*>(entry->second.parameter);
    EXPECT_STREQ(parameter->get_name(), "Image");
    // The file found by BindHost becomes the parameter's value, which is why the bind comes before
    // the publish.
    EXPECT_EQ(parameter->get_file_handle(0), wood_);

    PushHostContext(context_);
    EXPECT_EQ(image->BindForDrawing(nullptr, 0x30), 0);
    EXPECT_EQ(Wood()->bindings, 1);
    EXPECT_EQ(Wood()->last_flags, 0x30u);
    // Clearing the parameter is enough to stop the drawing bind, although the image was bound to a
    // file earlier. The parameter decides what is drawn.
    parameter->set_file(0, nullptr);
    EXPECT_EQ(image->BindForDrawing(nullptr, 0x30), KyrImage::kNoFile);
    // The parameter is still empty at this point, so the different result shows that the link flag
    // is tested before the file.
    image->SetHostLinked(false);
    EXPECT_EQ(image->BindForDrawing(nullptr, 0x30), KyrImage::kNotHostLinked);
    PopHostContext();
}

// The catalogue is reached through static calls and so is shared by the whole process. The names
// used here are peculiar to this test, which keeps images from other tests out of the lookups.
TEST(KyrImage, TheCatalogueFollowsNamesAndLifetimes) {
    KyrRef<KyrImage> a = new KyrImage("catalogue a");
    EXPECT_EQ(KyrImage::FindImage("catalogue a"), a.Get());
    // Renaming moves the entry: the old name stops resolving at once and the new one takes its
    // place.
    a->SetName("catalogue b");
    EXPECT_EQ(KyrImage::FindImage("catalogue a"), nullptr);
    EXPECT_EQ(KyrImage::FindImage("catalogue b"), a.Get());
    {
        KyrRef<KyrImage> later = new KyrImage("catalogue b");  // the last one named holds the name
        EXPECT_EQ(KyrImage::FindImage("catalogue b"), later.Get());
    }
    // The first image still carries this name but does not get the entry back. A later image takes
    // a name over for good, unless the earlier one is named again.
    EXPECT_EQ(KyrImage::FindImage("catalogue b"), nullptr);  // destroying it removed its name
    EXPECT_EQ(KyrImage::FindImage(nullptr), nullptr);

    KyrStream stream;
    // Loading must enter the name as well, not just the constructor and SetName.
    ASSERT_TRUE(Load(stream, SceneBytes().top().object("KyrImage", 1, "catalogue c").bytes()));
    auto* loaded = KyrCast<KyrImage>(stream.GetObjectAt(0));
    EXPECT_EQ(KyrImage::FindImage("catalogue c"), loaded);
    EXPECT_TRUE(loaded->IsHostLinked());  // every image is
    // The stream holds the last reference, so this destroys the image and takes its name out. The
    // pointer to it must not be used afterwards.
    stream.RemoveAll();
    EXPECT_EQ(KyrImage::FindImage("catalogue c"), nullptr);
}

}  // namespace
}  // namespace vistrada
