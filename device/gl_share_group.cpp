/*
 * Remembers the share group that GL names were made in and compares it with the current one.
 */
#include "device/gl_share_group.h"

#include "platform/gl_window.h"

namespace vistrada {

void GlShareGroup::made() { group_ = platform::gl_share_group(); }

bool GlShareGroup::holds() const { return group_ != 0 && group_ == platform::gl_share_group(); }

bool GlShareGroup::can_delete() const { return holds() && platform::make_share_group_current(); }

}  // namespace vistrada
