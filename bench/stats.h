// Order statistics of a run's samples: median, 99th percentile (nearest rank), extremes and mean.
// Samples are copied and sorted; an empty run gives all zeros and n = 0.
#pragma once

#include <cstddef>
#include <vector>

struct Summary
{
    std::size_t n = 0;
    double min = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
    double mean = 0;
};

Summary summarize(std::vector<double> samples);

// The sample at quantile q (0..1) of sorted samples, by nearest rank.
double quantileSorted(const std::vector<double>& sorted, double q);
