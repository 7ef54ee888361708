// Reading the device's address and giving it a new one.
#include "codec/number.h"
#include "transactions/messages.h"
#include "transactions/registermap.h"
#include "transactions/requests.h"
#include "transactions/transactions.h"

FrameBytes addressReadFrame()
{
    // Sent to the station every sensor answers, whatever its own address is.
    using namespace RegisterMap;
    return FrameBytes{kAddressReadStation,
                      kReadHolding,
                      highByte(kAddressReadRegister),
                      lowByte(kAddressReadRegister),
                      0,
                      1};
}

Checked<FrameBytes> addressChangeRequest(std::string_view oldAddress, std::string_view newAddress)
{
    const auto oldValue = parseNumber(oldAddress);
    if (!oldValue)
        return Refusal{Msg::kBadOldAddress};
    const auto newValue = parseNumber(newAddress);
    if (!newValue)
        return Refusal{Msg::kBadNewAddress};
    const double oldWhole = integerPart(*oldValue);
    const double newWhole = integerPart(*newValue);
    if (oldWhole == 0 || newWhole == 0)
        return Refusal{Msg::kAddressZero};
    if (newWhole > 35)
        return Refusal{Msg::kAddressAbove};

    // Past the four tests an address can still miss a byte; nothing goes to a guessed station.
    // Below the range (negative) gets the message of the zero test, above 255 the one with "!".
    const auto oldByte = toByte(oldWhole);
    const auto newByte = toByte(newWhole);
    if (!oldByte)
        return Refusal{oldWhole < 0 ? Msg::kAddressZero : Msg::kAddressAbove};
    if (!newByte)
        return Refusal{Msg::kAddressZero};
    using namespace RegisterMap;
    return FrameBytes{*oldByte, kWriteSingle, highByte(kAddressRegister), lowByte(kAddressRegister),
                      0,        *newByte};
}

void Transactions::cmdReadAddClick()
{
    portLastSend(Kind::AddressRead, addressReadFrame());
}

void Transactions::cmdChangeIDClick()
{
    const auto request = addressChangeRequest(m_form.text(txtSetID(0)), m_form.text(txtSetID(1)));
    if (const FrameBytes* frame = acceptedOrShown(request))
        portLastSend(Kind::AddressChange, *frame);
}
