// Scene streams: round trips of the sample scene, the record layout, the file
// header, legacy keys and versions, host chunks and passes, and hostile bodies
// that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "scene/core/host_context.h"
#include "scene/geometry/kyr_screen_polygon.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scene_host_fixture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::SceneBytes;
using testing::TestController;
using testing::TestState;

// Shared setup and helpers for the stream tests. Load and Save turn a stream from and into an
// in-memory body without the file header, Finish runs the pass that rebuilds derived data after a
// load, and Root reads the first top-level object. The tests compare bodies byte by byte, so a
// change to the record format shows up here first.
class KyrStreamTest : public ::testing::Test {
protected:
    // Loading creates objects from the class keys in the body and fails on an unknown key, so
    // registration has to come before the first Load of each test.
    void SetUp() override { testing::RegisterSceneTestClasses(); }

    // Returns the result of the load instead of asserting it, because many tests expect a failure
    // and then read the error from the stream.
    static bool Load(KyrStream& stream, const std::vector<uint8_t>& body) {
        return stream.LoadBuffer(0, static_cast<int32_t>(body.size()), body.data());
    }
    // A failed save is reported by a non-fatal expectation, so the test goes on with whatever the
    // body holds at that point.
    static std::vector<uint8_t> Save(KyrStream& stream) {
        std::vector<uint8_t> body;
        EXPECT_TRUE(stream.SaveBuffer(body));
        return body;
    }
    // The pass works on the registered objects, so registration comes first. Clearing it
    // afterwards leaves the stream with no registered objects, as the save and host passes do.
    static void Finish(KyrStream& stream) {
        stream.RegisterAll();
        stream.FinishPass();
        stream.ClearRegistration();
    }
    // Yields null when the first top-level object is not a node, which is why callers that depend
    // on it assert the result first.
    static KyrNode* Root(KyrStream& stream) { return KyrCast<KyrNode>(stream.GetObjectAt(0)); }
};

// ---- Round trips ----

TEST_F(KyrStreamTest, TheSampleSceneLoadsIntoTheSameGraphAndSavesToTheSameBytes) {
    KyrStream original;
    testing::FillSampleStream(original);
    const std::vector<uint8_t> body = Save(original);
    // GetDiskUsed counts the records alone. The body also holds a 13-byte marker in front of each
    // of the two top-level objects, hence 26 more bytes.
    EXPECT_EQ(int64_t(body.size()), int64_t{original.GetDiskUsed()} + 13 * 2);

    KyrStream loaded;
    ASSERT_TRUE(Load(loaded, body)) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetObjectCount(), 2);
    KyrNode* root = Root(loaded);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "root");
    EXPECT_EQ(root->GetID(), Root(original)->GetID());  // IDs travel with the records
    EXPECT_EQ(root->GetQuantity(), Root(original)->GetQuantity());
    EXPECT_EQ(root->GetUsed(), Root(original)->GetUsed());
    auto* cube = KyrCast<KyrTriMesh>(root->FindByName("cube"));
    ASSERT_NE(cube, nullptr);
    auto* polygon = KyrCast<KyrScreenPolygon>(loaded.GetObjectAt(1));
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GetMesh(), cube);  // one shared mesh
    auto* strip = KyrCast<KyrTriMesh>(root->FindByName("strip"));
    EXPECT_EQ(strip->GetVertices(), cube->GetVertices());  // one shared container
    // The cube hangs two levels below the root, so this follows the parent links that the load had
    // to restore through the node in between.
    EXPECT_EQ(cube->GetParent()->GetParent(), root);

    // The normals of the smoothed cube are rebuilt by the finish pass, into
    // a new container: the saved normals record is referenced by nothing, so
    // its ID cannot come back. Everything else saves to the same bytes.
    EXPECT_EQ(cube->GetNormals(), nullptr);
    Finish(loaded);
    ASSERT_NE(cube->GetNormals(), nullptr);
    EXPECT_EQ(cube->GetNormals()->GetQuantity(), 8);
    const auto* original_cube = KyrCast<KyrTriMesh>(Root(original)->FindByName("cube"));
    EXPECT_EQ(cube->GetNormals()->Elements(), original_cube->GetNormals()->Elements());
    EXPECT_NE(cube->GetNormals()->GetID(), original_cube->GetNormals()->GetID());
    // With the saved ID put back, the rebuilt container is written just like the first one, and
    // the two bodies can be compared as a whole.
    cube->GetNormals()->SetID(original_cube->GetNormals()->GetID());
    EXPECT_EQ(Save(loaded), body);
}

