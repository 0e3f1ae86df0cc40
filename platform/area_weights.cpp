/*
 * Splits one axis into weighted runs of source pixels, by walking the resampled pixels in order
 * and appending the overlaps of each to one flat list.
 */
#include "platform/area_weights.h"

#include <algorithm>

AreaWeights areaWeights(int source, int resampled) {
    AreaWeights weights;
    for (int i = 0; i < resampled; ++i) {
        const long long low = static_cast<long long>(i) * source;
        const long long high = low + source;
        const int first = static_cast<int>(low / resampled);
        // The end is exclusive, hence the 1 taken off: for 5 to 2, pixel 0 covers [0, 5), so its
        // last source is 4 / 2 = 2 and its weights are 2, 2 and 1.
        const int last = static_cast<int>((high - 1) / resampled);
        weights.first.push_back(first);
        weights.count.push_back(last - first + 1);
        weights.offset.push_back(static_cast<int>(weights.weight.size()));
        for (int j = first; j <= last; ++j) {
            const long long start = std::max(low, static_cast<long long>(j) * resampled);
            const long long end = std::min(high, static_cast<long long>(j + 1) * resampled);
            weights.weight.push_back(static_cast<int>(end - start));
        }
    }
    return weights;
}
