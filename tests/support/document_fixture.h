// A registry with the test classes and the device, and a document that uses
// all of them.
#pragma once

#include "player/class_registry.h"
#include "player/document.h"

namespace vistrada::testing {

// Test effect, test importable and the OpenGL device driver.
void register_test_classes(ClassRegistry& registry);

// Folders, two importables, a composition with two layers (three effects,
// one of which refers to a file), markers, music and the device.
void fill_test_document(Document& document);

std::vector<uint8_t> save_to_bytes(Document& document);

}  // namespace vistrada::testing
