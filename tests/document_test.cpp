// Loading and saving whole documents: the top-level chunks, the classes the
// registry creates, file-handle patches, the default-device rule and the
// load report.
#include <gtest/gtest.h>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/layer.h"
#include "player/player_host.h"
#include "player/time_segment.h"
#include "tests/support/capture.h"
#include "tests/support/document_fixture.h"
#include "tests/support/raw_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

using namespace chunk_status;
using testing::MessageBoxCapture;
using testing::RawBytes;
using testing::TestEffect;
using testing::TestImportable;

// Checks the document loader and saver from outside: a test fills or hand-writes a document, turns
// it into bytes, loads those bytes and compares the status, the resulting objects and the message
// boxes shown. Each test gets a fresh fixture, so the class registry and the captured boxes start
// over every time. Most inputs come from one shared sample document, while cases the writer would
// not produce are assembled chunk by chunk. Several tests open a further box capture of their own,
// and the newest capture is the one that receives the boxes.
class DocumentTest : public ::testing::Test {
protected:
    // This call is the registry's only setup, so it must supply the OpenGL device class as well as
    // the test effect and importable; without a driver class no document here would load with kOk.
    DocumentTest() { testing::register_test_classes(registry_); }

    // Returns the loader's status unchanged. The document may be partly filled even when the
    // status is a failure, and the default-device test relies on that.
    uint32_t load(const std::vector<uint8_t>& bytes, Document& document) {
        return load_document_memory(bytes.data(), bytes.size(), registry_, document);
    }

    ClassRegistry registry_;
    MessageBoxCapture boxes_;
};

// Compares saved bytes instead of single fields, so anything that save writes and load drops or
// alters shows up as a difference. This can't reveal a field that save itself leaves out; the next
// test checks values one by one.
TEST_F(DocumentTest, RoundTripsByteIdentically) {
    Document original;
    testing::fill_test_document(original);
    const auto bytes = testing::save_to_bytes(original);

    Document loaded;
    ASSERT_EQ(load(bytes, loaded), kOk);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(testing::save_to_bytes(loaded), bytes);

    // The second trip starts from the loaded document and goes through a real file, so the file
    // functions must agree with the in-memory ones byte for byte.
    testing::TempDir dir;
    ASSERT_EQ(save_document_file(dir.file("doc.vdoc").c_str(), loaded), kOk);
    Document from_file;
    ASSERT_EQ(load_document_file(dir.file("doc.vdoc").c_str(), registry_, from_file), kOk);
    EXPECT_EQ(testing::save_to_bytes(from_file), bytes);
}

// The expected values repeat what fill_test_document sets, so a change there has to be made here
// too.
TEST_F(DocumentTest, LoadsTheCompositionItsLayersAndEffects) {
    Document original;
    testing::fill_test_document(original);
    Document document;
    ASSERT_EQ(load(testing::save_to_bytes(original), document), kOk);

    EXPECT_EQ(document.music_file, "music.mp3");
    ASSERT_NE(document.devices->find_by_super_class(super_class::kDeviceDriver), nullptr);
    Composition& composition = *document.composition;
    EXPECT_EQ(composition.get_name(), "Main Scene");
    EXPECT_EQ(composition.get_layout_width(), 800);
    EXPECT_EQ(composition.get_length(), 303104);
    EXPECT_EQ(composition.get_time_value(), 2);
    EXPECT_EQ(composition.get_stored_value(), 0xDEADBEEFu);
    // Exact comparison works because 0.75 has an exact float representation; a value such as 0.1
    // would need a float literal on both sides or a tolerance.
    EXPECT_EQ(composition.get_background_color()[2], 0.75f);
    ASSERT_EQ(composition.get_markers().size(), 2u);
    EXPECT_EQ(composition.get_markers()[0].name, "start");

    ASSERT_EQ(composition.get_layer_count(), 2);
    Layer& top = *composition.get_layer(0);
    EXPECT_STREQ(top.get_name(), "Top");
    EXPECT_EQ(top.get_timesegment()->get_offset(), 1000);
    ASSERT_EQ(top.get_effect_count(), 2);
    // The cast gives null for any other class, so the assertion after it proves that the registry
    // created the right type before its members are read.
    auto* logo_effect = dynamic_cast<TestEffect*>(top.get_effect(0));
    ASSERT_NE(logo_effect, nullptr);
    EXPECT_STREQ(logo_effect->get_name(), "Logo") << "effects keep their order";
    EXPECT_EQ(logo_effect->get_flags(), 0x30u);
    EXPECT_EQ(logo_effect->get_layer(), &top);

    // The effect's file reference was patched to the loaded handle.
    ASSERT_EQ(document.file_list->get_handle_count(), 3);
    // Handle 0 is the folder and handle 1 the logo inside it, which is why the parent index
    // checked below is 0. The pointer comparison demands the very object held by the loaded list,
    // not an equal copy.
    FileHandle* logo_handle = document.file_list->get_handle(1);
    EXPECT_EQ(logo_effect->file, logo_handle);
    auto* logo = dynamic_cast<TestImportable*>(logo_handle->get_importable());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->payload, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(logo_handle->get_parent_index(), 0);
    EXPECT_EQ(logo_handle->get_flags(), 0x40u);
    EXPECT_TRUE(document.file_list->get_handle(0)->is_folder());
}