TEST_F(KyrStreamTest, ControllersStatesAndEffectsComeBackAttached) {
    KyrStream original;
    testing::FillSampleStream(original);
    KyrStream loaded;
    ASSERT_TRUE(Load(loaded, Save(original)));
    KyrSpatial* group = KyrCast<KyrSpatial>(Root(loaded)->FindByName("group"));
    ASSERT_NE(group, nullptr);
    KyrController* controller = group->GetControllers();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->IsExactly(testing::kTestControllerType));
    // The link has to work both ways: the group lists the controller, and the controller points
    // back at the loaded group, not at the one in the original stream.
    EXPECT_EQ(controller->GetObject(), group);
    EXPECT_EQ(controller->GetMode(), KyrController::PREPROCESS);
    EXPECT_EQ(controller->GetMaxTime(), 4.0f);
    ASSERT_NE(group->GetEffects(), nullptr);
    EXPECT_EQ(group->GetEffects()->GetTarget(), group);
    EXPECT_STREQ(group->GetState(KyrRenderState::ALPHA)->GetName(), "alpha");
    EXPECT_STREQ(group->GetState(KyrRenderState::CULL)->GetName(), "cull");
    EXPECT_EQ(group->GetStateCount(), 2);
}

// Registration walks depth first and takes each object once: first is 0, shared is 1, second is 2.
// The second parent then refers to the record already written, and loading gives both parents the
// same child pointer.
TEST_F(KyrStreamTest, TwoTopLevelObjectsSharingAChildWriteItOnce) {
    KyrRef<KyrNode> first = new KyrNode();
    KyrRef<KyrNode> second = new KyrNode();
    KyrRef<KyrNode> shared = new KyrNode();
    shared->SetName("shared");
    first->AttachChild(shared.Get());
    second->AttachChild(shared.Get());
    KyrStream stream;
    stream.Insert(first.Get());
    stream.Insert(second.Get());
    stream.RegisterAll();
    ASSERT_EQ(stream.GetRegisteredCount(), 3);
    EXPECT_EQ(stream.GetRegisteredAt(1), shared.Get());  // right after the first subtree
    stream.ClearRegistration();
    const std::vector<uint8_t> body = Save(stream);
    const std::string text(body.begin(), body.end());
    // The first and the last occurrence fall on the same offset as long as the name is not written
    // a second time.
    EXPECT_EQ(text.find("shared"), text.rfind("shared"));  // one record carries the name

    KyrStream loaded;
    ASSERT_TRUE(Load(loaded, body));
    ASSERT_EQ(loaded.GetObjectCount(), 2);
    KyrSpatial* a = Root(loaded)->GetChild(0);
    KyrSpatial* b = KyrCast<KyrNode>(loaded.GetObjectAt(1))->GetChild(0);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
}

// Fixes the byte sizes of a plain node. A new node has one child slot, so its own part takes 8 + 4
// = 12 bytes and the whole body 13 + 28 + 121 + 12 = 174. Changing any of these sizes breaks the
// reading of existing scenes.
TEST_F(KyrStreamTest, RecordLayout) {
    KyrRef<KyrNode> root = new KyrNode();
    const std::vector<uint8_t> body = testing::SaveBody(root.Get());
    // The top-level marker (13 bytes) and the class key of the root node.
    const std::vector<uint8_t> head = SceneBytes().top().str("KyrNode").u32(1).u32(0).bytes();
    ASSERT_GE(body.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), body.begin()));
    // Object 30 + 7 - 9, spatial 121, node 8 + 4 per slot, marker 13.
    EXPECT_EQ(body.size(), size_t(13 + 28 + 121 + 12));
    // 161 bytes, 13 fewer than the body, because the marker belongs to the stream and not to the
    // object.
    EXPECT_EQ(root->DiskUsed(), 28 + 121 + 12);
}

