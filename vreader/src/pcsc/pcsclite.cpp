// The PC/SC context of pcsc-lite: every call goes to pcscd through
// libpcsclite. A context is used by one thread at a time (pcsc-lite's rule
// for a context shared between threads is to serialise them; we never
// share one).

#include "pcscapi.h"

#include <PCSC/winscard.h>
#include <PCSC/wintypes.h>

#include <algorithm>

namespace vreader::pcsc {

namespace {

Result Sorted(LONG code)
{
    switch (code) {
    case SCARD_S_SUCCESS: return Result::Ok;
    case SCARD_E_NO_SMARTCARD: return Result::NoCard;
    case SCARD_W_REMOVED_CARD: return Result::CardRemoved;
    case SCARD_W_UNRESPONSIVE_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_UNSUPPORTED_CARD:
    case SCARD_E_PROTO_MISMATCH: return Result::Mute;
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
    case SCARD_E_NO_READERS_AVAILABLE: return Result::ReaderGone;
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED: return Result::NoService;
    default: return Result::Failed;
    }
}

uint8_t ProtocolOf(DWORD active)
{
    return active == SCARD_PROTOCOL_T1 ? kT1 : kT0;
}

class PcscLiteContext final : public Context {
public:
    explicit PcscLiteContext(SCARDCONTEXT context) : context_(context) {}
    ~PcscLiteContext() override { SCardReleaseContext(context_); }
    PcscLiteContext(const PcscLiteContext &) = delete;
    PcscLiteContext &operator=(const PcscLiteContext &) = delete;

    Result ListReaders(std::vector<std::string> &names) override
    {
        names.clear();
        DWORD size = 0;
        LONG code = SCardListReaders(context_, nullptr, nullptr, &size);
        // No reader at all is an empty list, not a failure.
        if (code == SCARD_E_NO_READERS_AVAILABLE)
            return Result::Ok;
        if (code != SCARD_S_SUCCESS)
            return Sorted(code);
        std::string multi(size, '\0');
        code = SCardListReaders(context_, nullptr, multi.data(), &size);
        if (code == SCARD_E_NO_READERS_AVAILABLE)
            return Result::Ok;
        if (code != SCARD_S_SUCCESS)
            return Sorted(code);
        // A multi-string: names ended by a zero byte, the list by an empty one.
        multi.resize(std::min<size_t>(size, multi.size()));
        for (size_t at = 0; at < multi.size() && multi[at] != '\0';) {
            const size_t end = multi.find('\0', at);
            names.push_back(multi.substr(at, end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return Result::Ok;
    }

    Result CardPresent(const std::string &reader, bool &present) override
    {
        uint32_t events = 0;
        return CardEvents(reader, present, events);
    }

    Result CardEvents(const std::string &reader, bool &present, uint32_t &events) override
    {
        SCARD_READERSTATE state{};
        state.szReader = reader.c_str();
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        // Time-out 0: the state as pcscd knows it now; from the "unaware"
        // state there is always a change to report.
        const LONG code = SCardGetStatusChange(context_, 0, &state, 1);
        if (code != SCARD_S_SUCCESS)
            return Sorted(code);
        if (state.dwEventState & (SCARD_STATE_UNKNOWN | SCARD_STATE_IGNORE))
            return Result::ReaderGone;
        present = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
        // pcsc-lite counts the reader's card events in the high word.
        events = static_cast<uint32_t>(state.dwEventState >> 16) & 0xFFFF;
        return Result::Ok;
    }

    Result Connect(const std::string &reader, CardHandle &card, uint8_t &protocol) override
    {
        SCARDHANDLE handle = 0;
        DWORD active = 0;
        const LONG code = SCardConnect(context_, reader.c_str(), SCARD_SHARE_SHARED,
                                       SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &active);
        if (code != SCARD_S_SUCCESS)
            return Sorted(code);
        card = static_cast<CardHandle>(handle);
        protocol = ProtocolOf(active);
        return Result::Ok;
    }

    Result Reset(CardHandle card, uint8_t &protocol) override
    {
        DWORD active = 0;
        const LONG code = SCardReconnect(static_cast<SCARDHANDLE>(card), SCARD_SHARE_SHARED,
                                         SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_RESET_CARD, &active);
        if (code != SCARD_S_SUCCESS)
            return Sorted(code);
        protocol = ProtocolOf(active);
        return Result::Ok;
    }

    Result Atr(CardHandle card, Bytes &atr) override
    {
        char name[MAX_READERNAME + 1] = {};
        DWORD nameLength = sizeof name;
        DWORD state = 0, protocol = 0;
        BYTE bytes[MAX_ATR_SIZE] = {};
        DWORD length = sizeof bytes;
        const LONG code =
            SCardStatus(static_cast<SCARDHANDLE>(card), name, &nameLength, &state, &protocol, bytes, &length);
        if (code != SCARD_S_SUCCESS)
            return Sorted(code);
        atr.assign(bytes, bytes + std::min<DWORD>(length, sizeof bytes));
        return Result::Ok;
    }

    Result Transmit(CardHandle card, uint8_t protocol, const Bytes &command, Bytes &response) override
    {
        response.assign(MAX_BUFFER_SIZE_EXTENDED, 0);
        DWORD length = static_cast<DWORD>(response.size());
        const SCARD_IO_REQUEST *pci = protocol == kT1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
        const LONG code =
            SCardTransmit(static_cast<SCARDHANDLE>(card), pci, command.data(),
                          static_cast<DWORD>(command.size()), nullptr, response.data(), &length);
        if (code != SCARD_S_SUCCESS) {
            response.clear();
            // A card gone from under a connection can show as "no card".
            const Result sorted = Sorted(code);
            return sorted == Result::NoCard ? Result::CardRemoved : sorted;
        }
        response.resize(std::min<size_t>(length, response.size()));
        return Result::Ok;
    }

    void Disconnect(CardHandle card, bool unpower) override
    {
        SCardDisconnect(static_cast<SCARDHANDLE>(card), unpower ? SCARD_UNPOWER_CARD : SCARD_LEAVE_CARD);
    }

private:
    SCARDCONTEXT context_;
};

} // namespace

Connector SystemConnector()
{
    return []() -> std::unique_ptr<Context> {
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
            return nullptr;
        return std::make_unique<PcscLiteContext>(context);
    };
}

bool SystemHasPcsc()
{
    return true;
}

} // namespace vreader::pcsc