// A document with one effect whose class is replaced by an id nobody knows.
std::vector<uint8_t> document_with_unknown(ClassId effect_id, ClassId importable_id, ClassId device_id) {
    // Written with the bare chunk writer because ids without a class have no object that could be
    // saved. The ids go in as plain numbers, so the writer accepts any value.
    ChunkWriter writer;
    writer.open_memory(kDocumentMagic, kDocumentMagicLength);
    writer.begin_chunk(0x1000, 0x00010001);
    // Handle version 0x00010001 puts the flags and the parent index before the class id; -1 means
    // no parent. Version 0x00010000 starts directly with the class id.
    writer.write_u32(0);
    writer.write_i32(-1);
    writer.write_u32(importable_id.first);
    writer.write_u32(importable_id.second);
    writer.write_string("Mystery Importable", 255);
    writer.end_chunk();
    // Chunk ids count only within their parent: 0x2000 is the composition at the top level, a
    // layer inside it and an effect inside that. The three end_chunk calls below close them from
    // the inside out.
    writer.begin_chunk(0x2000, 0x00010001);
    writer.begin_chunk(0x2000, 1);  // a layer
    writer.begin_chunk(0x2000, 1);  // an effect
    writer.write_u32(effect_id.first);
    writer.write_u32(effect_id.second);
    writer.write_string("Mystery Effect", 255);
    writer.end_chunk();
    writer.end_chunk();
    writer.end_chunk();
    writer.begin_chunk(0x5000, 0x00010001);
    writer.write_u32(device_id.first);
    writer.write_u32(device_id.second);
    writer.write_string("Mystery Device", 255);
    writer.end_chunk();
    writer.close();
    return writer.data();
}

