// scan: the search engine (search/searchengine.h) driven over the open line. It says which rate
// to set, what to send and how long to listen; this file only carries that out, hands it the
// bytes that come, and prints the findings: a line each, or one JSON array at the end.
#include "cli/jsontext.h"
#include "cli/session.h"

#include "search/resulttable.h"
#include "search/searchengine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <unistd.h>

namespace {

std::optional<int> plainInteger(std::string_view text)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end)
        return std::nullopt;
    return v;
}

// The plan from --rates, --stations and --allowance, or the message that refuses it. A station
// range asks for the station scan at every rate; without one, stations are scanned only where
// several sensors answered the address read at once.
std::variant<SearchPlan, std::string_view> planOf(const CliArgs& a)
{
    SearchPlan plan;
    std::vector<std::int32_t> rates(plan.rates);
    if (a.rates) {
        rates.clear();
        std::string_view list = *a.rates;
        while (true) {
            const std::size_t comma = list.find(',');
            const std::optional<int> rate = plainInteger(list.substr(0, comma));
            if (!rate)
                return SearchMsg::kBadRate;
            rates.push_back(*rate);
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
    }
    plan.rates = rateOrder(rates, 0);
    if (a.stations) {
        const std::string_view range = *a.stations;
        const std::size_t dash = range.find('-');
        const std::optional<int> first = plainInteger(range.substr(0, dash));
        const std::optional<int> last =
            dash == std::string_view::npos ? first : plainInteger(range.substr(dash + 1));
        if (!first || !last)
            return SearchMsg::kBadRange;
        plan.firstStation = *first;
        plan.lastStation = *last;
        plan.scanStations = true;
    }
    if (a.allowance) {
        const std::optional<int> ms = plainInteger(*a.allowance);
        if (!ms)
            return SearchMsg::kBadAllowance;
        plan.allowanceMs = *ms;
    }
    if (const std::string_view error = planError(plan); !error.empty())
        return error;
    return plan;
}

std::string_view statusName(SearchVerdict v)
{
    switch (v) {
    case SearchVerdict::AddressReply:
        return "address-reply";
    case SearchVerdict::Measurement:
        return "measurement";
    case SearchVerdict::Exception:
        return "exception";
    case SearchVerdict::CrcError:
        return "crc-error";
    case SearchVerdict::Unexpected:
        return "unexpected";
    case SearchVerdict::GatewayAbsence:
    case SearchVerdict::Nothing:
        break;
    }
    return "nothing";
}

std::string findingJson(const SearchFinding& f)
{
    const ResultRow row = resultRow(f);
    JsonObject o;
    if (f.judgement.station)
        o.integer("station", *f.judgement.station);
    else
        o.raw("station", "null"); // several answered at once
    o.integer("baud", f.rate).text("status", statusName(f.judgement.verdict));
    if (f.judgement.verdict == SearchVerdict::Exception)
        o.integer("exception", f.judgement.exceptionCode);
    if (!row.moisture.empty())
        o.number("moisture", row.moisture);
    if (!row.temperature.empty())
        o.number("temperature", row.temperature);
    return o.text("reply", row.bytes).str();
}

std::string findingLine(OutputMode mode, const SearchFinding& f)
{
    const ResultRow row = resultRow(f);
    if (mode == OutputMode::Quiet)
        return row.rate + ' ' + row.station;
    std::string line = "波特率 " + row.rate + "  地址 " + row.station + "  " + row.answer;
    if (!row.moisture.empty())
        line += "  水分 " + row.moisture + " %";
    if (!row.temperature.empty())
        line += "  温度 " + row.temperature + " ℃";
    return line + "  （" + row.bytes + "）";
}

} // namespace

