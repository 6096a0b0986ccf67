#include "kvo_atr/historical.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kvo::atr {
namespace {

// 7816-4 8.1.1.1: category indicator values.
constexpr std::uint8_t kCategoryStatusAtEnd = 0x00;
constexpr std::uint8_t kCategoryDirReference = 0x10;
constexpr std::uint8_t kCategoryCompactTlv = 0x80;
constexpr std::uint8_t kCategoryReservedLast = 0x8F;
// 7816-4 8.1.1.3: category 00 ends with LCS, SW1, SW2.
constexpr std::size_t kTrailingStatusLength = 3;

// 7816-4 8.1.1.2: COMPACT-TLV tags of the historical bytes.
constexpr std::uint8_t kTagCountry = 0x1;
constexpr std::uint8_t kTagIssuer = 0x2;
constexpr std::uint8_t kTagServiceData = 0x3;
constexpr std::uint8_t kTagInitialAccess = 0x4;
constexpr std::uint8_t kTagIssuerData = 0x5;
constexpr std::uint8_t kTagPreIssuing = 0x6;
constexpr std::uint8_t kTagCapabilities = 0x7;
constexpr std::uint8_t kTagStatus = 0x8;
constexpr std::uint8_t kTagAid = 0xF;
// PC/SC part 3 puts the application identifier of a storage card here as
// BER-TLV: 4F, a length byte, the identifier.
constexpr std::uint8_t kBerAidTag = 0x4F;
// PC/SC part 3: the RID registered for the PC/SC workgroup, then the
// standard byte and the two card name bytes.
constexpr std::array<std::uint8_t, 5> kPcscRid = {0xA0, 0x00, 0x00, 0x03, 0x06};
constexpr std::size_t kStorageCardIdLength = kPcscRid.size() + 3;

// PC/SC part 3 supplement, table of the standard byte; the values it leaves
// out are RFU.
struct StandardEntry {
  std::uint8_t value;
  const char *name;
};
constexpr StandardEntry kStorageStandards[] = {
    {0x00, "no information given"},
    {0x01, "ISO 14443 A part 1"},
    {0x02, "ISO 14443 A part 2"},
    {0x03, "ISO 14443 A part 3"},
    {0x05, "ISO 14443 B part 1"},
    {0x06, "ISO 14443 B part 2"},
    {0x07, "ISO 14443 B part 3"},
    {0x09, "ISO 15693 part 1"},
    {0x0A, "ISO 15693 part 2"},
    {0x0B, "ISO 15693 part 3"},
    {0x0C, "ISO 15693 part 4"},
    {0x0D, "contact (ISO 7816-10) I2C"},
    {0x0E, "contact (ISO 7816-10) extended I2C"},
    {0x0F, "contact (ISO 7816-10) 2WBP"},
    {0x10, "contact (ISO 7816-10) 3WBP"},
    {0x11, "FeliCa"},
    {0x40, "low frequency contactless card"},
};

// PC/SC part 3 supplement, table of card names, indexed by the name bytes
// 00 00 .. 00 3D; nullptr where it gives none.
constexpr const char *kStorageCardNames[] = {
    "no information given",
    "MIFARE Classic 1K",
    "MIFARE Classic 4K",
    "MIFARE Ultralight",
    "SLE55R_XXXX",
    nullptr,
    "SR176",
    "SRI X4K",
    "AT88RF020",
    "AT88SC0204CRF",
    "AT88SC0808CRF",
    "AT88SC1616CRF",
    "AT88SC3216CRF",
    "AT88SC6416CRF",
    "SRF55V10P",
    "SRF55V02P",
    "SRF55V10S",
    "SRF55V02S",
    "TAG-IT",
    "LRI512",
    "ICODE SLI",
    "TEMPSENS",
    "I-CODE1",
    "PicoPass 2K",
    "PicoPass 2KS",
    "PicoPass 16K",
    "PicoPass 16KS",
    "PicoPass 16K (8x2)",
    "PicoPass 16KS (8x2)",
    "PicoPass 32KS (16+16)",
    "PicoPass 32KS (16+8x2)",
    "PicoPass 32KS (8x2+16)",
    "PicoPass 32KS (8x2+8x2)",
    "LRI64",
    "I-CODE UID",
    "I-CODE EPC",
    "LRI12",
    "LRI128",
    "MIFARE Mini",
    "my-d move (SLE 66R01P)",
    "my-d NFC (SLE 66RxxP)",
    "my-d proximity 2 (SLE 66RxxS)",
    "my-d proximity enhanced (SLE 55RxxE)",
    "my-d light (SRF 55V01P)",
    "PJM Stack Tag (SRF 66V10ST)",
    "PJM Item Tag (SRF 66V10IT)",
    "PJM Light (SRF 66V01ST)",
    "Jewel Tag",
    "Topaz NFC Tag",
    "AT88SC0104CRF",
    "AT88SC0404CRF",
    "AT88RF01C",
    "AT88RF04C",
    "i-Code SL2",
    "MIFARE Plus SL1 2K",
    "MIFARE Plus SL1 4K",
    "MIFARE Plus SL2 2K",
    "MIFARE Plus SL2 4K",
    "MIFARE Ultralight C",
    "FeliCa",
    "Melexis Sensor Tag (MLX90129)",
    "MIFARE Ultralight EV1",
};

const char *TagName(std::uint8_t tag) {
  switch (tag) {
    case kTagCountry:
      return "Country code and national data";
    case kTagIssuer:
      return "Issuer identification number";
    case kTagServiceData:
      return "Card service data";
    case kTagInitialAccess:
      return "Initial access data";
    case kTagIssuerData:
      return "Card issuer's data";
    case kTagPreIssuing:
      return "Pre-issuing data";
    case kTagCapabilities:
      return "Card capabilities";
    case kTagStatus:
      return "Status indicator";
    case kTagAid:
      return "Application identifier";
    default:
      return "";
  }
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string s;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
    s += buf;
  }
  return s;
}

