// Documents as descriptions: unpack and build give back the same bytes, and
// every kind of mistake in a description is named with its place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "effects/extended_image_effect.h"
#include "effects/jpg_importer.h"
#include "effects/png_importer.h"
#include "effects/simple_image_effect.h"
#include "tests/support/image_files.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/float_parameters.h"
#include "player/framework_classes.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/scene_effect.h"
#include "player/scene_import.h"
#include "player/scene_to_image_import.h"
#include "player/time_segment.h"
#include "player/value_key.h"
#include "tests/support/document_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_classes.h"
#include "tools/authoring/description.h"
#include "tools/authoring/sample_document.h"
#include "tools/cli/tool_registry.h"

namespace vistrada {
namespace {

using testing::TempDir;
using tools::DescriptionError;

// Turns documents into JSON descriptions and back, and checks both the bytes that result and the
// errors that stop a build. The first tests call unpack_document and build_document directly on
// documents filled in memory; the later ones run the command-line tool and read its exit status
// and output. The registry has to be set up before either direction, since classes are looked up
// in it while building, and the test classes are added to the program's own for that reason. Files
// named in a description are found relative to the folder passed to the build, so unpacking and
// building must use the same one.
class DescriptionTest : public ::testing::Test {
protected:
    DescriptionTest() {
        tools::setup_registry(registry_);
        registry_.register_class(testing::TestEffect::descriptor());
        registry_.register_class(testing::TestImportable::descriptor());
    }

    // Unpacks, builds again, and returns the notes.
    std::vector<std::string> round_trip(Document& document) {
        // Saved before unpacking, so the rebuilt document is compared with what the caller filled
        // in.
        const auto original = testing::save_to_bytes(document);
        const tools::UnpackResult unpacked = tools::unpack_document(document, registry_, out_.path());
        Document rebuilt;
        std::vector<DescriptionError> errors;
        // The description goes through text and is parsed again, as it would be when read from a
        // file. EXPECT is used because ASSERT cannot return from a function that has a result, and
        // the message checks for an empty list since a build could fail without an entry.
        EXPECT_TRUE(tools::build_document(nlohmann::json::parse(unpacked.description.dump()), out_.path(), registry_,
                                          rebuilt, errors))
            << (errors.empty() ? "" : errors[0].place + ": " + errors[0].what);
        EXPECT_EQ(testing::save_to_bytes(rebuilt), original);
        return unpacked.notes;
    }

