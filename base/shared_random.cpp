/*
 * Steps a per-thread linear congruential state; from state 1 the first draw is 41.
 */
#include "base/shared_random.h"

namespace vistrada::shared_random {

namespace {
thread_local uint32_t g_state = 1;
}

void seed(uint32_t value) { g_state = value; }

int next() {
    g_state = g_state * 214013u + 2531011u;
    return int((g_state >> 16) & 0x7FFF);
}

}  // namespace vistrada::shared_random
