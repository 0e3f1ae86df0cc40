// The weights of an area-average resampling along one axis, shared by the stretch of images and
// the scaling of the whole canvas: each new pixel the mean of the part of the old ones it covers.
#pragma once

#include <vector>

// From `source` pixels to `resampled`: resampled pixel i covers [i * source, (i + 1) * source)
// in units of 1/resampled of a source pixel, and source pixel j covers [j * resampled,
// (j + 1) * resampled); their overlaps are whole numbers, the exact weights, and the weights of
// one resampled pixel add up to `source`.
struct AreaWeights {
    std::vector<int> first;  // per resampled pixel: its first source pixel
    std::vector<int> count;  // and how many it covers
    std::vector<int> offset; // where its weights start in `weight`
    std::vector<int> weight;
};

AreaWeights areaWeights(int source, int resampled);