// BCD digits of the value, stopping at a filler nibble F.
std::string BcdDigits(std::span<const std::uint8_t> bytes,
                      std::size_t maxDigits) {
  std::string s;
  for (std::size_t i = 0; i < 2 * bytes.size() && s.size() < maxDigits; ++i) {
    const unsigned nibble =
        i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0Fu;
    if (nibble > 9) break;
    s += static_cast<char>('0' + nibble);
  }
  return s;
}

void AppendItem(std::string &text, const std::string &item) {
  if (!text.empty()) text += "; ";
  text += item;
}

// 7816-4 8.1.1.2.3: card service data byte.
std::string ServiceDataText(std::uint8_t b) {
  std::string t;
  if (b & 0x80) AppendItem(t, "application selection by full DF name");
  if (b & 0x40) AppendItem(t, "application selection by partial DF name");
  if (b & 0x20) AppendItem(t, "BER-TLV data objects in EF.DIR");
  if (b & 0x10) AppendItem(t, "BER-TLV data objects in EF.ATR");
  switch (b >> 1 & 0x07u) {
    case 0x4:
      AppendItem(t, "EF.DIR and EF.ATR read by READ BINARY");
      break;
    case 0x0:
      AppendItem(t, "EF.DIR and EF.ATR read by READ RECORD(S)");
      break;
    case 0x2:
      AppendItem(t, "EF.DIR and EF.ATR read by GET DATA");
      break;
    default:
      AppendItem(t, "EF.DIR and EF.ATR access RFU");
      break;
  }
  AppendItem(t, (b & 0x01) ? "card without MF" : "card with MF");
  return t;
}

