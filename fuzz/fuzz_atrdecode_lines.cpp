// atrdecode's input reader on any bytes, arriving in pieces as from a pipe:
// every line comes back whole or as too long, nothing more or less, and the
// command's reports each start with their ATR.
#include "atrdecode_lines.h"
#include "atrdecode_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// Hands the text out `piece` characters at a time.
class PieceBuf : public std::streambuf {
public:
    PieceBuf(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}

protected:
    int_type underflow() override
    {
        if (at_ >= text_.size())
            return traits_type::eof();
        const std::size_t n = std::min(piece_, text_.size() - at_);
        char *begin = text_.data() + at_;
        at_ += n;
        setg(begin, begin, begin + n);
        return traits_type::to_int_type(*begin);
    }

private:
    std::string text_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// The reader gives exactly the '\n'-separated pieces of `text`, each within
// the bound or reported too long.
void CheckLines(std::string_view text, std::size_t piece, std::size_t maxLength)
{
    PieceBuf in(text, piece);
    kvo::atr::LineReader lines(in, maxLength);
    std::size_t at = 0;
    std::string_view line;
    for (kvo::atr::LineReader::Status s; (s = lines.Next(line)) != kvo::atr::LineReader::Status::End;) {
        if (at >= text.size())
            __builtin_trap();
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view expected = text.substr(at, end - at);
        if (s == kvo::atr::LineReader::Status::TooLong ? expected.size() <= maxLength : line != expected)
            __builtin_trap();
        at = end + 1;
        // Every line that was there is given, and a final line needs no '\n'.
    }
    if (at < text.size())
        __builtin_trap();

    const kvo::atr::AtrText atr = kvo::atr::UnwrapAtrText(text);
    if (atr.offset + atr.text.size() > text.size() || text.substr(atr.offset, atr.text.size()) != atr.text)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CheckLines(text, 1 + size % 7, kvo::atr::kMaxLineLength);
    CheckLines(text, size + 1, 16 + size % 48);

    std::istringstream in{std::string(text)};
    std::ostringstream out, err;
    const std::string args[] = {"-"};
    const int code = kvo::atr::RunAtrDecode(args, in, out, err);
    if (code < 0 || code > 2)
        __builtin_trap();
    // Reports are separated by an empty line; each starts with its ATR.
    const std::string reports = out.str();
    for (std::size_t at = 0; at < reports.size();) {
        if (reports.compare(at, 4, "ATR=") != 0)
            __builtin_trap();
        const std::size_t next = reports.find("\n\n", at);
        at = next == std::string::npos ? reports.size() : next + 2;
    }
    return 0;
}
