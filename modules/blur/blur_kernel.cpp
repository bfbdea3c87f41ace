#include "modules/blur/blur_kernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vistrada::modules {

BlurKernel make_blur_kernel(float radius) {
    BlurKernel kernel;
    if (!(radius >= 0.5f)) return kernel;  // also NaN
    radius = std::min(radius, 4096.0f);
    const int reach = int(std::ceil(radius));  // texels to each side
    constexpr int kMaxSamples = 2 * BlurKernel::kMaxFetches;
    kernel.spacing = reach > kMaxSamples ? float(reach) / float(kMaxSamples) : 1.0f;
    const int samples = std::min(reach, kMaxSamples);
    const double sigma = double(radius) / 3.0;

    // Sample k sits k x spacing texels out; pairs of neighbouring samples
    // become one fetch at their weighted centre.
    std::vector<double> weight(size_t(samples) + 1);
    double total = 0.0;
    for (int k = 0; k <= samples; ++k) {
        const double x = k * double(kernel.spacing);
        weight[size_t(k)] = std::exp(-x * x / (2.0 * sigma * sigma));
        total += k == 0 ? weight[0] : 2.0 * weight[size_t(k)];
    }
    kernel.center = float(weight[0] / total);
    for (int k = 1; k <= samples; k += 2) {
        const double w1 = weight[size_t(k)];
        const double w2 = k + 1 <= samples ? weight[size_t(k) + 1] : 0.0;
        const double o1 = k * double(kernel.spacing);
        const double o2 = (k + 1) * double(kernel.spacing);
        const size_t fetch = size_t(kernel.count++);
        kernel.offsets[fetch] = float((o1 * w1 + o2 * w2) / (w1 + w2));
        kernel.weights[fetch] = float((w1 + w2) / total);
    }
    return kernel;
}

}  // namespace vistrada::modules
