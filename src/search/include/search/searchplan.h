// What one search covers: the rates in the order they are tried, whether the station scan runs at
// every rate, the stations it scans and the device allowance added to every probe's wait. A plan is
// checked once, before the first probe; planError gives the message a refused plan shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace SearchLimits {
// The four rates the sensor can be set to, slowest first.
inline constexpr std::array<std::int32_t, 4> kRates{4800, 9600, 14400, 19200};
// Stations 0 (broadcast) and 248 to 255 can be chosen, but are not scanned by default.
inline constexpr int kLowestStation = 0;
inline constexpr int kHighestStation = 255;
inline constexpr int kDefaultFirstStation = 1;
inline constexpr int kDefaultLastStation = 247;
inline constexpr int kMinAllowanceMs = 20;
inline constexpr int kMaxAllowanceMs = 2000;
inline constexpr int kDefaultAllowanceMs = 100;
} // namespace SearchLimits

struct SearchPlan
{
    // Tried in this order; rateOrder() puts the line's current rate first.
    std::vector<std::int32_t> rates{SearchLimits::kRates.begin(), SearchLimits::kRates.end()};
    // true: the station scan runs at every rate; false: only after an address read was garbled,
    // at the rates where anything answered it.
    bool scanStations = false;
    int firstStation = SearchLimits::kDefaultFirstStation;
    int lastStation = SearchLimits::kDefaultLastStation;
    int allowanceMs = SearchLimits::kDefaultAllowanceMs;
};

// The chosen rates with `current` first when it is among them, the rest in the order given;
// duplicates are dropped.
std::vector<std::int32_t> rateOrder(std::span<const std::int32_t> chosen, std::int32_t current);

// Empty when the plan can run, else the message that refuses it.
std::string_view planError(const SearchPlan& plan);

namespace SearchMsg {
inline constexpr std::string_view kNoRate = "请至少选择一个波特率";
inline constexpr std::string_view kBadRate = "波特率只能是4800、9600、14400或19200";
inline constexpr std::string_view kBadRange = "地址范围有误，应为0-255，且起始地址不大于结束地址";
inline constexpr std::string_view kBadAllowance = "设备响应时间有误，应为20-2000毫秒";
} // namespace SearchMsg
