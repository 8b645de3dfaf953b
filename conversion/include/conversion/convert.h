// Conversion of an eight-digit telephone number into the ten-digit plan.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace conversion {

// How the rules read a text: which of the result's forms applies.
enum class Rule {
    NoRule,  // the first two characters have no rule: ten question marks
    Grouped, // the prefix, then the digits in four pieces after dots
    Joined,  // the prefix, then the digits as they stand (kept as typed, 00...)
    Minitel, // the short number 11, which becomes 3611
};

// What the rules found in a text, as data: the window's text and a file's
// own style are both written from it. `digits` lies in the text read.
template <typename Char> struct Found
{
    Rule rule = Rule::Joined;
    std::string_view prefix; // "", "00", "01" to "06" or "0800"
    std::basic_string_view<Char> digits;

    // A whole number of the new plan: a prefix of two digits and eight
    // digits, or the free-phone 0800 and six.
    constexpr bool whole() const
    {
        const std::size_t wanted = prefix.size() == 2 ? 8 : prefix == "0800" ? 6 : 0;
        if (rule != Rule::Grouped || digits.size() != wanted)
            return false;
        for (Char c : digits) {
            if (c < Char('0') || c > Char('9'))
                return false;
        }
        return true;
    }
};

// Reads `input`, the text typed so far: any text, never a failure. One
// char32_t is one character; the second takes ASCII text, a byte each.
Found<char32_t> find(std::u32string_view input);
Found<char> find(std::string_view asciiInput);

// Eight ASCII digits, as most numbers of a file are written, read at once:
// what find() makes of them, told from a table of their first pair.
struct Eight
{
    bool whole = false;  // a whole number of the new plan
    bool noRule = false; // the first two digits have no rule
    // When whole: its prefix, then the eight digits from `kept` on. Eight
    // bytes in all, passed in a register.
    std::uint8_t kept = 0, prefixSize = 0;
    std::array<char, 4> prefix{};
};
Eight findEight(const char *digits);
// Whether eight bytes, as one word, are all ASCII digits: each 0x30 to 0x39,
// which six more leaves under 0x40.
constexpr bool eightDigits(std::uint64_t word)
{
    constexpr std::uint64_t highs = 0xF0F0F0F0F0F0F0F0u, zeros = 0x3030303030303030u,
                            sixes = 0x0606060606060606u;
    return (word & highs) == zeros && ((word + sixes) & highs) == zeros;
}
// The same, dialled after 161, as Paris was from the provinces: what find()
// makes of the eleven digits, the kept ones counted from the eight.
Eight findEightAfterParis(const char *digits);

// The window's text for what was found, appended to `out`.
void appendShown(const Found<char32_t> &found, std::u32string &out);
void appendShown(const Found<char> &found, std::string &out);

// The window's text for `input`, the two steps at once.
std::u32string convert(std::u32string_view input);
void appendConversion(std::u32string_view input, std::u32string &out);
void appendConversion(std::string_view asciiInput, std::string &out);

} // namespace conversion
