// The class registry: built-in registration, creation by id, and plug-in
// modules loaded from a directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player/class_registry.h"
#include "player/effect.h"
#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

using testing::DebugCapture;
using testing::TempDir;
using testing::TestEffect;
using testing::TestImportable;

// Checks how the registry is filled and how it answers. Classes arrive through register_class or
// through load_plugins, which takes modules from a directory, and create then looks an id up among
// both. Entries keep their order of arrival and the earliest one with an id supplies the object,
// so two tests swap the order of those calls to see which class wins. The directory tests share a
// fixture that copies built modules into a temporary folder. Modules that fail show up in the
// debug text, and those refused for a stated reason also in plugin_problems.
TEST(ClassRegistry, CreatesByIdWithTheFirstRegistrationWinning) {
    ClassRegistry registry;
    registry.register_class(TestEffect::descriptor());
    registry.register_class(TestImportable::descriptor());
    registry.register_class(TestEffect::descriptor());
    EXPECT_EQ(registry.get_class_count(), 3) << "both registrations of one id count";

    PluginPtr<PluginObject> made(registry.create(testing::kTestEffectId));
    ASSERT_NE(dynamic_cast<TestEffect*>(made.get()), nullptr);
    // An id that was not registered gives null, so a caller has to test the result before using
    // it.
    EXPECT_EQ(registry.create(ClassId{1, 2}), nullptr);
    EXPECT_EQ(registry.get_classdesc_by_id(testing::kTestImportableId), TestImportable::descriptor());
    EXPECT_EQ(registry.get_classdesc(1), TestImportable::descriptor());
    // Three registrations make 0 to 2 the valid indexes: 3 is one past the end, and a negative
    // index is answered with null too.
    EXPECT_EQ(registry.get_classdesc(3), nullptr);
    EXPECT_EQ(registry.get_classdesc(-1), nullptr);
    EXPECT_STREQ(registry.get_module_name(0), "<internal>");
    EXPECT_EQ(registry.get_module_name(3), nullptr);
}

TEST(ClassRegistry, DescriptorsReportTheirClass) {
    PluginClass::ClassDescC& desc = *TestImportable::descriptor();
    EXPECT_EQ(desc.get_classtype(), 2u);
    EXPECT_EQ(desc.get_super_class_id(), super_class::kFileImporter);
    EXPECT_EQ(desc.get_ext_count(), 1);
    EXPECT_STREQ(desc.get_ext(0), "tst");
    EXPECT_EQ(desc.get_ext(1), nullptr);
    EXPECT_EQ(desc.get_required_device_driver_count(), 0);
    EXPECT_EQ(desc.get_required_device_driver(0), nullptr);
}

class PluginDirectory : public ::testing::Test {
protected:
    // The file name is kept because the debug lines, the problems and get_module_name report it.
    // This form of copy_file throws if the target exists, so a test can install a module only
    // once.
    void install(const char* module_path) {
        const std::filesystem::path source(module_path);
        std::filesystem::copy_file(source, dir_.path() / source.filename());
    }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

TEST_F(PluginDirectory, LoadsGoodModulesAndSkipsBadOnesWithDebugLines) {
    install(GOOD_PLUGIN);
    install(WRONG_VERSION_PLUGIN);
    install(MISSING_EXPORT_PLUGIN);
    // Two bytes are too short for a library header, so loading fails. The .txt file beside it must
    // be passed over without even a debug line.
    testing::write_file(dir().file("not_a_library.so"), {'h', 'i'});
    testing::write_file(dir().file("readme.txt"), {'h', 'i'});
    const auto cwd = std::filesystem::current_path();

    ClassRegistry registry;
    registry.register_class(TestEffect::descriptor());
    DebugCapture debug;
    registry.load_plugins(dir().path().c_str());

    EXPECT_EQ(std::filesystem::current_path(), cwd) << "the working directory is left as it was";
    // The whole text is compared, so order counts: modules come sorted by file name, although the
    // wrong version was installed before the missing export. The good module announces three
    // classes but only two are listed.
    EXPECT_EQ(debug.text(),
              "Loading plugin good_plugin.so...\n"
              "API version: 0.7\n"
              "3 classes\n"
              " * Good Effect\n"
              " * Second Good Effect\n"
              "Loading plugin missing_export_plugin.so...\n"
              "DLL_IFACE: class_dll_name failed\n"
              "Failed.\n"
              "Loading plugin not_a_library.so...\n"
              "Failed.\n"
              "Loading plugin wrong_version_plugin.so...\n"
              "API version: 1.7\n"
              "Failed.\n");

    // The refusals with their reasons, for the tool to report; a library
    // without the plug-in exports (the sound module) is no refusal.
    ASSERT_EQ(registry.plugin_problems().size(), 2u);
    EXPECT_NE(registry.plugin_problems()[0].find("not_a_library.so: file too short"), std::string::npos)
        << registry.plugin_problems()[0];
    EXPECT_NE(registry.plugin_problems()[1].find("wrong_version_plugin.so: API version 1.7, not 0.7"),
              std::string::npos)
        << registry.plugin_problems()[1];

    // One built-in class plus the two listed by the good module; the refused modules add nothing.
    ASSERT_EQ(registry.get_class_count(), 3);
    EXPECT_STREQ(registry.get_module_name(1), "good_plugin.so");
    EXPECT_STREQ(registry.get_module_name(2), "good_plugin.so");
    // The program's own class was registered first, so it still wins.
    PluginPtr<PluginObject> made(registry.create(testing::kTestEffectId));
    EXPECT_NE(dynamic_cast<TestEffect*>(made.get()), nullptr);
    PluginPtr<PluginObject> from_module(registry.create({0x7E570100, 0x10}));
    // The cast works only if the module and the program share one type identity for Effect, which
    // a module with its own copy could break.
    auto* effect = dynamic_cast<Effect*>(from_module.get());
    ASSERT_NE(effect, nullptr) << "module classes derive from the program's Effect";
    EXPECT_STREQ(effect->get_class_name(), "Plugin Effect");
}

// The reverse of the order above: the module's class with the same id is now the earlier entry, so
// create returns an Effect that is not a TestEffect.
TEST_F(PluginDirectory, ModulesLoadedFirstReplaceBuiltInClasses) {
    install(GOOD_PLUGIN);
    ClassRegistry registry;
    registry.load_plugins(dir().path().c_str());
    registry.register_class(TestEffect::descriptor());
    PluginPtr<PluginObject> made(registry.create(testing::kTestEffectId));
    EXPECT_EQ(dynamic_cast<TestEffect*>(made.get()), nullptr);
    EXPECT_NE(dynamic_cast<Effect*>(made.get()), nullptr);
}

TEST_F(PluginDirectory, EmptyOrMissingDirectoriesRegisterNothing) {
    const auto cwd = std::filesystem::current_path();
    ClassRegistry registry;
    registry.load_plugins(dir().path().c_str());
    registry.load_plugins(dir().file("missing").c_str());
    registry.load_plugins(nullptr);
    EXPECT_EQ(registry.get_class_count(), 0);
    // Three calls leave one problem: an empty directory and a null path are silent, and only the
    // missing directory is reported.
    ASSERT_EQ(registry.plugin_problems().size(), 1u);
    EXPECT_EQ(registry.plugin_problems()[0], dir().file("missing") + ": No such file or directory");
    EXPECT_EQ(std::filesystem::current_path(), cwd);
}

}  // namespace
}  // namespace vistrada
