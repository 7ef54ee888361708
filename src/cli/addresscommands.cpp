// address get and set: the window's address read (station 250, every sensor answers with its
// own address) and address change (to --station, with the window's four tests), and after the
// change a measurement read at the new address, which must answer there.
#include "cli/jsontext.h"
#include "cli/session.h"

ExitCode runAddressGet(Session& s)
{
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    const Answer a = s.ask(withCrc(addressReadFrame()), {Kind::AddressRead, 0});
    if (a.code != ExitCode::Done)
        return a.code;
    const int address = a.reply[0];
    switch (s.mode()) {
    case OutputMode::Json:
        Session::printLine(JsonObject().integer("address", address).str());
        break;
    case OutputMode::Quiet:
        Session::printLine(std::to_string(address));
        break;
    case OutputMode::Human:
        Session::printLine("设备地址 " + std::to_string(address));
        break;
    }
    return ExitCode::Done;
}

ExitCode runAddressSet(Session& s)
{
    const Checked<FrameBytes> request = addressChangeRequest(s.args().station, s.args().value);
    if (const Refusal* r = std::get_if<Refusal>(&request))
        return Session::refuse(r->message);
    const FrameBytes& bytes = std::get<FrameBytes>(request);
    const std::uint8_t oldAddress = bytes[0];
    const std::uint8_t newAddress = bytes[5];
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    const Answer a = s.ask(withCrc(bytes), {Kind::AddressChange, 0});
    if (a.code != ExitCode::Done)
        return a.code;

    // The read back: the window's measurement read, sent to the new address (1 to 35, which
    // the read always forms).
    const FrameBytes check = std::get<FrameBytes>(measurementFrameFor(std::to_string(newAddress)));
    const Exchanged back = s.exchange(withCrc(check), {Kind::Measurement, 0});
    if (back.status == Exchanged::Status::PortLost) {
        Session::printError("串口已断开（设备被拔出或关闭）");
        return ExitCode::PortNotOpened;
    }
    const bool answered =
        back.status == Exchanged::Status::Replied &&
        judgeReply(withCrc(check), {Kind::Measurement, 0}, back.reply, false).verdict ==
            Verdict::Good;
    if (!answered) {
        Session::printError("设备在新地址 " + std::to_string(newAddress) + " 没有正确应答" +
                            (back.reply.empty() ? "（无应答）" : "") + "；地址改为 " +
                            std::to_string(newAddress) + " 未得到确认");
        return ExitCode::Difference;
    }
    switch (s.mode()) {
    case OutputMode::Json:
        Session::printLine(JsonObject()
                               .integer("old", oldAddress)
                               .integer("new", newAddress)
                               .boolean("verified", true)
                               .str());
        break;
    case OutputMode::Quiet:
        Session::printLine(std::to_string(newAddress));
        break;
    case OutputMode::Human:
        Session::printLine("设备地址 " + std::to_string(oldAddress) + " 已改为 " +
                           std::to_string(newAddress) + "，在新地址读回正常");
        break;
    }
    return ExitCode::Done;
}