TEST_F(KyrStreamTest, AnEmptyNameSavesAsFourZeroBytesAndLoadsAsNoName) {
    KyrRef<KyrNode> root = new KyrNode();
    root->SetName("");
    const std::vector<uint8_t> body = testing::SaveBody(root.Get());
    const std::vector<uint8_t> head = SceneBytes().top().str("KyrNode").u32(1).u32(0).u8(0).bytes();
    EXPECT_TRUE(std::equal(head.begin(), head.end(), body.begin()));
    KyrStream loaded;
    ASSERT_TRUE(Load(loaded, body));
    // An empty name and a missing name are both written as length 0, so they cannot be told apart
    // after a load; both come back as null.
    EXPECT_EQ(Root(loaded)->GetName(), nullptr);
}

// ---- Keys and versions ----

TEST_F(KyrStreamTest, LegacyClassKeysAreRewritten) {
    struct Case {
        const char* key;
        bool loads;
        const KyrTypeRecord* type;
    };
    // Two rewrites are covered: the prefix Lmn becomes Kyr, and a Vector3 or Vector2 container
    // gains its f. The second Lmn key needs both at once. A key with a trailing X must not match
    // by its beginning, and "Lm" is too short to hold the old prefix.
    const Case cases[] = {
        {"LmnNode", true, &kKyrNodeType},
        {"KyrSmartVector3DataContainer", true, &kKyrSmartVector3fDataContainerType},
        {"LmnSmartVector3DataContainer", true, &kKyrSmartVector3fDataContainerType},
        {"KyrSmartVector2DataContainer", true, &kKyrSmartVector2fDataContainerType},
        {"KyrSmartVector3fDataContainerX", false, nullptr},
        {"Lm", false, nullptr},
        {"KyrSpatial", false, nullptr},  // abstract: creates nothing
    };
    for (const Case& c : cases) {
        SceneBytes bytes;
        bytes.top();
        // The payload has to fit the class that the key ends up as, or a good key would fail for
        // the wrong reason. The keys that must be refused take the last branch, where the payload
        // does not matter.
        if (std::string(c.key).find("Node") != std::string::npos)
            bytes.object(c.key, 1).spatial().i32(1).u32(0);
        else if (std::string(c.key).find("Vector2") != std::string::npos)
            bytes.object(c.key, 1).u32(1).f32(1).f32(2);
        else
            bytes.vectors(1, {1, 2, 3}, c.key);
        KyrStream stream;
        EXPECT_EQ(Load(stream, bytes.bytes()), c.loads) << c.key;
        if (c.loads) {
            ASSERT_EQ(stream.GetObjectCount(), 1) << c.key;
            EXPECT_TRUE(stream.GetObjectAt(0)->IsExactly(*c.type)) << c.key;
        } else {
            EXPECT_EQ(stream.GetObjectCount(), 0);
            EXPECT_FALSE(stream.GetLastError().empty());
        }
    }
}

// Only a record that follows a marker becomes a top-level object. The lone node is read without
// error but is not listed, and with no file header the version is the current one: 1 * 100 + 6 =
// 106.
TEST_F(KyrStreamTest, ABodyWithoutTheMarkerLoadsWithoutTopLevelObjects) {
    const SceneBytes bytes = SceneBytes().node(1, {});
    KyrStream stream;
    EXPECT_TRUE(Load(stream, bytes.bytes()));
    EXPECT_EQ(stream.GetObjectCount(), 0);
    EXPECT_EQ(stream.GetVersion(), 106);
}

