// vistrada sample OUT
#include <cstdio>

#include "player/document.h"
#include "tools/command.h"
#include "tools/sample_document.h"

namespace vistrada::tools {

// Builds the sample document in memory and saves it to the one path given. An argument that is
// empty or starts with '-' is a usage error, and a failed save exits with 1.
int run_sample(const Arguments& arguments) {
    const Command& command = find_command("sample");
    if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-')
        return usage_error(command, "give one output file");
    Document document;
    make_sample_document(document);
    if (save_document_file(arguments[0].c_str(), document) != 0) {
        std::fprintf(stderr, "vistrada sample: cannot write '%s'\n", arguments[0].c_str());
        return 1;
    }
    return 0;
}

}  // namespace vistrada::tools
