// The search's results as the user reads them: one row a finding (rate, station, what answered,
// moisture and temperature where a measurement came back, the bytes heard) and the whole table as
// CSV, for the window's copy and save and for the command line. Locale-free.
#pragma once

#include "search/searchengine.h"

#include <string>
#include <vector>

struct ResultRow
{
    std::string rate;        // "19200"
    std::string station;     // "113", or "?" when several answered at once
    std::string answer;      // 地址应答, 测量应答, 异常应答 02, CRC错误, 应答不符
    std::string moisture;    // "25.34", or empty
    std::string temperature; // "-2.00", or empty
    std::string bytes;       // "71 03 02 00 71 ..", upper-case hexadecimal
};

ResultRow resultRow(const SearchFinding& finding);

// A header line, then one line a finding; fields quoted where they hold a comma or a quote; lines
// end in CR LF.
std::string resultsCsv(const std::vector<SearchFinding>& findings);

// "12.34" from hundredths.
std::string hundredthsText(std::int32_t hundredths);
