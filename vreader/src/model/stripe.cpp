#include "model/stripe.h"

#include <algorithm>

namespace vreader {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Length of the run of digits at the start of `s`.
size_t DigitRun(std::string_view s)
{
    return static_cast<size_t>(std::find_if_not(s.begin(), s.end(), IsDigit) - s.begin());
}

bool Ends(std::string_view s, char c)
{
    return !s.empty() && s.back() == c;
}

// Track 2 of a financial card: ";", account number (1..19 digits), "=",
// then expiry and discretionary data, "?".
bool FinancialTrack2(std::string_view t, std::string_view *account = nullptr)
{
    if (t.size() < 3 || t.front() != ';' || !Ends(t, '?'))
        return false;
    const std::string_view rest = t.substr(1);
    const size_t digits = DigitRun(rest);
    if (digits < 1 || digits > 19 || digits >= rest.size() || rest[digits] != '=')
        return false;
    if (account)
        *account = rest.substr(0, digits);
    return true;
}

// Track 1 format B: "%B", account number, "^", name (2..26 characters),
// "^", expiry and discretionary data, "?".
bool IsoTrack1(std::string_view t)
{
    if (t.size() < 4 || t.substr(0, 2) != "%B" || !Ends(t, '?'))
        return false;
    const std::string_view rest = t.substr(2);
    const size_t digits = DigitRun(rest);
    if (digits < 1 || digits > 19 || digits >= rest.size() || rest[digits] != '^')
        return false;
    const std::string_view name = rest.substr(digits + 1);
    const size_t end = name.find('^');
    return end != std::string_view::npos && end >= 2 && end <= 26;
}

bool IsoTrack2(std::string_view t)
{
    return FinancialTrack2(t);
}

// A licence's track 1: "%", the two-letter state or province code, the
// city (up to 13 characters), "^", ..., "?".
bool AamvaTrack1(std::string_view t)
{
    if (t.size() < 5 || t.front() != '%' || !IsUpper(t[1]) || !IsUpper(t[2]) || !Ends(t, '?'))
        return false;
    const size_t end = t.find('^', 3);
    return end != std::string_view::npos && end - 3 <= 13;
}

// A licence's track 2 carries the issuer's identification number 636xxx
// where a financial card has its account number.
bool AamvaTrack2(std::string_view t)
{
    std::string_view number;
    return FinancialTrack2(t, &number) && number.size() >= 6 && number.substr(0, 3) == "636";
}

bool CaliforniaTrack2(std::string_view t)
{
    return AamvaTrack2(t) && t.substr(0, 7) == ";636014";
}

} // namespace

StripeRead ReadPass(const Stripe *stripe, int pass)
{
    StripeRead read;
    if (stripe) {
        read.decodeErrors = pass <= 1 ? stripe->failFirst : stripe->failReread;
        for (int track = 1; track <= 3; ++track)
            if (!(read.decodeErrors & TrackBit(track)))
                read.tracks[track - 1] = stripe->tracks[track - 1];
    }
    read.format = FormatOf(read.tracks, read.decodeErrors);
    return read;
}

uint8_t FormatOf(const std::array<std::string, 3> &tracks, uint8_t decodeErrors)
{
    const bool anyData =
        std::any_of(tracks.begin(), tracks.end(), [](const std::string &t) { return !t.empty(); });
    // Nothing decoded: a blank stripe, unless a track had flux the head
    // could not make sense of.
    if (!anyData)
        return decodeErrors ? kFormatUndetermined : kFormatBlank;
    const std::string &t1 = tracks[0];
    const std::string &t2 = tracks[1];
    if (CaliforniaTrack2(t2))
        return kFormatCalifornia;
    if (AamvaTrack1(t1) || AamvaTrack2(t2))
        return kFormatAamva;
    if (IsoTrack1(t1) || IsoTrack2(t2))
        return kFormatIsoAba;
    // A track that did not decode might have told what the card is.
    return decodeErrors ? kFormatUndetermined : kFormatNonStandard;
}

Bytes ReadResultBytes(const StripeRead &read)
{
    Bytes bytes = {read.decodeErrors, read.format};
    for (const std::string &track : read.tracks)
        bytes.push_back(static_cast<uint8_t>(std::min(track.size(), kMaxTrackBytes)));
    for (const std::string &track : read.tracks) {
        const auto length = static_cast<std::ptrdiff_t>(std::min(track.size(), kMaxTrackBytes));
        bytes.insert(bytes.end(), track.begin(), track.begin() + length);
    }
    return bytes;
}

Bytes SwipeNotificationBytes(const StripeRead &read)
{
    Bytes bytes = {read.decodeErrors, read.format};
    for (const std::string &track : read.tracks)
        bytes.insert(bytes.end(), track.begin(), track.end());
    return bytes;
}

size_t TrackCapacity(int track)
{
    // Characters a track holds besides its start sentinel, end sentinel and
    // check character: 79, 40 and 107 in all.
    switch (track) {
    case 1: return 76;
    case 2: return 37;
    case 3: return 104;
    default: return 0;
    }
}

std::optional<TrackToWrite> ParseTrackToWrite(const Bytes &input)
{
    if (input.size() < 2 || input[0] < 1 || input[0] > 3 || input[1] != 0)
        return std::nullopt;
    TrackToWrite t{input[0], std::string(input.begin() + 2, input.end())};
    if (!EncodableText(t.track, t.text))
        return std::nullopt;
    return t;
}

bool EncodableText(int track, std::string_view text)
{
    if (track < 1 || track > 3 || text.size() > TrackCapacity(track))
        return false;
    // Track 1 records six-bit characters (space to underscore), tracks 2 and
    // 3 four-bit ones (digits and : < = >); the sentinels are the encoder's.
    return std::all_of(text.begin(), text.end(), [track](char c) {
        if (c == '?')
            return false;
        if (track == 1)
            return c >= 0x20 && c <= 0x5F && c != '%';
        return c >= 0x30 && c <= 0x3F && c != ';';
    });
}

std::string EncodedTrack(int track, std::string_view text)
{
    if (text.empty())
        return {};
    static constexpr char kStart[] = {'%', ';', '+'};
    return kStart[track - 1] + std::string(text) + '?';
}

} // namespace vreader
