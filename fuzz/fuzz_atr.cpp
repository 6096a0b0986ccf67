// The ATR decoder and the atrdecode command on any bytes: as an ATR, as the
// tool's input text, and through the parameter record the reader builds.
#include "atrdecode_run.h"
#include "kvo_atr/examine.h"
#include "kvo_atr/historical.h"
#include "kvo_atr/record.h"
#include "kvo_atr/report.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    (void)kvo::atr::Examine(bytes);
    (void)kvo::atr::FormatReport(bytes);
    (void)kvo::atr::ParameterRecordForAtr(bytes);
    (void)kvo::atr::ClockCyclesPerBit(bytes);
    (void)kvo::atr::DecodeHistorical(bytes);

    // The same bytes as lines of text for the command, in both output forms.
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const char *form : {"", "--json"}) {
        std::istringstream in(text);
        std::ostringstream out, err;
        const std::string args[] = {form, "-"};
        const std::span<const std::string> used = *form ? std::span(args) : std::span(args).subspan(1);
        (void)kvo::atr::RunAtrDecode(used, in, out, err);
    }
    return 0;
}
