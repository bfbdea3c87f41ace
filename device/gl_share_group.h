// GL names kept from one frame to the next belong to the process's share
// group of the moment (see platform/gl_window.h): when the last window went
// and a new one came, they no longer exist and must be made again, and
// without any window they cannot be deleted.
#pragma once

#include <cstdint>

#include "platform/gl_window.h"

namespace vistrada::modules {

class GlShareGroup {
public:
    // Names made now belong to the current share group.
    void made() { group_ = platform::gl_share_group(); }
    // The names made earlier still exist.
    bool holds() const { return group_ != 0 && group_ == platform::gl_share_group(); }
    // The names still exist and a context is current to delete them.
    bool can_delete() const { return holds() && platform::make_share_group_current(); }

private:
    uint32_t group_ = 0;
};

}  // namespace vistrada::modules