    ClassRegistry registry_;
    TempDir dir_;
    TempDir out_;  // where descriptions are unpacked
};

// Every class this program has: PNG, JPEG and JPEG 2000 images, scenes
// nested and rendered to images, the scene effect and both image effects
// with animated parameters.
void fill_every_class(Document& document, const TempDir& dir) {
    tools::make_sample_document(document);
    const auto pixels = testing::test_pattern(24, 16, 3);
    testing::write_file(dir.file("picture.jpg"), testing::encode_jpeg(24, 16, 3, pixels, 90));
    testing::write_file(dir.file("picture.j2k"), testing::encode_jpeg2000(24, 16, 3, pixels, false));
    testing::PngPicture png;
    png.width = 4;
    png.height = 2;
    // Four by two pixels with three samples each make 24 values: two equal rows of red, green,
    // blue and near black.
    png.samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    std::filesystem::create_directories(dir.path() / "original");
    testing::write_file(dir.file("original/picture.png"), testing::encode_png(png));
    for (const char* name : {"original/picture.png", "picture.jpg", "picture.j2k"}) {
        // The JPEG 2000 file goes to the same importer as the JPEG, so only the .png ending picks
        // the other class. The cast gives both branches one type.
        Importable* importer = std::string(name).ends_with(".png") ? static_cast<Importable*>(new PNGImporterC())
                                                                   : new JPGImporterC();
        EXPECT_TRUE(importer->load_image(dir.file(name).c_str(), 0)) << name;
        document.file_list->add_importable(importer, 0);
    }
    auto* scene = new SceneImport();
    scene->get_composition()->set_name("Nested");
    // The handle is kept because the picture and the scene effect both refer to the nested scene
    // through it, so the scene has to be in the list before them.
    FileHandle* scene_handle = document.file_list->add_importable(scene, -1);
    auto* picture = new SceneToImageImport();
    picture->set_scene_file(scene_handle);
    picture->set_name("Nested picture");
    document.file_list->add_importable(picture, -1);

    auto* layer = new Layer(document.composition.get());
    layer->set_name("Images");
    layer->get_timesegment()->add_key(0);
    // Two keys make one active span, from tick 0 up to but not including 4096.
    layer->get_timesegment()->add_key(4096);
    auto* image = new ExtendedImageEffectC();
    image->set_name("Framed");
    auto& position = static_cast<Vector2Parameter&>(*image->get_gizmo(0)->find_parameter(0));
    position.add_flags(parameter_flags::kAnimated);
    // One key changes the first component and the other the second, so a description that mixed up
    // keys or components would not give back the same bytes. -7.25 is exact in single precision
    // and loses nothing as text.
    static_cast<ValueKey*>(position.get_controller()->add_key(0))->values[0] = 10;
    static_cast<ValueKey*>(position.get_controller()->add_key(512))->values[1] = -7.25f;
    static_cast<IntParameter*>(image->get_gizmo(3)->find_parameter(0))->set_value(0, 1);  // border on
    static_cast<IntParameter*>(image->get_gizmo(4)->find_parameter(7))->set_value(0, 1);  // rotation sweep
    // The last handle is the nested picture only because it was added last; a file added after it
    // would change what this effect shows.
    image->set_default_file(0, document.file_list->get_handle(document.file_list->get_handle_count() - 1));
    layer->append_effect(image);
    auto* scene_effect = new SceneEffect();
    scene_effect->set_default_file(0, scene_handle);
    layer->append_effect(scene_effect);
    auto* simple = new SimpleImageEffectC();
    // Which file has index 3 depends on how many handles the sample document brings along, so a
    // change there or in the order above selects another one.
    simple->set_default_file(0, document.file_list->get_handle(3));
    layer->append_effect(simple);
    scene->get_composition()->append_layer(new Layer(scene->get_composition()));
    // Appended after the sample's two layers, this one gets index 2, which the paths in the
    // mistakes test rely on.
    document.composition->append_layer(layer);
}

TEST_F(DescriptionTest, EveryClassRoundTripsThroughItsDescription) {
    Document document;
    fill_every_class(document, dir_);
    EXPECT_TRUE(round_trip(document).empty()) << "every object is described, none kept as chunks";
}

// The round trip still has to give equal bytes here; the only difference is a note for an object
// that was carried over as raw chunks.
TEST_F(DescriptionTest, ClassesWithStateOutsideTheirGizmosKeepTheirChunks) {
    Document document;
    testing::fill_test_document(document);
    const auto notes = round_trip(document);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("kept as its chunks"), std::string::npos) << notes[0];
}

TEST_F(DescriptionTest, MistakesAreNamedByTheirPlace) {
    Document document;
    fill_every_class(document, dir_);
    // Unpacked into the folder that the builds below read from, so the files named in the
    // description are found and the planted mistake is the first error.
    const nlohmann::json good = nlohmann::json::parse(
        tools::unpack_document(document, registry_, dir_.path()).description.dump());
    // The extended image effect: layer 2 (after the sample's two), effect 0.
    const std::string effect = "/composition/layers/2/effects/0";
    // The pointer says where the description is changed and the place where the error must be
    // reported. They can differ: a bad class_id is reported at the class field next to it.
    struct Case {
        const char* what;
        std::string pointer;
        nlohmann::json value;
        std::string place;
        const char* says;
    };
    const Case cases[] = {
        {"unknown class", effect + "/class_id", nullptr, effect + "/class", "unknown class 'Nope'"},
        {"unknown parameter", effect + "/gizmos/0/parameters/0/id", 99, effect + "/gizmos/0/parameters/0/id",
         "has no parameter 99"},
        {"unknown label", effect + "/gizmos/1/parameters/4/value", "Blurry", effect + "/gizmos/1/parameters/4/value",
         "unknown label 'Blurry'"},
        {"wrong value type", effect + "/gizmos/0/parameters/0/value", "left", effect + "/gizmos/0/parameters/0/value",
         "expected 2 numbers"},
        {"wrong kind", effect + "/gizmos/0/parameters/0/type", 2, effect + "/gizmos/0/parameters/0/type",
         "is of type 3, not 2"},
        {"no such file", effect + "/gizmos/1/parameters/1/value/file", 99, effect + "/gizmos/1/parameters/1/value/file",
         "there is no imported file 99"},
        {"not an effect", effect + "/class_id", nlohmann::json::array({0, 11}), effect + "/class",
         "'Scene' is not an effect"},
        {"missing file", "/files/0", nlohmann::json{{"class", "Test Importable"}, {"import", "nope.png"}},
         "/files/0/import", "missing file 'nope.png'"},
        {"not a number", "/composition/bpm", "fast", "/composition/bpm", "expected a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json broken = good;
        // A null value marks the unknown class case. The id has to go as well as the name, because
        // an id decides the class when both are present: the case with id [0, 11] is reported as
        // 'Scene' although the name was left alone.
        if (c.value.is_null()) {
            broken[nlohmann::json::json_pointer(c.pointer)] = nullptr;
            broken[nlohmann::json::json_pointer(effect)].erase("class_id");
            broken[nlohmann::json::json_pointer(effect + "/class")] = "Nope";
        } else {
            // Each case starts from a fresh copy of the good description, so this is the only
            // mistake in it. For /files/0 the whole entry is replaced.
            broken[nlohmann::json::json_pointer(c.pointer)] = c.value;
        }
        Document built;
        std::vector<DescriptionError> errors;
        EXPECT_FALSE(tools::build_document(broken, dir_.path(), registry_, built, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].place, c.place);
        EXPECT_NE(errors[0].what.find(c.says), std::string::npos) << errors[0].what;
    }
}

TEST_F(DescriptionTest, LeftOutFieldsTakeTheClassDefaults) {
    // Neither gizmos nor parameters carry ids here. The gizmos are matched by their position in
    // the list, the parameters by name, and the class and the device by name too.
    const auto description = nlohmann::json::parse(R"({
        "composition": {"name": "Tiny", "layers": [{"effects": [
            {"class": "VLM Extended Image",
             "gizmos": [{"parameters": [{"name": "Position", "value": [1, 2]}]},
                        {"parameters": [{"name": "Filter mode", "value": "Nearest"}]}]}]}]},
        "device": {"class": "OpenGL Device Driver"}})");
    Document built;
    std::vector<DescriptionError> errors;
    ASSERT_TRUE(tools::build_document(description, dir_.path(), registry_, built, errors)) << errors[0].what;
    EXPECT_EQ(built.composition->get_bpm(), 120);
    auto* effect = dynamic_cast<ExtendedImageEffectC*>(built.composition->get_layer(0)->get_effect(0));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(static_cast<Vector2Parameter*>(effect->get_gizmo(0)->find_parameter(0))->constant(),
              (Vector2Parameter::Values{1, 2}));
    // Scale is not mentioned although its gizmo is, so a gizmo that is only partly described must
    // keep the defaults of its other parameters.
    EXPECT_EQ(static_cast<Vector2Parameter*>(effect->get_gizmo(0)->find_parameter(3))->constant(),
              (Vector2Parameter::Values{1, 1})) << "the default scale";
    EXPECT_EQ(static_cast<IntParameter*>(effect->get_gizmo(1)->find_parameter(4))->constant(), 0) << "by label";
    EXPECT_NE(built.devices->find_by_class_id(class_ids::kOpenGLDevice), nullptr);
}

TEST_F(DescriptionTest, TheCommandsSayWhereAndExitWithAStatus) {
    const std::string sample = dir_.file("sample.vdoc");
    ASSERT_EQ(testing::run_tool(VISTRADA_TOOL, "sample " + sample).status, 0);
    const auto unpacked = testing::run_tool(VISTRADA_TOOL, "unpack " + sample + " " + dir_.file("unpacked"));
    ASSERT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_NE(unpacked.out.find("builds back the same document"), std::string::npos) << unpacked.out;
    // Build accepts a folder, as here, or the path of a JSON file, as below.
    const auto built = testing::run_tool(VISTRADA_TOOL, "build " + dir_.file("unpacked") + " -o " + dir_.file("again.vdoc"));
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_EQ(testing::read_file(dir_.file("again.vdoc")), testing::read_file(sample));

    std::ofstream(dir_.file("broken.json")) << "{\n  \"music\": \"a.mp3\",\n  \"files\": [1, 2\n}\n";
    const auto broken = testing::run_tool(VISTRADA_TOOL, "build " + dir_.file("broken.json") + " -o " + dir_.file("x.vdoc"));
    EXPECT_EQ(broken.status, 65);
    EXPECT_NE(broken.out.find("line 4"), std::string::npos) << broken.out;
    // This one is valid JSON, so the error comes from building and names a path in the description
    // instead of a line. The status is 65 in both cases.
    std::ofstream(dir_.file("wrong.json")) << R"({"composition": {"layers": [{"effects": [{"class": "Nope"}]}]}})";
    const auto wrong = testing::run_tool(VISTRADA_TOOL, "build " + dir_.file("wrong.json") + " -o " + dir_.file("x.vdoc"));
    EXPECT_EQ(wrong.status, 65);
    EXPECT_NE(wrong.out.find("/composition/layers/0/effects/0/class: unknown class 'Nope'"), std::string::npos)
        << wrong.out;
}

// Values out of their field's range, files that are not regular or lie
// outside the description's folder: refused with the field's place.
TEST_F(DescriptionTest, BuildRefusesValuesAndFilesItMustNotTake) {
    const std::filesystem::path folder = dir_.path() / "production";
    std::filesystem::create_directories(folder / "files");
    testing::write_file((dir_.path() / "secret.png").string(), {'s'});
    // A link's target is resolved from the folder that holds the link, so two steps up from
    // production/files lead to secret.png, outside the production folder.
    std::filesystem::create_symlink("../../secret.png", folder / "files" / "link.png");
    // Opening a pipe for reading normally waits for a writer, and there is none, so the build has
    // to check the file type first or this test would hang.
    ASSERT_EQ(mkfifo((folder / "files" / "pipe.bin").c_str(), 0600), 0);
    struct Case {
        const char* description;
        const char* says;
    };
    // The numbers fail at different stages. 1e400 does not fit a double, so the parser stops at
    // column 25, where the number starts. 1e300 fits a double but not a float, whose limit is
    // about 3.4e38, and 18446744073709551615 parses as an unsigned 64-bit value but exceeds the
    // 32-bit field, so these are reported by field. -5 fits its type and fails only the field's
    // own minimum. The name link.png looks local, so the folder check has to follow links.
    const Case cases[] = {
        {R"({"composition": {"bpm": 1e400}})", "line 1, column 25: not usable JSON: number overflow parsing '1e400'"},
        {R"({"composition": {"bpm": 18446744073709551615}})",
         "/composition/bpm: 18446744073709551615 is not a whole number from -2147483648 to 2147483647"},
        {R"({"composition": {"stored_value": -1}})", "/composition/stored_value: -1 is not a whole number from 0"},
        {R"({"composition": {"background": [1e300, 0, 0, 1]}})",
         "/composition/background/0: 1e+300 is out of range for a single-precision number"},
        {R"({"composition": {"width": -5}})", "/composition/width: -5 is no layout width (at least 1)"},
        {R"({"composition": {"name": "\u0101"}})", "/composition/name: holds a character that Windows-1252 has no byte for"},
        {R"({"files": [{"class": "VLM PNG Image", "chunks": "files/pipe.bin"}]})",
         "/files/0/chunks: 'files/pipe.bin' is not a regular file"},
        {R"({"files": [{"class": "VLM PNG Image", "chunks": "/dev/zero"}]})",
         "/files/0/chunks: '/dev/zero' is outside the description's folder (build --allow-outside takes it)"},
        {R"({"files": [{"class": "VLM PNG Image", "import": "../secret.png"}]})",
         "/files/0/import: '../secret.png' is outside the description's folder"},
        {R"({"files": [{"class": "VLM PNG Image", "import": "files/link.png"}]})",
         "/files/0/import: 'files/link.png' is outside the description's folder"},
        {R"({"files": [{"class": "VLM PNG Image", "import": "/etc/hostname"}]})",
         "/files/0/import: '/etc/hostname' is outside the description's folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Opening the stream truncates the file, so each case replaces the description of the one
        // before.
        std::ofstream((folder / "document.json").string()) << c.description;
        const auto built = testing::run_tool(VISTRADA_TOOL, "build " + folder.string() + " -o " + dir_.file("x.vdoc"));
        EXPECT_EQ(built.status, 65) << built.out;
        EXPECT_NE(built.out.find(c.says), std::string::npos) << built.out;
        // The output path is shared by the cases, so a file written by one of them would also fail
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("x.vdoc")));
    }
    // An outside file is taken when asked for (and read as what it is).
    std::ofstream((folder / "document.json").string())
        << R"({"files": [{"class": "VLM PNG Image", "import": "../secret.png"}]})";
    // Getting as far as the importer proves that the folder check was lifted. The import still
    // fails, since the file holds a single byte and is no PNG.
    const auto outside =
        testing::run_tool(VISTRADA_TOOL, "build " + folder.string() + " --allow-outside -o " + dir_.file("x.vdoc"));
    EXPECT_NE(outside.out.find("'VLM PNG Image' cannot import '../secret.png'"), std::string::npos) << outside.out;
    const auto no_folder = testing::run_tool(VISTRADA_TOOL, "build " + dir_.file("none") + " -o " + dir_.file("x.vdoc"));
    // A missing input has its own status, 66, apart from the 65 for a description that was read
    // but refused.
    EXPECT_EQ(no_folder.status, 66);
    EXPECT_NE(no_folder.out.find("cannot read '" + dir_.file("none") + "': no such file"), std::string::npos);
}

// A file size limit makes unpack's writes fail part way, as a full disk
// does: it says so, exits 74 and leaves no folder of its own behind.
TEST_F(DescriptionTest, AFailedUnpackLeavesNoFolderBehind) {
    // The sample is written before the limit applies, because the limit holds only inside the
    // shell started below.
    const std::string sample = dir_.file("sample.vdoc");
    ASSERT_EQ(testing::run_tool(VISTRADA_TOOL, "sample " + sample).status, 0);
    const std::string folder = dir_.file("unpacked");
    // Going over a file size limit normally kills the process with SIGXFSZ. The shell ignores that
    // signal and the tool inherits this, so the write returns an error that the tool can report,
    // hence "File too large" below.
    const auto limited = testing::run_tool(
        "sh -c \"trap '' XFSZ; ulimit -f 2; " + std::string(VISTRADA_TOOL) + " unpack " + sample + " " + folder + "\"",
        "");
    EXPECT_EQ(limited.status, 74) << limited.out;
    EXPECT_NE(limited.out.find("vistrada unpack: cannot write '" + folder + "/document.json': File too large"),
              std::string::npos)
        << limited.out;
    // The folder did not exist before the call, so unpack created it and has to remove it again,
    // along with whatever was already written.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace vistrada
