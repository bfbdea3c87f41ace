// halcyra: the demo executable. It carries its document, music, sound module
// and effect modules inside itself.
#include <string>
#include <vector>

#include "launcher/desktop_host.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
    vistrada::DesktopHost host;
    return vistrada::launch(std::vector<std::string>(argv + 1, argv + argc), host);
}
