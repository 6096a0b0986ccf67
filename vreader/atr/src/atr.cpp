#include "kvo_atr/atr.h"

namespace kvo::atr {
namespace {

// 7816-3 8.2.2 / 8.2.3: bits 5..8 of T0 and of each TD say which of TA, TB,
// TC, TD follow on the next level.
constexpr std::uint8_t kTaFollows = 0x10;
constexpr std::uint8_t kTbFollows = 0x20;
constexpr std::uint8_t kTcFollows = 0x40;
constexpr std::uint8_t kTdFollows = 0x80;
constexpr std::uint8_t kFollowsMask = 0xF0;
// 7816-3 8.2.2: bits 1..4 of T0 give K, the number of historical bytes.
constexpr std::uint8_t kHistoricalCountMask = 0x0F;
// 7816-3 8.2.3: bits 1..4 of TD give the protocol type T.
constexpr std::uint8_t kProtocolMask = 0x0F;

// Reads forward through the received bytes; every read is checked first.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> Next() {
    if (pos_ >= bytes_.size()) return std::nullopt;
    return bytes_[pos_++];
  }
  std::size_t Position() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string_view ResultName(ParseResult result) {
  switch (result) {
    case ParseResult::Ok:
      return "ok";
    case ParseResult::ChecksumError:
      return "checksum-error";
    case ParseResult::TrailingBytes:
      return "trailing-bytes";
    case ParseResult::TooShort:
      return "too-short";
    case ParseResult::InvalidTs:
      return "invalid-ts";
    case ParseResult::TruncatedInterface:
      return "truncated-interface";
    case ParseResult::TruncatedHistorical:
      return "truncated-historical";
    case ParseResult::MissingTck:
      return "missing-tck";
    case ParseResult::TooLong:
      return "too-long";
  }
  return "unknown";
}

bool HasStructure(ParseResult result) {
  return result == ParseResult::Ok || result == ParseResult::ChecksumError ||
         result == ParseResult::TrailingBytes;
}

const InterfaceGroup *Atr::Level(std::size_t i) const {
  if (i == 0 || i > groups.size()) return nullptr;
  return &groups[i - 1];
}

ParseOutcome ParseAtr(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxAtrLength &&
      (bytes[0] == kTsDirect || bytes[0] == kTsInverse)) {
    ParseOutcome out{ParseResult::TooLong, {}};
    out.atr.ts = bytes[0];
    return out;
  }
  return ParseAtrStructure(bytes);
}

ParseOutcome ParseAtrStructure(std::span<const std::uint8_t> bytes) {
  ParseOutcome out;
  Atr &atr = out.atr;
  Cursor in(bytes);
  // The result of a truncated ATR with the number of bytes still announced.
  auto truncated = [&out](ParseResult result, std::size_t missing, bool more) {
    out.result = result;
    out.missing = missing;
    out.missingOpen = more;
    return out;
  };

  const auto ts = in.Next();
  if (!ts) return {ParseResult::TooShort, atr};
  atr.ts = *ts;
  if (atr.ts != kTsDirect && atr.ts != kTsInverse)
    return {ParseResult::InvalidTs, atr};

  const auto t0 = in.Next();
  if (!t0) return truncated(ParseResult::TooShort, 1, true);
  atr.t0 = *t0;
  const std::size_t k = atr.t0 & kHistoricalCountMask;

  // 7816-3 8.2.5: TCK is absent when only T=0 is indicated, present otherwise
  // (T=15 counts as "otherwise").
  bool tckExpected = false;
  std::uint8_t follows = atr.t0;
  for (;;) {
    InterfaceGroup &group = atr.groups.emplace_back();
    const std::pair<std::uint8_t, std::optional<std::uint8_t> *> slots[] = {
        {kTaFollows, &group.ta},
        {kTbFollows, &group.tb},
        {kTcFollows, &group.tc},
        {kTdFollows, &group.td}};
    for (std::size_t s = 0; s < 4; ++s) {
      const auto &[bit, slot] = slots[s];
      if ((follows & bit) == 0) continue;
      *slot = in.Next();
      if (*slot) continue;
      // This byte and the rest of its level, the historical bytes and a TCK
      // already announced; a missing TD may announce more.
      std::size_t rest = 0;
      for (std::size_t r = s; r < 4; ++r)
        rest += (follows & slots[r].first) != 0;
      const bool tdMissing = (follows & kTdFollows) != 0;
      return truncated(ParseResult::TruncatedInterface,
                       rest + k + (tckExpected ? 1 : 0), tdMissing);
    }
    if (!group.td) break;
    if ((*group.td & kProtocolMask) != 0) tckExpected = true;
    follows = *group.td;
    if ((follows & kFollowsMask) == 0) break;
  }

  for (std::size_t i = 0; i < k; ++i) {
    const auto b = in.Next();
    if (!b)
      return truncated(ParseResult::TruncatedHistorical,
                       k - i + (tckExpected ? 1 : 0), false);
    atr.historical.push_back(*b);
  }

  if (tckExpected) {
    atr.tck = in.Next();
    if (!atr.tck) return truncated(ParseResult::MissingTck, 1, false);
  }
  atr.length = in.Position();

  if (atr.tck) {
    // 7816-3 8.2.5: the exclusive-or of all bytes from T0 to TCK is null.
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < atr.length; ++i) x ^= bytes[i];
    atr.tckValid = x == 0;
    if (!atr.tckValid) return {ParseResult::ChecksumError, atr};
  }
  if (atr.length < bytes.size()) return {ParseResult::TrailingBytes, atr};
  out.result = ParseResult::Ok;
  return out;
}

}  // namespace kvo::atr