ExitCode runScan(Session& s)
{
    auto planned = planOf(s.args());
    if (const std::string_view* error = std::get_if<std::string_view>(&planned))
        return Session::refuse(*error);
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    OpenPort& port = s.port();
    const int lineRate = port.baud();
    SearchPlan& plan = std::get<SearchPlan>(planned);
    // The rate the line is at goes first: the sensor is most likely there.
    plan.rates = rateOrder(plan.rates, lineRate);
    SearchEngine engine(plan);

    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return SearchMicros{clock.nsecsElapsed() / 1000}; };
    SerialControl& line = port.control();
    std::vector<std::uint8_t> chunk;
    bool lost = false;
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto listen = [&] {
        line.setOnComm([&] {
            const std::int16_t event = line.commEvent();
            if (event == CommEventCode::DeviceRemoved || !line.portOpen()) {
                lost = true;
                loop.quit();
            } else if (event == CommEventCode::Receive && line.input(chunk)) {
                engine.received(chunk, now());
            }
        });
        line.setRThreshold(1);
    };
    listen();
    // A signal cancels the search inside the probe under way; what was found is still printed.
    s.stop().setOnRequest([&] {
        engine.cancel();
        loop.quit();
    });
    if (s.stop().requested())
        engine.cancel();
    const bool showProgress = s.mode() == OutputMode::Human && ::isatty(STDERR_FILENO);
    std::size_t printed = 0;
    std::vector<std::string> json;
    const auto print = [&](const SearchFinding& f) {
        // The station scan reads again a sensor that the address read found, with the values
        // that row already holds: one sensor, one row.
        const auto& all = engine.findings();
        const bool again = f.judgement.verdict == SearchVerdict::Measurement &&
                           std::any_of(all.begin(), all.end(), [&](const SearchFinding& g) {
                               return g.judgement.verdict == SearchVerdict::AddressReply &&
                                      g.rate == f.rate &&
                                      g.judgement.station == f.judgement.station;
                           });
        if (again)
            return;
        if (s.mode() == OutputMode::Json)
            json.push_back(findingJson(f));
        else
            Session::printLine(findingLine(s.mode(), f));
    };

    while (!lost) {
        const SearchStep step = engine.step(now());
        if (step.action == SearchStep::Action::Finished)
            break;
        if (step.action == SearchStep::Action::SetRate) {
            if (showProgress)
                Session::printError("在 " + std::to_string(step.rate) + " 波特搜索……");
            if (!port.reopenAt(step.rate)) {
                lost = true;
                break;
            }
            listen();
        } else if (step.action == SearchStep::Action::Send) {
            if (!line.output(step.frame)) {
                lost = true;
                break;
            }
        } else {
            const SearchMicros wait = step.until - now();
            if (wait > 0) {
                wake.start(static_cast<int>((wait + 999) / 1000));
                loop.exec();
            }
        }
        // Each finding is printed as soon as it is whole, so a long scan shows what it has; the
        // newest waits while the read of its values is under way.
        if (s.mode() != OutputMode::Json) {
            const std::size_t whole = engine.findings().size() -
                                      (engine.progress(now()).kind == ProbeKind::Detail ? 1 : 0);
            for (; printed < whole; ++printed)
                print(engine.findings()[printed]);
        }
    }
    s.stop().setOnRequest({});
    line.setOnComm({});
    if (!lost && port.baud() != lineRate)
        lost = !port.reopenAt(lineRate);

    const std::vector<SearchFinding>& found = engine.findings();
    for (; printed < found.size(); ++printed)
        print(found[printed]);
    if (s.mode() == OutputMode::Json) {
        std::string list = "[";
        for (std::size_t i = 0; i < json.size(); ++i)
            list += (i ? "," : "") + json[i];
        Session::printLine(list + "]");
    }
    if (lost) {
        Session::printError("串口已断开（设备被拔出或关闭）");
        return ExitCode::PortNotOpened;
    }
    if (found.empty()) {
        Session::printError("没有找到传感器");
        return ExitCode::NoReply;
    }
    return ExitCode::Done;
}
