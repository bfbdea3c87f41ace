// ModelImportSandbox: a model's import run in a child process with a memory
// and a time limit.
//
// Assimp reads dozens of formats, and some of its readers believe the sizes
// a file claims: a 300-byte OFF file can make it allocate 16 GB for most of a
// minute. Run in a child, such a file costs the child its memory limit or its
// time, and the command reports it as a broken model instead of taking the
// machine down with it or hanging; a reader that crashes takes only the
// child.
#pragma once

#include <functional>
#include <string>

#include "tools/model_import/scene_import.h"

namespace vistrada::tools {

class ModelImportSandbox {
public:
    struct Limits {
        unsigned long long memory_bytes = 4ull << 30;
        int seconds = 300;
    };

    // Runs `work` in a child process and hands back what it made: its exit
    // status and error, or 65 with the reason when the child ran out of
    // memory or time, or died.
    static int Run(const std::function<int(ImportedModel&, std::string&)>& work, const Limits& limits,
                   ImportedModel& out, std::string& error);
};

}  // namespace vistrada::tools