// 7816-4 8.1.1.2.7: the three bytes of card capabilities (as many as given).
std::string CapabilitiesText(std::span<const std::uint8_t> v) {
  static constexpr std::array<const char *, 8> kSelection = {
      "record identifier supported",     "record number supported",
      "short EF identifier supported",   "implicit DF selection",
      "DF selection by file identifier", "DF selection by path",
      "DF selection by partial DF name", "DF selection by full DF name"};
  static constexpr std::array<const char *, 4> kWrite = {
      "one-time write", "proprietary write", "write OR", "write AND"};
  std::string t;
  if (v.size() >= 1) {
    for (int bit = 7; bit >= 0; --bit) {
      if (v[0] >> bit & 1u)
        AppendItem(t, kSelection[static_cast<std::size_t>(bit)]);
    }
  }
  if (v.size() >= 2) {
    if (v[1] & 0x80) AppendItem(t, "EFs of TLV structure");
    AppendItem(t, std::string("write functions: ") + kWrite[v[1] >> 5 & 0x03u]);
    AppendItem(t,
               (v[1] & 0x10) ? "FF valid as first tag byte" : "FF is padding");
    AppendItem(
        t, "data unit " + std::to_string(1u << (v[1] & 0x0Fu)) + " quartet(s)");
  }
  if (v.size() >= 3) {
    if (v[2] & 0x80) AppendItem(t, "command chaining");
    if (v[2] & 0x40) AppendItem(t, "extended Lc and Le");
    if (v[2] & 0x20)
      AppendItem(t, "extended length information in EF.ATR/INFO");
    const unsigned assign = v[2] >> 3 & 0x03u;
    if (assign == 0) {
      AppendItem(t, "no logical channels");
    } else {
      const unsigned channels = (v[2] & 0x07u) + 1;
      std::string item = "logical channels assigned by ";
      item += assign == 3   ? "card and interface device"
              : assign == 2 ? "card"
                            : "interface device";
      item += ", at most " + std::to_string(channels) +
              (channels == 8 ? " or more" : "");
      AppendItem(t, item);
    }
  }
  return t;
}

std::string StatusText(const StatusIndicator &s) {
  std::string t;
  if (s.lifeCycle) AppendItem(t, "life cycle " + LifeCycleText(*s.lifeCycle));
  if (s.statusWord) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "SW %02X %02X", *s.statusWord >> 8,
                  *s.statusWord & 0xFF);
    AppendItem(t, buf);
  }
  return t;
}

// 7816-4 8.1.1.3: one byte LCS, two bytes SW1-SW2, three bytes both.
std::optional<StatusIndicator> StatusFrom(std::span<const std::uint8_t> v) {
  StatusIndicator s;
  if (v.size() == 1 || v.size() == 3) s.lifeCycle = v[0];
  if (v.size() == 2 || v.size() == 3) {
    const std::size_t at = v.size() - 2;
    s.statusWord = static_cast<std::uint16_t>(v[at] << 8 | v[at + 1]);
  }
  if (!s.lifeCycle && !s.statusWord) return std::nullopt;
  return s;
}

std::string MeaningOf(std::uint8_t tag, std::span<const std::uint8_t> v) {
  switch (tag) {
    case kTagCountry: {
      const std::string country = BcdDigits(v, 3);
      return country.size() == 3 ? "country " + country : "";
    }
    case kTagIssuer: {
      const std::string iin = BcdDigits(v, 2 * v.size());
      return iin.empty() ? "" : "IIN " + iin;
    }
    case kTagServiceData:
      return v.size() == 1 ? ServiceDataText(v[0]) : "";
    case kTagCapabilities:
      return CapabilitiesText(v);
    case kTagStatus: {
      const auto s = StatusFrom(v);
      return s ? StatusText(*s) : "";
    }
    default:
      return "";
  }
}

