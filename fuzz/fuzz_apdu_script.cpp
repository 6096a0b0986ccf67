// What a user types into the command console or keeps in a script file:
// the same bytes as hex text, as a command APDU with its follow-ups, as a
// script and as a response to show.
#include "smartcard/apdu.h"
#include "smartcard/apduscript.h"
#include "smartcard/commandrunner.h"
#include "smartcard/statusword.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    QString error;

    (void)BytesFromHexText(text, &error);
    (void)CommandFromText(text, &error);

    // A case's fields stay inside the command, and every follow-up is a
    // command again.
    if (const auto command = ClassifyCommand(bytes, &error)) {
        if (command->number < 1 || command->number > 4 || command->dataOffset + command->nc > bytes.size() ||
            command->Data(bytes).size() != command->nc)
            __builtin_trap();
        for (const uint8_t sw1 : {kSwMoreData, kSwWrongLe, kSwGsmMoreData}) {
            const auto followUp = FollowUpCommand(bytes, sw1, size > 0 ? data[0] : 0);
            if (!followUp || !ClassifyCommand(*followUp))
                __builtin_trap();
        }
    }

    const ApduScript script = ParseApduScript(text);
    for (const ScriptStep &step : script.steps) {
        if (step.kind == ScriptStep::Kind::Apdu && !ClassifyCommand(step.command))
            __builtin_trap();
        if (step.expected)
            (void)ExpectationText(*step.expected);
        if (size >= 2) {
            ApduExchange e;
            e.Answered = true;
            e.Sw1 = data[0];
            e.Sw2 = data[1];
            (void)StatusMet({e}, step.expected);
        }
    }

    (void)HexAsciiRows(bytes);
    if (size >= 2)
        (void)StatusWordText(data[size - 2], data[size - 1]);
    return 0;
}
