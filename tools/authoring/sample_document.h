// A small document made in code: the main job's example until the carried
// demo exists, and a seed for the loader's fuzzer.
#pragma once

namespace vistrada {
struct Document;
}

namespace vistrada::tools {

// Fills an empty document (the device must be creatable from the classes
// the tool registers).
void make_sample_document(Document& document);

}  // namespace vistrada::tools