// Reads COMPACT-TLV objects from `v`; a status indicator object also fills
// `out.status`.
void ReadObjects(std::span<const std::uint8_t> v, bool berAidAllowed,
                 HistoricalBytes &out) {
  std::size_t i = 0;
  while (i < v.size()) {
    HistoricalObject o;
    o.tag = static_cast<std::uint8_t>(v[i] >> 4);
    std::size_t len = v[i] & 0x0Fu;
    std::size_t start = i + 1;
    if (berAidAllowed && v[i] == kBerAidTag && i + 1 < v.size() &&
        start + len > v.size() && i + 2 + v[i + 1] <= v.size()) {
      o.tag = kTagAid;
      len = v[i + 1];
      start = i + 2;
      o.meaning = "BER-TLV 4F as PC/SC part 3 writes it";
    }
    o.header.assign(v.begin() + static_cast<std::ptrdiff_t>(i),
                    v.begin() + static_cast<std::ptrdiff_t>(start));
    o.name = TagName(o.tag);
    const std::size_t end = std::min(start + len, v.size());
    o.value.assign(
        v.begin() + static_cast<std::ptrdiff_t>(std::min(start, v.size())),
        v.begin() + static_cast<std::ptrdiff_t>(end));
    if (start + len > v.size()) {
      o.malformed = true;
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "malformed object %02X: %zu byte(s) announced, %zu present",
                    v[i], len, o.value.size());
      out.problems.emplace_back(buf);
    } else {
      if (o.meaning.empty()) o.meaning = MeaningOf(o.tag, o.value);
      if (o.tag == kTagAid && o.value.size() >= kStorageCardIdLength &&
          std::equal(kPcscRid.begin(), kPcscRid.end(), o.value.begin())) {
        const std::uint8_t *id = o.value.data() + kPcscRid.size();
        out.storageCard =
            StorageCard{id[0], static_cast<std::uint16_t>(id[1] << 8 | id[2])};
      }
      if (o.tag == kTagStatus) {
        out.status = StatusFrom(o.value);
        if (!out.status)
          out.problems.emplace_back("malformed status indicator: " +
                                    HexBytes(o.value));
      }
    }
    out.objects.push_back(std::move(o));
    i = end;
  }
}

}  // namespace

const char *CategoryName(HistoricalCategory category) {
  switch (category) {
    case HistoricalCategory::None:
      return "none";
    case HistoricalCategory::StatusAtEnd:
      return "status-at-end";
    case HistoricalCategory::DirReference:
      return "dir-reference";
    case HistoricalCategory::CompactTlv:
      return "compact-tlv";
    case HistoricalCategory::Reserved:
      return "reserved";
    case HistoricalCategory::Proprietary:
      return "proprietary";
  }
  return "none";
}

std::string LifeCycleText(std::uint8_t lcs) {
  // 7816-4 5.3.3.2, table 13.
  if (lcs == 0x00) return "no information";
  if (lcs == 0x01) return "creation";
  if (lcs == 0x03) return "initialisation";
  if ((lcs & 0xFD) == 0x05) return "operational (activated)";
  if ((lcs & 0xFD) == 0x04) return "operational (deactivated)";
  if ((lcs & 0xFC) == 0x0C) return "termination";
  if (lcs >= 0x10) return "proprietary";
  return "RFU";
}

const char *StorageStandardName(std::uint8_t standard) {
  for (const StandardEntry &e : kStorageStandards) {
    if (e.value == standard) return e.name;
  }
  return nullptr;
}

const char *StorageCardName(std::uint16_t name) {
  return name < std::size(kStorageCardNames) ? kStorageCardNames[name]
                                             : nullptr;
}

HistoricalBytes DecodeHistorical(std::span<const std::uint8_t> bytes) {
  HistoricalBytes out;
  if (bytes.empty()) return out;
  out.categoryByte = bytes[0];
  const auto body = bytes.subspan(1);
  switch (bytes[0]) {
    case kCategoryStatusAtEnd:
      out.category = HistoricalCategory::StatusAtEnd;
      if (body.size() < kTrailingStatusLength) {
        out.rest.assign(body.begin(), body.end());
        out.problems.emplace_back("category 00 without its three status bytes");
        return out;
      }
      ReadObjects(body.first(body.size() - kTrailingStatusLength), false, out);
      out.status = StatusFrom(body.last(kTrailingStatusLength));
      return out;
    case kCategoryDirReference:
      out.category = HistoricalCategory::DirReference;
      if (body.size() == 1) {
        out.dirReference = body[0];
      } else {
        out.rest.assign(body.begin(), body.end());
        out.problems.emplace_back(
            "category 10 takes one DIR data reference byte, " +
            std::to_string(body.size()) + " present");
      }
      return out;
    case kCategoryCompactTlv:
      out.category = HistoricalCategory::CompactTlv;
      ReadObjects(body, true, out);
      return out;
    default:
      out.category =
          bytes[0] > kCategoryCompactTlv && bytes[0] <= kCategoryReservedLast
              ? HistoricalCategory::Reserved
              : HistoricalCategory::Proprietary;
      out.rest.assign(body.begin(), body.end());
      return out;
  }
}

}  // namespace kvo::atr
