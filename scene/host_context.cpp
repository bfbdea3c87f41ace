#include "scene/host_context.h"

#include <deque>

namespace vistrada {

namespace {

// A deque keeps the pushed records where they are while more are pushed.
std::deque<HostContext>& Stack() {
    static std::deque<HostContext> stack;
    return stack;
}

}  // namespace

HostContext* PushHostContext(const HostContext& context) {
    Stack().push_back(context);
    return &Stack().back();
}

void PopHostContext() {
    if (!Stack().empty()) Stack().pop_back();
}

HostContext* CurrentHostContext() { return Stack().empty() ? nullptr : &Stack().back(); }

}  // namespace vistrada