// The same three nodes are written once with the extra integer under version 1.00 and once without
// it under 1.06. A reader that ignored the version would be four bytes off in one of the two
// files. It has to go through LoadFile, since the version stands in the file header.
TEST_F(KyrStreamTest, AVersion100NodeCarriesAnExtraInteger) {
    testing::TempDir dir;
    const auto write = [&](const char* name, const char* version, bool extra) {
        SceneBytes bytes;
        bytes.raw(std::string("Lumen3D Version ") + version).u8(0);
        // Child ID 0 marks an empty slot. The list 2, 0, 3 therefore gives three slots of which
        // two are used, and slot 1 stays null instead of closing up.
        bytes.node(1, {2, 0, 3}, true, "root", 0, extra).node(2, {}, false, "a", 0, extra);
        bytes.node(3, {}, false, "b", 0, extra);
        testing::write_file(dir.file(name), bytes.bytes());
        return dir.file(name);
    };
    for (const auto& [file, version, extra] :
         {std::tuple{"old.scene", "1.00", true}, std::tuple{"new.scene", "1.06", false}}) {
        KyrStream stream;
        ASSERT_TRUE(stream.LoadFile(write(file, version, extra).c_str())) << stream.GetLastError();
        KyrNode* root = Root(stream);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetQuantity(), 3);
        EXPECT_EQ(root->GetUsed(), 2);
        EXPECT_STREQ(root->GetChild(0)->GetName(), "a");
        EXPECT_EQ(root->GetChild(1), nullptr);
        EXPECT_STREQ(root->GetChild(2)->GetName(), "b");
    }
}

TEST_F(KyrStreamTest, FileHeaders) {
    testing::TempDir dir;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        int major, minor;
    };
    // Builds a header of 20 characters followed by one closing byte, which is the byte at offset
    // 20.
    const auto header = [](const std::string& text, uint8_t last) {
        return SceneBytes().raw(text).u8(last).bytes();
    };
    // The minor version is read as a number, so "1.6 " means 6 and not 60; the space pads the text
    // to 20 characters. In the text of 19 characters the zero lands at offset 19 and the 9 at
    // offset 20, so the closing byte is not zero. The last case has 20 bytes, one less than a
    // header needs.
    const Case cases[] = {
        {"the current header and no body", header("Lumen3D Version 1.06", 0), true, 1, 6},
        {"one digit of minor version", header("Lumen3D Version 1.6 ", 0), true, 1, 6},
        {"an old version", header("Lumen3D Version 1.00", 0), true, 1, 0},
        {"the highest version", header("Lumen3D Version 9.99", 0), true, 9, 99},
        {"byte 20 not zero", header("Lumen3D Version 1.06", 'x'), false, 0, 0},
        {"a text shorter than 20 characters", SceneBytes().raw("Lumen3D Version 1.6").u8(0).u32(9).bytes(), false,
         0, 0},
        {"version 0", header("Lumen3D Version 0.99", 0), false, 0, 0},
        {"not a number", header("Lumen3D Version x.06", 0), false, 0, 0},
        {"another magic", header("Lumen3D Versiom 1.06", 0), false, 0, 0},
        {"shorter than the header", SceneBytes().raw("Lumen3D Version 1.06").bytes(), false, 0, 0},
    };
    for (const Case& c : cases) {
        testing::write_file(dir.file("scene"), c.bytes);
        KyrStream stream;
        EXPECT_EQ(stream.LoadFile(dir.file("scene").c_str()), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(stream.GetVersionMajor(), c.major) << c.what;
            EXPECT_EQ(stream.GetVersionMinor(), c.minor) << c.what;
            EXPECT_EQ(stream.GetObjectCount(), 0);
        } else {
            // The status tells the failures apart: 6 for a bad header, 3 below for a file that is
            // not there, and 5 for a broken body in the hostile cases further down.
            EXPECT_EQ(stream.GetLastErrorStatus(), 6u) << c.what;
        }
    }
    KyrStream stream;
    EXPECT_FALSE(stream.LoadFile(dir.file("missing").c_str()));
    EXPECT_EQ(stream.GetLastErrorStatus(), 3u);
}

