/*
 * Orders the rates for a search and checks a plan's limits, without keeping state.
 */
#include "search/searchplan.h"

#include <algorithm>

std::vector<std::int32_t> rateOrder(std::span<const std::int32_t> chosen, std::int32_t current)
{
    std::vector<std::int32_t> order;
    // A current rate that was not chosen is not added. Choosing 4800, 9600 and 19200 with 19200
    // current gives 19200, 4800, 9600.
    if (std::find(chosen.begin(), chosen.end(), current) != chosen.end())
        order.push_back(current);
    for (std::int32_t rate : chosen) {
        if (std::find(order.begin(), order.end(), rate) == order.end())
            order.push_back(rate);
    }
    return order;
}

std::string_view planError(const SearchPlan& plan)
{
    using namespace SearchLimits;
    // The first failing check decides the message.
    if (plan.rates.empty())
        return SearchMsg::kNoRate;
    for (std::int32_t rate : plan.rates) {
        if (std::find(kRates.begin(), kRates.end(), rate) == kRates.end())
            return SearchMsg::kBadRate;
    }
    // Together these tests keep both ends within 0 to 255, so the scan's cast to 8 bits loses
    // nothing.
    if (plan.firstStation < kLowestStation || plan.lastStation > kHighestStation ||
        plan.firstStation > plan.lastStation)
        return SearchMsg::kBadRange;
    if (plan.allowanceMs < kMinAllowanceMs || plan.allowanceMs > kMaxAllowanceMs)
        return SearchMsg::kBadAllowance;
    return {};
}
