/*
 * Visits every source for each point with no distance cutoff, summing in locals and storing the
 * four results once per point.
 */
#include "tests/bench/effect_floors.h"

#include <cstring>

namespace vistrada::bench {

void SampleField(size_t points, const float* x, const float* y, const float* z, size_t balls, const float* s,
                 const float* cx, const float* cy, const float* cz, float* value, float* gx, float* gy, float* gz) {
    for (size_t p = 0; p < points; ++p) {
        float v = 0, ax = 0, ay = 0, az = 0;
        for (size_t b = 0; b < balls; ++b) {
            const float dx = x[p] - cx[b], dy = y[p] - cy[b], dz = z[p] - cz[b];
            float q = dx * dx + dy * dy + dz * dz;
            // On a centre the value stays finite: s = 144 adds 144 / 0.001 = 144,000.
            if (q == 0.0f) q = 0.001f;
            float q2 = q * q;
            // A tiny nonzero q can still underflow when squared, as 1e-23 does in float.
            if (q2 == 0.0f) q2 = 0.001f;
            v += s[b] / q;
            // The gradient of s / q without its factor -2, so positive sources push it outwards.
            const float f = s[b] / q2;
            ax += dx * f;
            ay += dy * f;
            az += dz * f;
        }
        value[p] = v;
        gx[p] = ax;
        gy[p] = ay;
        gz[p] = az;
    }
}

// The two ranges must not overlap.
void CopyVertices(void* to, const void* from, size_t bytes) { std::memcpy(to, from, bytes); }

}  // namespace vistrada::bench
