// The object system: type records and the class tree, counted references,
// names and IDs, the controller list, the property table, sizes and the text
// tree.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "scene/nodes/kyr_dlod_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene/core/kyr_object.h"
#include "scene/core/kyr_renderer.h"
#include "scene/geometry/kyr_geometry_types.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/core/kyr_string_tree.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

using testing::TestController;
using testing::TestTrack;

// Counts destructions through a flag the test owns.
class Probe : public KyrObject {
public:
    // The flag must outlive the object, so tests declare it before the references that may destroy
    // the probe.
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

TEST(KyrTypeRecord, TheClassTreeNamesEveryClassOnceWithItsBaseFirst) {
    std::set<const KyrTypeRecord*> seen;
    std::set<std::string> names;
    // Relies on the order of the list: a base has to appear before the classes derived from it.
    // Each record enters the set only after its own base was looked up, so one that named itself
    // as base would fail.
    for (const KyrTypeRecord* record : AllKyrTypeRecords()) {
        EXPECT_EQ(std::strncmp(record->GetName(), "Kyr", 3), 0) << record->GetName();
        // The second member of the insert result is false for a name already present, which
        // reports two classes under one name.
        EXPECT_TRUE(names.insert(record->GetName()).second) << record->GetName();
        if (record->GetBase()) {
            EXPECT_TRUE(seen.count(record->GetBase())) << record->GetName();
        }
        // Holds for the root record too, as a type counts as derived from itself.
        EXPECT_TRUE(record->IsDerived(kKyrObjectType));
        seen.insert(record);
    }
    // The number of distinct records; it has to be updated whenever a class joins or leaves the
    // tree.
    EXPECT_EQ(seen.size(), 104u);
    // Compares addresses, not names: a class has a single record, and type tests depend on that
    // identity.
    EXPECT_EQ(FindKyrTypeRecord("KyrBezierCylinder3")->GetBase(), &kKyrBezierCylinderType);
    EXPECT_EQ(FindKyrTypeRecord("KyrSpotLight")->GetBase(), &kKyrPointLightType);
    EXPECT_EQ(FindKyrTypeRecord("KyrRadaOGLRenderer")->GetBase(), &kKyrOpenGLRendererType);
    EXPECT_EQ(FindKyrTypeRecord("KyrVertexShader")->GetBase(), &kKyrObjectType);
    EXPECT_EQ(FindKyrTypeRecord("KyrNoSuchClass"), nullptr);
}

TEST(KyrTypeRecord, TypeTestsAndTheNarrowingCast) {
    KyrRef<KyrDlodNode> lod = new KyrDlodNode();
    for (const KyrTypeRecord* base : {&kKyrDlodNodeType, &kKyrSwitchNodeType, &kKyrNodeType, &kKyrSpatialType,
                                      &kKyrObjectType})
        EXPECT_TRUE(lod->IsDerived(*base)) << base->GetName();
    EXPECT_FALSE(lod->IsDerived(kKyrGeometryType));
    // The exact test accepts only the object's own class, where the derived test above also
    // accepts its bases.
    EXPECT_FALSE(lod->IsExactly(kKyrSwitchNodeType));
    EXPECT_TRUE(lod->IsExactly(kKyrDlodNodeType));
    // Seen as the root class, so the casts below must decide by the type record and not by the
    // static type.
    KyrObject* object = lod.Get();
    EXPECT_EQ(KyrCast<KyrNode>(object), lod.Get());
    EXPECT_EQ(KyrCast<KyrGeometry>(object), nullptr);
    // The static_cast only gives the template a source type to deduce; null passes through the
    // cast as null.
    EXPECT_EQ(KyrCast<KyrNode>(static_cast<KyrObject*>(nullptr)), nullptr);
}

TEST(KyrRef, CountsReferencesAndDestroysWithTheLastOne) {
    bool destroyed = false;
    // A new object starts with no references, and creating it does not count as one. Until a
    // KyrRef takes it, nothing will delete it.
    auto* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->GetReferences(), 0);
    {
        KyrRef<KyrObject> first = probe;
        KyrRef<KyrObject> second = first;
        EXPECT_EQ(probe->GetReferences(), 2);
        second = probe;  // the same object: nothing changes
        EXPECT_EQ(probe->GetReferences(), 2);
        // Moving hands the reference over without counting, so the total stays at 2, now held by
        // first and moved.
        KyrRef<KyrObject> moved = std::move(second);
        EXPECT_EQ(probe->GetReferences(), 2);
        // Leaves moved as the only holder, and the end of the block releases it.
        first.Reset();
        EXPECT_FALSE(destroyed);
    }
    // Only the flag may be read from here on, since the probe pointer is dangling.
    EXPECT_TRUE(destroyed);

