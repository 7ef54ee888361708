/*
 * Formats search findings as text, for a table row or for CSV. resultsCsv builds its lines from
 * resultRow, so both outputs carry the same wording and number format. Values stay integers
 * throughout, with no floating-point rounding.
 */
#include "search/resulttable.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string answerText(const ProbeJudgement& j)
{
    // There is no default case, so compilers that check switches can point out a verdict added
    // later.
    switch (j.verdict) {
    case SearchVerdict::AddressReply:
        return "地址应答";
    case SearchVerdict::Measurement:
        return "测量应答";
    case SearchVerdict::Exception: {
        char code[8];
        std::snprintf(code, sizeof code, " %02X", j.exceptionCode);
        return std::string("异常应答") + code;
    }
    case SearchVerdict::CrcError:
        return "CRC错误";
    case SearchVerdict::Unexpected:
        return "应答不符";
    case SearchVerdict::GatewayAbsence:
    case SearchVerdict::Nothing:
        break;
    }
    return "无应答";
}

std::string csvField(const std::string& text)
{
    // Line breaks need quoting too, or they would end the record early.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string hundredthsText(std::int32_t hundredths)
{
    const long magnitude = std::labs(static_cast<long>(hundredths));
    char text[24];
    // The sign is written apart from the digits because -50 / 100 is 0 and would lose it: -50
    // gives -0.50, and 5 gives 0.05.
    std::snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "", magnitude / 100,
                  magnitude % 100);
    return text;
}

ResultRow resultRow(const SearchFinding& finding)
{
    ResultRow row;
    row.rate = std::to_string(finding.rate);
    row.station = finding.judgement.station ? std::to_string(*finding.judgement.station) : "?";
    row.answer = answerText(finding.judgement);
    if (finding.judgement.moisture)
        row.moisture = hundredthsText(*finding.judgement.moisture);
    if (finding.judgement.temperature)
        row.temperature = hundredthsText(*finding.judgement.temperature);
    char hex[4];
    for (std::uint8_t b : finding.reply) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        // The separator goes before each byte but the first, so no space trails.
        if (!row.bytes.empty())
            row.bytes += ' ';
        row.bytes += hex;
    }
    return row;
}

std::string resultsCsv(const std::vector<SearchFinding>& findings)
{
    // The column order here must match the field list in the loop below.
    std::string csv = "波特率,地址,应答,水分(%),温度(℃),应答字节\r\n";
    for (const SearchFinding& f : findings) {
        const ResultRow r = resultRow(f);
        for (const std::string* field :
             {&r.rate, &r.station, &r.answer, &r.moisture, &r.temperature, &r.bytes}) {
            // Compares addresses, not text, so a later field that happens to equal the rate still
            // gets its comma.
            if (field != &r.rate)
                csv += ',';
            csv += csvField(*field);
        }
        csv += "\r\n";
    }
    return csv;
}
