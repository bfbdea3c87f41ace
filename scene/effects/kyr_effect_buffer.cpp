/*
 * Keeps one count of the bytes all effects hold and refuses a request that would pass the limit.
 * Each successful Take needs a Give of the same size.
 */
#include "scene/effects/kyr_effect_buffer.h"

#include "base/string_format.h"
#include "scene/core/host_context.h"

namespace vistrada {

namespace {
size_t g_in_use = 0;  // effects generate on the rendering thread only
size_t g_limit = KyrEffectBudget::kDefaultBytes;
bool g_reported = false;
}  // namespace

bool KyrEffectBudget::Take(size_t bytes, const char* user) {
    // Comparing with what is left avoids the overflow a sum could have. The first test covers a
    // limit set below the bytes in use, where the subtraction would wrap.
    if (g_in_use > g_limit || bytes > g_limit - g_in_use) {
        if (!g_reported) {
            g_reported = true;
            if (HostServices* services = InstalledHostServices())
                services->report(string_printf("%s: its buffers would pass the effects' budget of %zu MB; it draws "
                                               "nothing\n",
                                               user, g_limit >> 20)
                                     .c_str());
        }
        return false;
    }
    g_in_use += bytes;
    return true;
}

// Clamped so that the count stops at 0 instead of wrapping.
void KyrEffectBudget::Give(size_t bytes) { g_in_use -= std::min(bytes, g_in_use); }

size_t KyrEffectBudget::InUse() { return g_in_use; }

void KyrEffectBudget::SetLimit(size_t bytes) { g_limit = bytes; }

size_t KyrEffectBudget::Limit() { return g_limit; }

}  // namespace vistrada