    // Assigning counts the new object before releasing the old one, so an
    // object that holds the only reference to its replacement survives.
    bool a_gone = false, b_gone = false;
    KyrRef<KyrObject> ref = new Probe(&a_gone);
    ref = new Probe(&b_gone);
    EXPECT_TRUE(a_gone);
    EXPECT_FALSE(b_gone);
}

TEST(KyrObject, IDsAreUniqueAndNonZeroAndNamesCompareByteWise) {
    KyrRef<KyrObject> a = new KyrObject();
    KyrRef<KyrObject> b = new KyrObject();
    EXPECT_NE(a->GetID(), 0u);
    EXPECT_NE(a->GetID(), b->GetID());

    EXPECT_EQ(a->GetName(), nullptr);
    // An object without a name has to survive the comparison and simply not match.
    EXPECT_EQ(a->FindByName("x"), nullptr);
    a->SetName("lamp");
    EXPECT_STREQ(a->GetName(), "lamp");
    EXPECT_EQ(a->FindByName("lamp"), a.Get());
    EXPECT_EQ(a->FindByName("Lamp"), nullptr);
    // A null search finds nothing, even though an unnamed object itself reports null as its name.
    EXPECT_EQ(a->FindByName(nullptr), nullptr);
    std::vector<KyrObject*> found;
    a->FindAllByName("lamp", found);
    EXPECT_EQ(found.size(), 1u);
    a->SetName(nullptr);
    EXPECT_EQ(a->GetName(), nullptr);
}

TEST(KyrObject, SizesOfAnUnnamedAndANamedObject) {
    KyrRef<KyrObject> object = new KyrObject();
    EXPECT_EQ(object->DiskUsed(), 30);
    EXPECT_EQ(object->MemoryUsed(), 64);
    object->SetName("abcd");
    // Four more bytes on disk for four characters, with no terminator stored. In memory it is
    // five, 64 to 69, because the terminator counts there.
    EXPECT_EQ(object->DiskUsed(), 34);
    EXPECT_EQ(object->MemoryUsed(), 69);
    EXPECT_EQ(object->Clone(), nullptr);
}

class ControllerList : public ::testing::Test {
protected:
    KyrRef<KyrObject> object_ = new KyrObject();
    KyrRef<KyrObject> other_ = new KyrObject();
    // The test keeps its own references, so a controller can still be examined after its object
    // has removed it or died.
    KyrRef<TestController> a_ = new TestController();
    KyrRef<TestController> b_ = new TestController();

    std::vector<KyrController*> List(KyrObject* object) {
        std::vector<KyrController*> list;
        // The links sit in the controllers themselves, which is why one controller can be in only
        // one list at a time.
        for (KyrController* c = object->GetControllers(); c; c = c->GetNext()) list.push_back(c);
        return list;
    }
};

TEST_F(ControllerList, AttachAppendsAndRefusesNullAndControllersAttachedElsewhere) {
    EXPECT_FALSE(object_->AttachController(nullptr));
    EXPECT_TRUE(object_->AttachController(a_.Get()));
    EXPECT_TRUE(object_->AttachController(b_.Get()));
    EXPECT_EQ(List(object_.Get()), (std::vector<KyrController*>{a_.Get(), b_.Get()}));
    EXPECT_EQ(a_->GetObject(), object_.Get());
    // Accepting this would hang a_ behind b_ while a_ still leads to b_, and walking the list
    // would never end.
    EXPECT_FALSE(object_->AttachController(a_.Get()));  // twice to the same object
    EXPECT_FALSE(other_->AttachController(b_.Get()));   // attached to another object
    EXPECT_TRUE(List(other_.Get()).empty());
    EXPECT_EQ(List(object_.Get()).size(), 2u);
}