TEST_F(KyrStreamTest, SaveFileWritesTheHeaderAndTheBody) {
    testing::TempDir dir;
    KyrStream stream;
    testing::FillSampleStream(stream);
    ASSERT_TRUE(stream.SaveFile(dir.file("sample.scene").c_str()));
    const std::vector<uint8_t> file = testing::read_file(dir.file("sample.scene"));
    const std::vector<uint8_t> body = Save(stream);
    // The header takes 21 bytes: 20 characters of text and the closing zero.
    ASSERT_EQ(file.size(), body.size() + 21);
    // The explicit length 21 keeps the closing zero in the expected string; without it the literal
    // would end at 20 characters.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 21), std::string("Lumen3D Version 1.06\0", 21));
    EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin() + 21));
    EXPECT_FALSE(stream.SaveFile(dir.file("no/such/dir/x.scene").c_str()));
}

TEST_F(KyrStreamTest, SaveTextWritesTheTopLevelHeaders) {
    testing::TempDir dir;
    KyrStream stream;
    testing::FillSampleStream(stream);
    const std::string path = dir.file("scene.txt");
    // This overload writes a file and uses the path as the title in the first line. Without
    // expansion, only the class and name of each top-level object follow.
    ASSERT_TRUE(stream.SaveText(path.c_str(), 2));
    const std::vector<uint8_t> text = testing::read_file(path);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "0:  " + path + "\n  1:  KyrNode <root>\n  1:  KyrScreenPolygon\n");
    // Expanded, every object appears once with its contents.
    const std::string dump = stream.SaveText("scene", 2, true);
    EXPECT_NE(dump.find("KyrTriMesh <cube>"), std::string::npos);
    EXPECT_NE(dump.find("primitive type = TRIANGLE_STRIP"), std::string::npos);
    EXPECT_NE(dump.find("offset translate = (x: 0.000000, y: 0.000000, z: 5.000000)"), std::string::npos);
}

// ---- Host passes and host chunks ----

TEST_F(KyrStreamTest, HostChunksFollowTheRegistrationOrder) {
    KyrStream original;
    testing::FillSampleStream(original);
    auto* alpha = static_cast<TestState*>(KyrCast<KyrSpatial>(Root(original)->FindByName("group"))->GetState(0));
    // The value is set before both saves, and it has to arrive in the loaded state of the same
    // group.
    alpha->host_value = 0xC0FFEE;
    ChunkWriter writer;
    writer.open_memory("SCN", 3);
    EXPECT_EQ(original.SaveHostChunks(writer), 0u);
    EXPECT_EQ(original.GetRegisteredCount(), 0);

    KyrStream loaded;
    ASSERT_TRUE(Load(loaded, Save(original)));
    MemoryChunkReader reader;
    ASSERT_EQ(reader.open_memory(writer.data().data(), writer.data().size(), "SCN", 3), 0u);
    // Reaching the end of the chunks is the normal way for this load to finish, so success is
    // reported as end of data and not as 0.
    EXPECT_EQ(loaded.LoadHostChunks(reader), chunk_status::kEndOfData);
    auto* loaded_alpha = static_cast<TestState*>(KyrCast<KyrSpatial>(Root(loaded)->FindByName("group"))->GetState(0));
    EXPECT_EQ(loaded_alpha->host_value, 0xC0FFEEu);

    // A chunk whose index is out of range or whose key does not match is
    // skipped; a bad key string stops the load with its status.
    ChunkWriter odd;
    odd.open_memory("SCN", 3);
    odd.begin_chunk(5000, 100);
    odd.write_string("KyrNode");
    odd.end_chunk();
    // Index 0 is valid and belongs to the root, but the root is a KyrNode, so the key
    // KyrSwitchNode rules the chunk out.
    odd.begin_chunk(0, 100);
    odd.write_string("KyrSwitchNode");
    odd.end_chunk();
    MemoryChunkReader odd_reader;
    odd_reader.open_memory(odd.data().data(), odd.data().size(), "SCN", 3);
    EXPECT_EQ(loaded.LoadHostChunks(odd_reader), 2u);
    ChunkWriter broken;
    broken.open_memory("SCN", 3);
    broken.begin_chunk(0, 100);
    // A key of 2000 characters is the bad string here. The load gives up with status 5, and the
    // check after it shows that the registration is cleared on this path too.
    broken.write_string(std::string(2000, 'K'), 65535);
    broken.end_chunk();
    MemoryChunkReader broken_reader;
    broken_reader.open_memory(broken.data().data(), broken.data().size(), "SCN", 3);
    EXPECT_EQ(loaded.LoadHostChunks(broken_reader), 5u);
    EXPECT_EQ(loaded.GetRegisteredCount(), 0);
}

