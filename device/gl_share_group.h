// GL names kept from one frame to the next belong to the process's share
// group of the moment: when the last window went and a new one came, they no
// longer exist and must be made again, and without any window they cannot be
// deleted. For the effect modules, which resolve these operations from the
// program that loads them and so never reach the platform's windows
// themselves.
#pragma once

#include <cstdint>

namespace vistrada {

class GlShareGroup {
public:
    // Names made now belong to the current share group.
    void made();
    // The names made earlier still exist.
    bool holds() const;
    // The names still exist and a context is current to delete them.
    bool can_delete() const;

private:
    uint32_t group_ = 0;
};

}  // namespace vistrada
