#include "atrdecode_lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvo::atr {
namespace {

// Large enough that a batch is read in few calls, small enough to be
// nothing next to the line bound.
constexpr std::size_t kReadSize = 1 << 16;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
         c == '\v';
}

}  // namespace

LineReader::LineReader(std::streambuf &in, std::size_t maxLength,
                       std::function<void()> waiting)
    : in_(in),
      maxLength_(maxLength),
      waiting_(std::move(waiting)),
      buffer_(kReadSize) {}

// Reads what is there without waiting; only when nothing is, it tells
// `waiting_` and waits for the next piece of input. A reader that asked for
// a full buffer would wait on a pipe that has a line for it now.
bool LineReader::Fill() {
  using Traits = std::streambuf::traits_type;
  begin_ = end_ = 0;
  if (atEnd_) return false;
  std::streamsize available = in_.in_avail();
  if (available <= 0) {
    if (waiting_) waiting_();
    if (Traits::eq_int_type(in_.sgetc(), Traits::eof())) {
      atEnd_ = true;
      return false;
    }
    available = std::max<std::streamsize>(in_.in_avail(), 1);
  }
  const std::streamsize n = in_.sgetn(
      buffer_.data(),
      std::min(available, static_cast<std::streamsize>(buffer_.size())));
  if (n <= 0) {
    atEnd_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  return true;
}

LineReader::Status LineReader::Next(std::string_view &line) {
  line_.clear();
  bool tooLong = false;
  bool started = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      if (!started) return Status::End;
      ++number_;
      if (tooLong) return Status::TooLong;
      line = line_;
      return Status::Line;
    }
    started = true;
    const char *at = buffer_.data() + begin_;
    const auto *newline =
        static_cast<const char *>(std::memchr(at, '\n', end_ - begin_));
    const std::size_t length = newline != nullptr
                                   ? static_cast<std::size_t>(newline - at)
                                   : end_ - begin_;
    begin_ += length;
    if (!tooLong) {
      if (line_.size() + length > maxLength_) {
        tooLong = true;
        line_.clear();
      } else if (newline != nullptr && line_.empty()) {
        // The whole line is in the buffer: no copy.
        ++begin_;
        ++number_;
        line = std::string_view(at, length);
        return Status::Line;
      } else {
        line_.append(at, length);
      }
    }
    if (newline != nullptr) {
      ++begin_;
      ++number_;
      if (tooLong) return Status::TooLong;
      line = line_;
      return Status::Line;
    }
  }
}

AtrText UnwrapAtrText(std::string_view s) {
  std::size_t b = 0, e = s.size();
  auto skipBlanks = [&s, &b, &e] {
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
  };
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  bool wrapped = false, starts = false;
  skipBlanks();
  // "AT" cannot start hex, so a label is never taken for bytes.
  if (e - b >= 3 && lower(s[b]) == 'a' && lower(s[b + 1]) == 't' &&
      lower(s[b + 2]) == 'r') {
    std::size_t k = b + 3;
    while (k < e && IsBlank(s[k])) ++k;
    if (k < e && (s[k] == ':' || s[k] == '=')) {
      b = k + 1;
      wrapped = starts = true;
      skipBlanks();
    }
  }
  if (b < e && s[b] == '{') {
    ++b;
    wrapped = starts = true;
  }
  if (e > b && s[e - 1] == ';') {
    --e;
    wrapped = true;
    skipBlanks();
  }
  if (e > b && s[e - 1] == '}') {
    --e;
    wrapped = true;
  }
  skipBlanks();
  return {s.substr(b, e - b), b, starts, wrapped && b == e};
}

}  // namespace kvo::atr