TEST_F(KyrStreamTest, TheBindPassVisitsEveryObjectAndOrsTheStatuses) {
    KyrStream stream;
    testing::FillSampleStream(stream);
    auto* group = KyrCast<KyrSpatial>(Root(stream)->FindByName("group"));
    auto* alpha = static_cast<TestState*>(group->GetState(KyrRenderState::ALPHA));
    auto* cull = static_cast<TestState*>(group->GetState(KyrRenderState::CULL));
    // The two statuses use different bits, so the result 1 | 4 = 5 shows that both states were
    // visited and that neither status replaced the other.
    alpha->bind_status = 1;
    cull->bind_status = 4;
    HostContext context;
    context.kind = HostContext::kBind;
    EXPECT_EQ(stream.BindHostPass(&context), 5);
    EXPECT_EQ(alpha->bound_with, &context);
    EXPECT_EQ(stream.GetRegisteredCount(), 0);
    std::vector<FileHandle*> files;
    stream.CollectHostFilesPass(files);
    // Nothing in the sample scene contributes a file, so the list stays empty.
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(stream.PublishHostPass(&context), 0);
}

// The stack outlives the test, so the test starts by expecting it empty and pops what it pushed. A
// push without its pop would leave a current context for the tests that follow.
TEST(HostContextStack, TheCurrentContextIsTheLastPushed) {
    EXPECT_EQ(CurrentHostContext(), nullptr);
    HostContext draw;
    draw.kind = HostContext::kDraw;
    draw.ticks = 512;
    PushHostContext(draw);
    HostContext save;
    save.kind = HostContext::kSave;
    PushHostContext(save);
    EXPECT_EQ(CurrentHostContext()->kind, HostContext::kSave);
    PopHostContext();
    EXPECT_EQ(CurrentHostContext()->ticks, 512);
    PopHostContext();
    PopHostContext();  // popping an empty stack does nothing
    EXPECT_EQ(CurrentHostContext(), nullptr);
}

// ---- Bad input ----

// Where each record of a body ends.
std::set<size_t> RecordEnds(KyrStream& stream) {
    std::set<size_t> ends;
    stream.RegisterAll();
    size_t offset = 0;
    for (int i = 0; i < stream.GetRegisteredCount(); ++i) {
        KyrObject* object = stream.GetRegisteredAt(i);
        offset += (stream.IsTopLevel(object) ? 13 : 0) + size_t(object->DiskUsed());
        ends.insert(offset);
    }
    stream.ClearRegistration();
    return ends;
}

// Cuts the body at every length from 1 up to one byte short of the whole. A cut at the end of a
// record still loads, because links to records that are no longer there become null; any other cut
// must fail. Length 0 is left out because an empty body loads.
TEST_F(KyrStreamTest, EveryTruncationInsideARecordFails) {
    KyrStream original;
    testing::FillSampleStream(original);
    const std::vector<uint8_t> body = Save(original);
    const std::set<size_t> ends = RecordEnds(original);
    for (size_t cut = 1; cut < body.size(); ++cut) {
        // A copy of exactly `cut` bytes, so that the sanitizers see any read
        // past it.
        const std::vector<uint8_t> prefix(body.begin(), body.begin() + long(cut));
        KyrStream stream;
        const bool loaded = Load(stream, prefix);
        EXPECT_EQ(loaded, ends.count(cut) == 1) << "cut at " << cut << ": " << stream.GetLastError();
        if (!loaded) {
            // A failed load leaves no top-level objects behind, not even those whose records were
            // read completely before the cut.
            EXPECT_EQ(stream.GetObjectCount(), 0);
        }
    }
}

