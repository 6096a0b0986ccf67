#include "kvo_atrnames/cardlist.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kvo::atrnames {
namespace {

constexpr std::uint32_t kBlank = 1u << 16;
constexpr std::uint32_t kAnyCharacter = (1u << 17) - 1;

// The bit of a character of an ATR's text (hex digit either case, blank); 0
// for anything else.
std::uint32_t Bit(char c) {
  if (c >= '0' && c <= '9') return 1u << (c - '0');
  if (c >= 'A' && c <= 'F') return 1u << (c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return 1u << (c - 'a' + 10);
  if (c == ' ') return kBlank;
  return 0;
}

// The ATR's text as the list writes it: "3B 02 14 50".
void AtrText(std::span<const std::uint8_t> atr, std::string &text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.clear();
  for (std::size_t i = 0; i < atr.size(); ++i) {
    if (i != 0) text += ' ';
    text += kDigits[atr[i] >> 4];
    text += kDigits[atr[i] & 0x0F];
  }
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

CardList CardList::FromText(std::string_view text) {
  CardList list;
  CardEntry current;
  bool open = false;
  auto finish = [&list, &current, &open] {
    if (open) list.Add(std::move(current));
    current = CardEntry{};
    open = false;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line[0] == '\t') {
      if (open) current.names.emplace_back(TrimEnd(line.substr(1)));
      continue;
    }
    finish();
    const std::string_view atr = TrimEnd(line);
    if (atr.empty() || atr[0] == '#') continue;
    current.atr = std::string(atr);
    open = true;
  }
  finish();
  return list;
}

std::optional<CardList> CardList::FromFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return FromText(text.str());
}

void CardList::Add(CardEntry entry) {
  // Compiles the ATR line; any regular-expression feature beyond '.', sets
  // and '*' leaves the entry unmatched.
  Pattern p;
  p.entry = static_cast<std::uint32_t>(entries_.size());
  bool exact = true;
  bool readable = true;
  const std::string &s = entry.atr;
  for (std::size_t i = 0; i < s.size() && readable; ++i) {
    const char c = s[i];
    if (c == '*') {
      if (p.elements.empty())
        readable = false;
      else
        p.elements.back().repeats = true;
      exact = false;
      continue;
    }
    Element e;
    if (c == '.') {
      e.accepts = kAnyCharacter;
      exact = false;
    } else if (c == '[') {
      const std::size_t close = s.find(']', i + 1);
      if (close == std::string::npos) {
        readable = false;
        break;
      }
      for (std::size_t j = i + 1; j < close; ++j) {
        if (j + 2 < close && s[j + 1] == '-') {
          for (char r = s[j]; r <= s[j + 2]; ++r) e.accepts |= Bit(r);
          j += 2;
        } else {
          e.accepts |= Bit(s[j]);
        }
      }
      i = close;
      exact = false;
    } else {
      e.accepts = Bit(c);
      if (e.accepts == 0) readable = false;
    }
    p.elements.push_back(e);
  }
  entry.pattern = !exact;
  if (!readable) {
    ++skipped_;
  } else if (exact) {
    std::string key = s;
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
      return static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    });
    exact_[key].push_back(p.entry);
  } else if (std::any_of(p.elements.begin(), p.elements.end(),
                         [](const Element &e) { return e.repeats; })) {
    repeating_.push_back(std::move(p));
  } else {
    const std::size_t length = p.elements.size();
    if (byLength_.size() <= length) byLength_.resize(length + 1);
    byLength_[length].push_back(std::move(p));
  }
  entries_.push_back(std::move(entry));
}

bool CardList::Matches(std::span<const Element> elements,
                       std::string_view text) {
  while (!elements.empty()) {
    const Element &e = elements.front();
    if (e.repeats) {
      // Greedy with backtracking; the lists' patterns end in ".*" or use it
      // once, so this stays shallow.
      std::size_t n = 0;
      while (n < text.size() && (e.accepts & Bit(text[n])) != 0) ++n;
      for (std::size_t k = n + 1; k-- > 0;) {
        if (Matches(elements.subspan(1), text.substr(k))) return true;
      }
      return false;
    }
    if (text.empty() || (e.accepts & Bit(text.front())) == 0) return false;
    elements = elements.subspan(1);
    text.remove_prefix(1);
  }
  return text.empty();
}

void CardList::Lookup(std::span<const std::uint8_t> atr,
                      std::vector<const CardEntry *> &out) const {
  thread_local std::string text;
  AtrText(atr, text);
  const std::size_t first = out.size();
  if (const auto it = exact_.find(text); it != exact_.end()) {
    for (std::uint32_t i : it->second) out.push_back(&entries_[i]);
  }
  if (text.size() < byLength_.size()) {
    for (const Pattern &p : byLength_[text.size()]) {
      if (Matches(p.elements, text)) out.push_back(&entries_[p.entry]);
    }
  }
  for (const Pattern &p : repeating_) {
    if (Matches(p.elements, text)) out.push_back(&entries_[p.entry]);
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

std::vector<const CardEntry *> CardList::Lookup(
    std::span<const std::uint8_t> atr) const {
  std::vector<const CardEntry *> out;
  Lookup(atr, out);
  return out;
}

}  // namespace kvo::atrnames