TEST_F(DocumentTest, ReportsClassesNobodyProvides) {
    const ClassId known_effect = testing::kTestEffectId;
    const ClassId known_importable = testing::kTestImportableId;
    const ClassId known_device = class_ids::kOpenGLDevice;
    // Its message form is (0x12345678, 0x00000009): both halves are printed as eight hex digits,
    // padded with zeros.
    const ClassId unknown{0x12345678, 0x9};
    struct Case {
        const char* what;
        ClassId effect, importable, device;
        const char* message;
    };
    // Each row spoils exactly one of the three ids, so the message can come from one place only.
    // The last row uses an id that is registered, but for an effect: the class must also be of the
    // kind the chunk asks for.
    const Case cases[] = {
        {"importable", known_effect, unknown, known_device,
         "- Load File: Importable Mystery Importable (0x12345678, 0x00000009) cannot be created. Propably missing DLL."},
        {"effect", unknown, known_importable, known_device,
         "Load Layer: Effect Mystery Effect (0x12345678, 0x00000009)cannot be created. Propably missing DLL."},
        {"device", known_effect, known_importable, unknown,
         "- Device driver: Device driver Mystery Device (0x12345678, 0x00000009) cannot be created. Propably "
         "missing DLL."},
        {"importable id naming an effect", known_effect, known_effect, known_device,
         "- Load File: Importable Mystery Importable (0x7e570000, 0x00000001) cannot be created. Propably missing "
         "DLL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture per row makes the count below start at zero.
        MessageBoxCapture boxes;
        Document document;
        EXPECT_EQ(load(document_with_unknown(c.effect, c.importable, c.device), document), kReadError);
        // One box only, in the device row too: a driver chunk with an unknown class doesn't also
        // bring up the box about a missing default driver.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, "Load Error");
        EXPECT_EQ(boxes.shown()[0].text,
                  std::string("Loading file failed.\n\nFollowing error occured:\n") + c.message + "\n");
    }
}

TEST_F(DocumentTest, WithoutADeviceDriverCreatesTheDefaultButFails) {
    Document original;
    testing::fill_test_document(original);
    original.devices->remove(class_ids::kOpenGLDevice);
    auto bytes = testing::save_to_bytes(original);
    // Drop the device-driver chunk: it is the last top-level chunk.
    MemoryChunkReader scan;
    // Walks the top-level chunks of the saved bytes without interpreting their contents, just to
    // find where the driver chunk begins.
    scan.open_memory(bytes.data(), bytes.size(), kDocumentMagic, kDocumentMagicLength);
    uint64_t device_chunk_start = 0;
    while (scan.open_chunk() == kOk) {
        // After open_chunk the position is just past the 12-byte header, so a chunk whose position
        // reads 512 begins at 500. Cutting there removes the header as well; a leftover header
        // would make the data truncated and test a different failure.
        if (scan.get_chunk_id() == 0x5000) device_chunk_start = scan.get_position() - 12;
        scan.close_top_chunk();
    }
    // Zero means that no driver chunk was found, and the resize below would then empty the buffer.
    ASSERT_GT(device_chunk_start, 0u);
    bytes.resize(device_chunk_start);

    Document document;
    // The default driver is created and stays in the document, yet the load still counts as
    // failed. Two boxes appear in this order: the missing driver first, then the general failure,
    // which has no error list because nothing was added to it.
    EXPECT_EQ(load(bytes, document), kNotOpen);
    EXPECT_NE(document.devices->find_by_class_id(class_ids::kOpenGLDevice), nullptr);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].text, "No default device driver.");
    EXPECT_EQ(boxes_.shown()[1].text, "Loading file failed.\n\n");

    // Without the device class either, the reader says so.
    ClassRegistry bare;
    // Registers the test classes one by one, leaving out the OpenGL device, so that the fallback
    // driver can't be created either and the second box gains an error line.
    bare.register_class(TestEffect::descriptor());
    bare.register_class(TestImportable::descriptor());
    Document without;
    MessageBoxCapture boxes;
    EXPECT_EQ(load_document_memory(bytes.data(), bytes.size(), bare, without), kNotOpen);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text,
              "Loading file failed.\n\nFollowing error occured:\nLoad Doc: Could not initialise graphics device.\n");
}

TEST_F(DocumentTest, PatchesToMissingHandlesStayNull) {
    Document original;
    testing::fill_test_document(original);
    auto* effect = dynamic_cast<TestEffect*>(original.composition->get_layer(0)->get_effect(0));
    ASSERT_NE(effect, nullptr);
    // A handle that is not in the list is written as -1: no patch failure.
    FileHandle stray;
    effect->file = &stray;
    Document document;
    ASSERT_EQ(load(testing::save_to_bytes(original), document), kOk);
    // The status was kOk, so a null reference here is a valid result of loading and not a sign of
    // failure.
    EXPECT_EQ(dynamic_cast<TestEffect*>(document.composition->get_layer(0)->get_effect(0))->file, nullptr);
}