TEST_F(KyrStreamTest, LinksNamingNothingOrTheWrongClassBecomeNullReferences) {
    // Child slots: a container (wrong class), an id nobody has, the node b.
    SceneBytes bytes;
    bytes.node(1, {2, 99, 3}, true).vectors(2, {0, 0, 0}).node(3, {});
    KyrStream stream;
    ASSERT_TRUE(Load(stream, bytes.bytes())) << stream.GetLastError();
    KyrNode* root = Root(stream);
    EXPECT_EQ(root->GetChild(0), nullptr);
    EXPECT_EQ(root->GetChild(1), nullptr);
    ASSERT_NE(root->GetChild(2), nullptr);
    EXPECT_EQ(root->GetChild(2)->GetParent(), root);
    // Only the resolved child counts as used; the two slots that became null do not.
    EXPECT_EQ(root->GetUsed(), 1);

    // A controller link that names a node; a state link that names a node.
    SceneBytes odd;
    // Node 2 is named both as the controller and as a state of node 1. It exists but has the wrong
    // class for either link, so both are dropped and the load still succeeds.
    odd.top().object("KyrNode", 1, "", 2).spatial(0, {2}).i32(1).u32(0).node(2, {});
    KyrStream odd_stream;
    ASSERT_TRUE(Load(odd_stream, odd.bytes()));
    EXPECT_EQ(Root(odd_stream)->GetControllers(), nullptr);
    EXPECT_EQ(Root(odd_stream)->GetStateCount(), 0);
}

// Each body breaks one rule and must be refused with status 5, a message that names the reason,
// and no objects. The links are checked as well as the sizes: cycles and a controller held by two
// objects would break later walks over the graph.
TEST_F(KyrStreamTest, HostileBodiesFailCleanly) {
    struct Case {
        const char* what;
        SceneBytes bytes;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"a node that is its own child", SceneBytes().node(1, {1}, true), "cycle"});
    cases.push_back({"a node that is its own grandchild", SceneBytes().node(1, {2}, true).node(2, {1}), "cycle"});
    // The controller arguments are its ID, the object it names and the next controller. Here 2
    // follows 2, so a walk along the list would never end.
    cases.push_back({"a controller that is its own next",
                     SceneBytes().node(1, {}, true, "", 2).controller(2, 1, 2), "cycle"});
    cases.push_back({"a controller in two lists",
                     SceneBytes().node(1, {3}, true, "", 2).controller(2, 1, 0).node(3, {}, false, "", 2),
                     "more than one object"});
    // Counts have to be checked against the bytes that remain before anything is allocated or
    // read. This one would need nearly 8 GiB of child links.
    cases.push_back({"a child count beyond the data",
                     SceneBytes().top().object("KyrNode", 1).spatial().i32(1).u32(0x7FFFFFFF), "ends inside"});
    cases.push_back({"a negative child count",
                     SceneBytes().top().object("KyrNode", 1).spatial().i32(1).i32(-1), "ends inside"});
    // 2^30 integers of 4 bytes make 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so the size
    // check has to be done in a wider type. The body holds a single integer.
    cases.push_back({"a container count beyond the data",
                     SceneBytes().object("KyrSmartIntDataContainer", 1).u32(1u << 30).u32(5), "ends inside"});
    // The 113 zeros and the next four bytes fill the spatial part up to its last field, the state
    // count: 113 + 4 + 4 = 121.
    cases.push_back({"a state count beyond the data",
                     SceneBytes().top().object("KyrNode", 1).zeros(113).u32(0).u32(100000), "ends inside"});
    cases.push_back({"a name longer than the data", SceneBytes().str("KyrNode").u32(1).u32(1000), "ends inside"});
    // The node in front is well formed, yet one unknown key refuses the whole body, since a record
    // does not tell how long it is and cannot be skipped.
    cases.push_back({"an unknown class key", SceneBytes().node(1, {}).object("KyrTeapot", 2), "unknown class key"});
    cases.push_back({"an empty class key", SceneBytes().u32(0), "empty"});
    cases.push_back({"a negative key length", SceneBytes().i32(-5), "empty"});
    cases.push_back({"a marker without a record", SceneBytes().top(), "ends inside the class key"});
    for (Case& c : cases) {
        KyrStream stream;
        EXPECT_FALSE(Load(stream, c.bytes.bytes())) << c.what;
        EXPECT_NE(stream.GetLastError().find(c.says), std::string::npos) << c.what << ": " << stream.GetLastError();
        EXPECT_EQ(stream.GetLastErrorStatus(), 5u) << c.what;
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.what;
    }
}

