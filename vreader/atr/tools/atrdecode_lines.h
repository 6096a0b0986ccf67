// atrdecode's input: lines read as they arrive, in bounded memory, and the
// hex of an ATR taken out of the forms other tools print it in.
#pragma once

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace kvo::atr {

// The longest line atrdecode reads; a longer one is skipped unread.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

class LineReader {
 public:
  enum class Status { Line, TooLong, End };

  // `waiting` runs before every read that may have to wait for more input,
  // so that what was made of the input so far can be written out first.
  explicit LineReader(std::streambuf &in,
                      std::size_t maxLength = kMaxLineLength,
                      std::function<void()> waiting = {});

  // The next line, without its '\n', in `line` until the next call. A line
  // longer than maxLength gives TooLong: it is counted, its text dropped.
  // The last line needs no '\n'.
  Status Next(std::string_view &line);
  // The number of the line Next gave last, from 1.
  std::size_t Number() const { return number_; }

 private:
  bool Fill();

  std::streambuf &in_;
  std::size_t maxLength_;
  std::function<void()> waiting_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // A line that runs over the end of the buffer, at most maxLength_ long.
  std::string line_;
  std::size_t number_ = 0;
  bool atEnd_ = false;
};

// The hex of one ATR as other tools print it around it: after "ATR:"
// (pcsc_scan, ATR_analysis) or "ATR=" (atrdecode's own report), or inside
// the braces of a C array ("{0x3B, 0x02, 0x14, 0x50};").
struct AtrText {
  std::string_view text;
  // Where `text` starts in what was given, for error columns.
  std::size_t offset = 0;
  // A label or an opening brace: the text starts an ATR of its own.
  bool starts = false;
  // Only a label or braces, no hex after them.
  bool wrappingOnly = false;
};

AtrText UnwrapAtrText(std::string_view text);

}  // namespace kvo::atr
