#include "modules/blur/blur_kernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vistrada::modules {

namespace {

constexpr float kMaxRadius = 4096.0f;

float sane(float radius) { return radius >= 0.0f ? std::min(radius, kMaxRadius) : 0.0f; }  // NaN → 0

}  // namespace

BlurKernel make_blur_kernel(float reach) {
    BlurKernel kernel;
    reach = sane(reach);
    if (reach < 0.5f) return kernel;
    const int extent = int(std::ceil(reach));  // texels to each side
    constexpr int kMaxSamples = 2 * BlurKernel::kMaxFetches;
    kernel.spacing = extent > kMaxSamples ? float(extent) / float(kMaxSamples) : 1.0f;
    const int samples = std::min(extent, kMaxSamples);
    const double sigma = double(reach) / 3.0;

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

BlurPlan plan_blur(float radius_x, float radius_y) {
    radius_x = sane(radius_x);
    radius_y = sane(radius_y);
    BlurPlan plan;
    const float smaller = std::min(radius_x, radius_y);
    while (plan.factor < BlurPlan::kMaxFactor && float(plan.factor * 2) <= smaller * 0.5f) plan.factor *= 2;
    // Shrinking (a box of f pixels) and enlarging (a tent of 2f) add a blur
    // of variance f^2 / 12 + f^2 / 6 = f^2 / 4: the Gaussian gives the rest.
    const double f = plan.factor;
    const double extra = plan.factor > 1 ? f * f / 4.0 : 0.0;
    auto reach = [&](float radius) {
        const double sigma = double(radius) / 3.0;
        return float(3.0 * std::sqrt(std::max(sigma * sigma - extra, 0.0)) / f);
    };
    plan.reach_x = reach(radius_x);
    plan.reach_y = reach(radius_y);
    return plan;
}

}  // namespace vistrada::modules
