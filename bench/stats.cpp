/*
 * Takes a run's figures from one sorted copy of its samples.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double quantileSorted(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    // Rank counts from 1: four samples at q = 0.5 give rank 2, the lower middle one, not an
    // average. The clamp keeps q = 0 from indexing before the first sample.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

Summary summarize(std::vector<double> samples)
{
    Summary s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.n = samples.size();
    s.min = samples.front();
    s.max = samples.back();
    s.median = quantileSorted(samples, 0.5);
    s.p99 = quantileSorted(samples, 0.99);
    s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(s.n);
    return s;
}