TEST_F(DocumentTest, SkipsUnknownAndNewerChunksAndKeepsHandlePositions) {
    Document original;
    testing::fill_test_document(original);
    const auto saved = testing::save_to_bytes(original);
    // Prepend an unknown chunk, a newer-version composition and a newer file
    // handle: the handle takes table position 0, so the effect's reference
    // (index 1) now names the folder of the saved list.
    auto bytes = RawBytes()
                     .magic()
                     .header(0x3000, 0x00010001, 16).u32(0)
                     .header(0x2000, 0x00020000, 12)
                     .header(0x1000, 0x00020000, 12)
                     .bytes();
    // The saved bytes go in without their magic, since the hand-written part already starts with
    // one.
    bytes.insert(bytes.end(), saved.begin() + kDocumentMagicLength, saved.end());
    Document document;
    ASSERT_EQ(load(bytes, document), kOk);
    // The skipped handle takes a place in the table used for references but not in the list. The
    // table is skipped, folder, logo and so on, so the effect's stored index 1 finds the folder,
    // which is handle 0 of the list.
    EXPECT_EQ(document.file_list->get_handle_count(), 3);
    // Two layers show that the newer composition was passed over and the saved one after it was
    // still read.
    EXPECT_EQ(document.composition->get_layer_count(), 2);
    auto* effect = dynamic_cast<TestEffect*>(document.composition->get_layer(0)->get_effect(0));
    EXPECT_EQ(effect->file, document.file_list->get_handle(0));
}

TEST_F(DocumentTest, ReadsOldFileHandlesWithoutFlagsOrParent) {
    // Chunk sizes include their own header and everything nested. Here kInner is 23, and kOuter is
    // 12 + 8 for the class id + 2 + 15 for the name + 23 = 60. Changing a text means changing its
    // length prefix and these sums together.
    constexpr uint32_t kInner = 12 + 2 + 5 + 4;  // header, file name, payload size
    constexpr uint32_t kOuter = 12 + 8 + 2 + 15 + kInner;
    // The driver chunk at the end is required: without one the load would return kNotOpen however
    // well the old handle was read.
    const auto bytes = RawBytes()
                           .magic()
                           .header(0x1000, 0x00010000, kOuter)
                           .u32(testing::kTestImportableId.first).u32(testing::kTestImportableId.second)
                           .u16(15).text("Test Importable")
                           .header(0x1000, 1, kInner)  // the importable's own chunk
                           .u16(5).text("a.tst").u32(0)
                           .header(0x5000, 0x00010001, 12 + 8 + 2)
                           .u32(0).u32(10000).u16(0)
                           .bytes();
    Document document;
    ASSERT_EQ(load(bytes, document), kOk) << (boxes_.shown().empty() ? "" : boxes_.shown().back().text);
    ASSERT_EQ(document.file_list->get_handle_count(), 1);
    // These are the defaults for fields the old version doesn't store: no parent and no flags.
    EXPECT_EQ(document.file_list->get_handle(0)->get_parent_index(), -1);
    EXPECT_EQ(document.file_list->get_handle(0)->get_flags(), 0u);
}

