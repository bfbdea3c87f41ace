// vistrada sample OUT
#include <memory>

#include "player/document.h"
#include "tools/authoring/sample_document.h"
#include "tools/cli/command_line.h"
#include "tools/commands/commands.h"

namespace vistrada::tools {

// Builds a fixed sample document in memory and saves it to the path given. All the work sits in
// the parser's callback, so nothing is made or written until parsing succeeds; the result of the
// save becomes the exit status.
void add_sample_command(CLI::App& tool, int& status) {
    // Shared, because the callback needs the path after this function has returned.
    auto output = std::make_shared<std::string>();
    CLI::App* command = add_command(tool, "sample", "write a small sample document",
                                    "Writes a small document made with the chunk writer: a few folders, a\n"
                                    "composition with layers and markers, a music file name and the OpenGL\n"
                                    "device driver.\n");
    command->add_option("OUT", *output, "the document to write")->required();
    command->callback([output, &status] {
        Document document;
        make_sample_document(document);
        status = save_document_output("sample", *output, document);
    });
}

}  // namespace vistrada::tools