TEST_F(ControllerList, RemoveUnlinksAndReleases) {
    object_->AttachController(a_.Get());
    object_->AttachController(b_.Get());
    // Only the object that holds a controller can remove it; a refused call must leave the list as
    // it was.
    EXPECT_FALSE(other_->RemoveController(a_.Get()));
    // a_ is the head here, so the object's own pointer has to move on to b_. The removed
    // controller must also lose its link, or it would still lead into the old list.
    EXPECT_TRUE(object_->RemoveController(a_.Get()));
    EXPECT_EQ(a_->GetObject(), nullptr);
    EXPECT_EQ(a_->GetNext(), nullptr);
    EXPECT_EQ(List(object_.Get()), (std::vector<KyrController*>{b_.Get()}));
    EXPECT_TRUE(object_->RemoveController(b_.Get()));
    EXPECT_TRUE(List(object_.Get()).empty());
    EXPECT_FALSE(object_->RemoveController(b_.Get()));
    // Attaching added one reference and removing gave it back; a larger number here would mean a
    // leak.
    EXPECT_EQ(b_->GetReferences(), 1);  // only the test's reference is left
}

TEST_F(ControllerList, FindTrackFindsTheFirstTrackWithTheParamID) {
    KyrRef<TestTrack> track_a = new TestTrack(10249);
    KyrRef<TestTrack> track_b = new TestTrack(10250);
    // The same ID as track_b but attached later, so it must never be the one found.
    KyrRef<TestTrack> track_c = new TestTrack(10250);
    // Placed first so that the search has to step over a controller without a param ID before it
    // reaches any track.
    object_->AttachController(a_.Get());  // not a track
    object_->AttachController(track_a.Get());
    object_->AttachController(track_b.Get());
    object_->AttachController(track_c.Get());
    EXPECT_EQ(object_->FindTrack(10250), track_b.Get());
    EXPECT_EQ(object_->FindTrack(10249), track_a.Get());
    EXPECT_EQ(object_->FindTrack(1), nullptr);
}

TEST_F(ControllerList, AnObjectThatDiesLeavesItsControllersWithoutObject) {
    object_->AttachController(a_.Get());
    // Drops the only reference, so the object is destroyed while a_ lives on through the test. Its
    // pointer back to the object must be cleared, or it would dangle.
    object_.Reset();
    EXPECT_EQ(a_->GetObject(), nullptr);
}

TEST(KyrObject, PropertyTable) {
    KyrRef<KyrNode> node = new KyrNode();
    for (uint32_t id = 1025; id <= 1029; ++id) EXPECT_NE(node->GetProperty(id), nullptr) << id;
    EXPECT_EQ(node->GetProperty(1030), nullptr);
    // The table stores addresses into the object, not copies, so writing through a property
    // changes the node directly.
    EXPECT_EQ(node->GetProperty(1025), &node->Local().translate);
    float other = 0;
    EXPECT_FALSE(node->AddProperty(1025, &other));  // keeps the first address
    EXPECT_EQ(node->GetProperty(1025), &node->Local().translate);
    // The table now points at a local variable, so the entry is valid only as long as that
    // variable exists.
    EXPECT_TRUE(node->AddProperty(5000, &other));
    EXPECT_EQ(node->GetProperty(5000), &other);
    // Returns 1 when an entry was removed and 0 when there was none, so removing twice does no
    // harm.
    EXPECT_EQ(node->RemoveProperty(5000), 1);
    EXPECT_EQ(node->RemoveProperty(5000), 0);
    EXPECT_EQ(node->GetProperty(5000), nullptr);
}