TEST_F(DocumentTest, FailedOpensAndTruncatedDocumentsAreReported) {
    Document original;
    testing::fill_test_document(original);
    const auto bytes = testing::save_to_bytes(original);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t status;
        const char* text_start;
    };
    // The status depends on how far reading gets: wrong magic is kWrongFormat, a correct magic
    // with nothing behind it is kEndOfData, and data that stops inside a chunk is kReadError.
    const Case cases[] = {
        {"not a document", RawBytes().text("PNG...........").bytes(), kWrongFormat, "File is in wrong format."},
        {"only the magic", RawBytes().magic().bytes(), kEndOfData, "Loading file failed.\n\n"},
        {"cut in the middle", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)),
         kReadError, "Loading file failed.\n\nFollowing error occured:\n- "},
        {"cut inside the last header", std::vector<uint8_t>(bytes.begin(), bytes.end() - 30), kReadError,
         "Loading file failed.\n\nFollowing error occured:\n- "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxCapture boxes;
        Document document;
        EXPECT_EQ(load(c.bytes, document), c.status);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, "Load Error");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the remaining text may differ with the place of the cut.
        EXPECT_EQ(boxes.shown()[0].text.rfind(c.text_start, 0), 0u) << boxes.shown()[0].text;
    }

    Document document;
    MessageBoxCapture boxes;
    EXPECT_EQ(load_document_file("/no/such/file.vdoc", registry_, document), kNotOpen);
    EXPECT_EQ(boxes.shown().at(0).text, "Cannot open file for input.");
    // A null pointer and a zero size are each refused with kNotOpen before any box is shown, so
    // the count below stays at the one box from the missing file.
    EXPECT_EQ(load_document_memory(nullptr, 10, registry_, document), kNotOpen);
    EXPECT_EQ(load_document_memory(bytes.data(), 0, registry_, document), kNotOpen);
    EXPECT_EQ(boxes.shown().size(), 1u) << "an empty block fails without a message";
}

// The player core shows failures only through its host: the program's own,
// or without one the debug channel.
TEST_F(DocumentTest, LoadFailuresLeaveThroughThePlayersHost) {
    struct RecordingHost : PlayerHost {
        void report_failure(const char* caption, const char* text, Icon icon) override {
            reports.push_back(std::string(caption) + "|" + text + (icon == Icon::kError ? "|error" : ""));
        }
        bool pump_window_events(DeviceDriver*) override { return true; }
        // Differs on purpose from the 32 that the built-in host answers, so the later check can
        // tell which host is installed.
        int desktop_bits_per_pixel() override { return 24; }
        std::vector<std::string> reports;
    } recording;
    const std::vector<uint8_t> not_a_document = RawBytes().text("PNG...........").bytes();
    // Installing returns the previous host, which must be put back at the end because the
    // recording one is a local of this test. Keep the checks in between as EXPECT_: a failed
    // ASSERT_ would return early and leave a pointer to a destroyed host installed.
    PlayerHost* const program_host = install_player_host(&recording);
    MessageBoxCapture boxes;
    testing::DebugCapture debug;
    Document document;
    EXPECT_EQ(load(not_a_document, document), kWrongFormat);
    // Comparing the whole vector also proves that the failure was reported exactly once.
    EXPECT_EQ(recording.reports, std::vector<std::string>{"Load Error|File is in wrong format.|error"});

    // Null selects the built-in host, which writes caption and text to the debug channel as one
    // line.
    install_player_host(nullptr);
    Document again;
    EXPECT_EQ(load(not_a_document, again), kWrongFormat);
    EXPECT_NE(debug.text().find("Load Error: File is in wrong format.\n"), std::string::npos) << debug.text();
    EXPECT_EQ(player_host().desktop_bits_per_pixel(), 32);
    install_player_host(program_host);
    // Message boxes belong to the program's own host, so neither of the two failures may reach
    // them.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DocumentTest, ReportsProgressAfterEveryTopLevelChunk) {
    Document original;
    testing::fill_test_document(original);
    const auto bytes = testing::save_to_bytes(original);
    std::vector<float> calls;
    Document document;
    ASSERT_EQ(load_document_memory(bytes.data(), bytes.size(), registry_, document,
                                   [&](float fraction) { calls.push_back(fraction); }),
              kOk);
    // Three file handles, the composition, the music name, the device.
    ASSERT_EQ(calls.size(), 1u + 6u);
    // The first call comes before any chunk is read and reports 0, which is the extra one in 1 +
    // 6.
    EXPECT_EQ(calls.front(), 0.0f);
    EXPECT_EQ(calls.back(), 1.0f);
    // Equal neighbours pass too: progress may stand still between chunks but must not go back.
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
}

}  // namespace
}  // namespace vistrada
