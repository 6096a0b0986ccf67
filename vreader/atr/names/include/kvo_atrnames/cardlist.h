// Card names for an ATR from a list in pcsc-tools' format
// (smartcard_list.txt): an ATR line in upper-case hex with blanks, possibly a
// pattern ('.' for any digit, [..] for a set of digits, '*' repeating the
// element before it), then its descriptions, each on a line starting with a
// tab; entries end at an empty line; lines starting with '#' are comments.
// No Qt; reading a list never touches the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvo::atrnames {

struct CardEntry {
  // The ATR line as written in the list.
  std::string atr;
  // Its description lines, without the leading tab.
  std::vector<std::string> names;
  // True when `atr` is a pattern rather than one exact ATR.
  bool pattern = false;
};

class CardList {
 public:
  CardList() = default;

  // The list in `text`; ATR lines this reader cannot read as hex or pattern
  // are counted in Skipped() and never match.
  static CardList FromText(std::string_view text);
  // nullopt when the file cannot be read.
  static std::optional<CardList> FromFile(const std::string &path);

  // The entries whose ATR matches, in the list's order, appended to `out`.
  void Lookup(std::span<const std::uint8_t> atr,
              std::vector<const CardEntry *> &out) const;
  std::vector<const CardEntry *> Lookup(
      std::span<const std::uint8_t> atr) const;

  std::size_t Size() const { return entries_.size(); }
  std::size_t Skipped() const { return skipped_; }

 private:
  // One element of a pattern: the characters it takes (bit per hex digit,
  // bit 16 for the blank), and whether it may repeat.
  struct Element {
    std::uint32_t accepts = 0;
    bool repeats = false;
  };
  struct Pattern {
    std::uint32_t entry = 0;
    std::vector<Element> elements;
  };

  void Add(CardEntry entry);
  static bool Matches(std::span<const Element> elements, std::string_view text);

  std::vector<CardEntry> entries_;
  // Exact ATRs by their text ("3B 02 14 50").
  std::unordered_map<std::string, std::vector<std::uint32_t>> exact_;
  // Patterns without repetition, by the length of the text they match.
  std::vector<std::vector<Pattern>> byLength_;
  std::vector<Pattern> repeating_;
  std::size_t skipped_ = 0;
};

}  // namespace kvo::atrnames
