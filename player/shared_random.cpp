#include "player/shared_random.h"

namespace vistrada::shared_random {

namespace {
uint32_t g_state = 0;  // process-wide; used on the drawing thread only
}

void seed(uint32_t value) { g_state = value; }

int next() {
    g_state = g_state * 214013u + 2531011u;
    return int((g_state >> 16) & 0x7FFF);
}

}  // namespace vistrada::shared_random