// Pins the limit exactly: a chain of 1024 nodes loads and one of 1025 does not. The bound keeps
// walks that recurse from parent to child within the stack.
TEST_F(KyrStreamTest, DeepNestingIsBounded) {
    const auto chain = [](int depth) {
        KyrRef<KyrNode> root = new KyrNode();
        KyrNode* level = root.Get();
        // Counting starts at 1 because the root is already the first level, so depth is the number
        // of nodes in the chain.
        for (int i = 1; i < depth; ++i) {
            auto* child = new KyrNode();
            level->AttachChild(child);
            level = child;
        }
        std::vector<uint8_t> body = testing::SaveBody(root.Get());
        return body;
    };
    KyrStream stream;
    EXPECT_TRUE(Load(stream, chain(KyrStream::kMaxLinkDepth))) << stream.GetLastError();
    EXPECT_FALSE(Load(stream, chain(KyrStream::kMaxLinkDepth + 1)));
    EXPECT_NE(stream.GetLastError().find("deeper than 1024"), std::string::npos) << stream.GetLastError();
}

// The graph has only 41 nodes and 41 levels, far below the depth limit, and it holds no cycle. It
// needs a limit of its own, on the number of visits when shared children are followed along every
// path.
TEST_F(KyrStreamTest, SharedChildrenThatExpandExponentiallyAreRefused) {
    // Each level holds the next one twice: 2^40 visits for a walk.
    KyrRef<KyrNode> root = new KyrNode();
    KyrNode* level = root.Get();
    for (int i = 0; i < 40; ++i) {
        auto* child = new KyrNode();
        level->AttachChild(child);
        // Attaching the same child again fills a second slot, so the number of paths doubles at
        // each level: 2, 4, 8 and so on.
        level->AttachChild(child);
        level = child;
    }
    KyrStream stream;
    // Saving this graph has to take each shared node once; following every path would not finish
    // in any useful time.
    EXPECT_FALSE(Load(stream, testing::SaveBody(root.Get())));
    EXPECT_NE(stream.GetLastError().find("expand to more than"), std::string::npos) << stream.GetLastError();
}

// The list that holds a controller decides which object it acts on, and the object named in its
// record gives way. Controller 2 ends up on node 1 although it names node 3, and controller 5 does
// not get into the list of node 1 by naming it.
TEST_F(KyrStreamTest, ControllersPointAtTheObjectWhoseListHoldsThem) {
    // The controller's own record names node 3 as its object, node 1 holds it;
    // controller 5 is in no list and names node 1.
    SceneBytes bytes;
    bytes.node(1, {3}, true, "", 2).controller(2, 3, 0).node(3, {}).controller(5, 1, 0);
    KyrStream stream;
    ASSERT_TRUE(Load(stream, bytes.bytes()));
    EXPECT_EQ(Root(stream)->GetControllers()->GetObject(), Root(stream));
}

TEST_F(KyrStreamTest, AnEmptyBodyLoadsNothing) {
    KyrStream stream;
    // A null pointer is accepted here because there are no bytes to read.
    EXPECT_TRUE(stream.LoadBuffer(0, 0, nullptr));
    EXPECT_EQ(stream.GetObjectCount(), 0);
    // A first argument greater than the second is refused, and the null data must not be read on
    // the way.
    EXPECT_FALSE(stream.LoadBuffer(5, 2, nullptr));
}

}  // namespace
}  // namespace vistrada