TEST(KyrStringTree, ObjectContentsAndTheTextDump) {
    KyrRef<KyrObject> object = new KyrObject();
    object->SetName("thing");
    object->AttachController(new TestController());
    const std::unique_ptr<KyrStringTree> collapsed = object->BuildStringTree(false);
    EXPECT_TRUE(collapsed->IsCollapsed());
    EXPECT_EQ(collapsed->GetStrings().front(), "KyrObject <thing>");

    const std::unique_ptr<KyrStringTree> tree = object->BuildStringTree(true);
    ASSERT_EQ(tree->GetStrings().size(), 4u);
    EXPECT_EQ(tree->GetStrings()[0], "KyrObject <thing>");
    // rfind with position 0 tests for a prefix. The address and the ID differ from run to run, so
    // only the text before them can be compared.
    EXPECT_EQ(tree->GetStrings()[1].rfind("this = 0x", 0), 0u);
    EXPECT_EQ(tree->GetStrings()[2].rfind("ID   = 0x", 0), 0u);
    // Only the local reference counts: neither building a tree nor attaching a controller adds one
    // to the object.
    EXPECT_EQ(tree->GetStrings()[3], "refs = 1");
    ASSERT_EQ(tree->GetChildren().size(), 1u);
    EXPECT_EQ(tree->GetChildren()[0]->GetStrings()[0], "Controllers");

    std::string text;
    KyrStringTree root("scene.txt");
    root.AppendChild(object->BuildStringTree(false));
    root.Write(text, 2);
    // Two blanks of indent per level, as passed to Write. The collapsed object adds its header
    // alone, without its strings or controllers.
    EXPECT_EQ(text, "0:  scene.txt\n  1:  KyrObject <thing>\n");

    // A deep tree switches to one blank after the depth at 10; a node
    // without strings has no header.
    KyrStringTree deep("d0");
    KyrStringTree* level = &deep;
    for (int d = 1; d <= 10; ++d) {
        auto child = std::make_unique<KyrStringTree>("d" + std::to_string(d));
        if (d == 10) child->Append("line");
        // Taken before the move, which leaves child empty. The raw pointer stays valid because the
        // parent now owns the node.
        KyrStringTree* next = child.get();
        level->AppendChild(std::move(child));
        level = next;
    }
    level->AppendChild(std::make_unique<KyrStringTree>());
    text.clear();
    deep.Write(text, 1);
    // With one blank per level the depth equals the indent. "9:  " and "10: " are both four wide,
    // so the text line under d10 starts at 10 + 4 = 14 blanks, right below its header text.
    EXPECT_NE(text.find("         9:  d9\n          10: d10\n              line\n           11: <no header>\n"),
              std::string::npos)
        << text;
}

TEST(KyrStringTree, ValueFormats) {
    EXPECT_EQ(FormatFloat(1.5f), "1.500000");
    EXPECT_EQ(FormatFloat(INFINITY), "INFINITY");
    EXPECT_EQ(FormatFloat(-INFINITY), "-INFINITY");
    EXPECT_EQ(FormatVector(KyrVector3f{1, 2, 3}), "(x: 1.000000, y: 2.000000, z: 3.000000)");
    EXPECT_EQ(FormatVector(KyrVector2f{1, 2}), "(x: 1.000000, y: 2.000000)");
    EXPECT_EQ(FormatSphere({{0, 0, 0}, 2}), "(x: 0.000000, y: 0.000000, z: 0.000000, r: 2.000000)");
    EXPECT_EQ(FormatQuaternion({1, 0, 0.5f, 0}), "(w: 1.000, x: 0.000, y: 0.500, z: 0.000)");
    KyrMatrix3 m;
    m.m[0][1] = 2;  // row 0, column 1
    // Matrices print by column: the 2 from row 0, column 1 comes first in c1, where a row-wise
    // print would put it second in c0. The ones show that a new matrix starts as the identity.
    EXPECT_EQ(FormatMatrix(m), "[c0:(1.000,0.000,0.000),c1:(2.000,1.000,0.000),c2:(0.000,0.000,1.000)");
    EXPECT_EQ(FormatColor({1, 0, 0.5f}), "(r: 1.000000, g: 0.000000, b: 0.500000)");
    // TreeLine puts the blank after the equals sign itself, so labels are passed without one.
    EXPECT_EQ(TreeLine("visible =", true), "visible = true");
    EXPECT_EQ(TreeLine("used =", int32_t{-3}), "used = -3");
}

}  // namespace
}  // namespace vistrada
