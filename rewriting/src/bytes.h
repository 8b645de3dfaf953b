// What the readers of every kind of file tell apart in bytes: blanks, letters
// of any case, line ends; ASCII only, so that any encoding that keeps ASCII
// reads alike.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rewriting {

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The blanks around and between the groups of a number: a space, a tab, and
// the no-break spaces (U+00A0 and U+202F in UTF-8, 0xA0 alone in Latin-1 and
// Windows-1252), the last three what spreadsheets and phones put there.
inline constexpr std::array<std::string_view, 5> blanks{
    " ", "\t", "\xC2\xA0", "\xE2\x80\xAF", "\xA0"};

// The length of the no-break space that starts `text`, or 0.
inline std::size_t noBreakSpace(std::string_view text)
{
    if (text.empty() || static_cast<unsigned char>(text[0]) < 0xA0)
        return 0; // as most text goes
    for (std::string_view blank : std::span(blanks).subspan(2)) {
        if (text.starts_with(blank))
            return blank.size();
    }
    return 0;
}

// The blank that starts, or ends, `text`: its length, or 0.
inline std::size_t blankAtStart(std::string_view text)
{
    if (text.empty() || (text[0] > ' ' && static_cast<unsigned char>(text[0]) < 0x80))
        return 0;
    return text[0] == ' ' || text[0] == '\t' ? 1 : noBreakSpace(text);
}

inline std::size_t blankAtEnd(std::string_view text)
{
    if (text.empty() || (text.back() > ' ' && static_cast<unsigned char>(text.back()) < 0x80))
        return 0;
    for (std::string_view blank : blanks) {
        if (text.ends_with(blank))
            return blank.size();
    }
    return 0;
}

// The text without the blanks around it.
inline std::string_view trimmed(std::string_view text)
{
    while (const std::size_t blank = blankAtStart(text))
        text.remove_prefix(blank);
    while (const std::size_t blank = blankAtEnd(text))
        text.remove_suffix(blank);
    return text;
}

// A line without its end: LF, CRLF, CR CR LF or CR.
inline std::string_view withoutLineEnd(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    while (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

inline char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The same letters, whatever their case.
inline bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return lower(x) == lower(y);
    });
}

inline bool containsLetters(std::string_view text, std::string_view part)
{
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (sameLetters(text.substr(i, part.size()), part))
            return true;
    }
    return false;
}

// Where the first of some bytes stands from `from` on, or the end: eight
// bytes at a time, as most of a file is bytes to pass over.
template <typename... Chars>
inline std::size_t firstOf(std::string_view text, std::size_t from, Chars... bytes)
{
    std::size_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        // The high bit of each byte that is zero; none above the first is
        // wrong, and the first is all that is read.
        const auto zeros = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (const std::uint64_t found
                = (zeros(word ^ (ones * static_cast<unsigned char>(bytes))) | ...))
                return i + std::size_t(std::countr_zero(found) / 8);
        }
    }
    for (; i < text.size(); ++i) {
        if (((text[i] == bytes) || ...))
            return i;
    }
    return text.size();
}

// How many times a byte stands in a text, eight bytes at a time.
inline std::size_t countOf(std::string_view text, char c)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, lows = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t cs = ones * static_cast<unsigned char>(c);
    std::size_t count = 0, i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t v = word ^ cs;
        // The high bit of each byte that is zero, and of no other.
        const std::uint64_t zero = ~(((v & lows) + lows) | v | lows);
        count += std::size_t(((zero >> 7) * ones) >> 56);
    }
    for (; i < text.size(); ++i)
        count += text[i] == c;
    return count;
}

// Where a vCard's reader must read from `from` on: the letters TEL in any
// case, which every TEL property's name holds, or an = before a line end,
// a soft break of quoted-printable; the end when neither stands there. Any
// other line is passed as it is, and its end counted in `lineEnds`. 16
// bytes at a time where the processor compares 16 in one step.
inline std::size_t telOrSoftBreak(
    std::string_view text, std::size_t from, char lineEnd, std::size_t &lineEnds)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lowerCase = _mm_set1_epi8(0x20), zero = _mm_setzero_si128();
    const auto same = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // Line ends counted in bytes, each up to 255, added up before they overflow.
    __m128i ends = zero;
    const auto addEnds = [&] {
        const __m128i sums = _mm_sad_epu8(ends, zero);
        lineEnds += std::size_t(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
        ends = zero;
    };
    for (int rounds = 1; i + 18 <= text.size(); i += 16, ++rounds) {
        const auto at = [&](std::size_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i + k));
        };
        const __m128i first = at(0), second = at(1), third = at(2);
        const __m128i tel = _mm_and_si128(_mm_and_si128(same(_mm_or_si128(first, lowerCase), 't'),
                                              same(_mm_or_si128(second, lowerCase), 'e')),
            same(_mm_or_si128(third, lowerCase), 'l'));
        const __m128i softBreak
            = _mm_and_si128(same(first, '='), _mm_or_si128(same(second, '\r'), same(second, '\n')));
        if (const auto found = unsigned(_mm_movemask_epi8(_mm_or_si128(tel, softBreak)))) {
            const auto bit = unsigned(std::countr_zero(found));
            addEnds();
            // The line ends before it, a bit each: one, mostly.
            for (auto before
                 = unsigned(_mm_movemask_epi8(same(first, lineEnd))) & ((1u << bit) - 1);
                 before; before &= before - 1)
                ++lineEnds;
            return i + bit;
        }
        ends = _mm_sub_epi8(ends, same(first, lineEnd));
        if (rounds == 255) {
            addEnds();
            rounds = 0;
        }
    }
    addEnds();
#endif
    for (std::size_t passed = i;; ++i) {
        i = firstOf(text, i, 't', 'T', '=');
        const std::string_view rest = text.substr(i);
        if (rest.empty()
            || (rest[0] == '=' ? rest.size() == 1 || rest[1] == '\r' || rest[1] == '\n'
                               : sameLetters(rest.substr(0, 3), "tel"))) {
            lineEnds += countOf(text.substr(passed, i - passed), lineEnd);
            return i;
        }
    }
}

// Where the set bits of each byte stand, for nthBit().
inline constexpr auto bitsOfByte = [] {
    std::array<std::array<std::uint8_t, 8>, 256> places{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned bit = 0, k = 0; bit < 8; ++bit) {
            if (byte >> bit & 1)
                places[byte][k++] = std::uint8_t(bit);
        }
    }
    return places;
}();

// The place of the set bit of `bits` that has n before it, or 64 when there
// are no more than n, and then `count` is told how many there are. From the
// counts of its bytes, with no loop: the processor may have no instruction
// for it.
inline std::size_t nthBit(std::uint64_t bits, std::size_t n, std::size_t &count)
{
    if (n == 0 || bits == 0) { // the next cell, or none in this block
        count = 0;
        return bits ? std::size_t(std::countr_zero(bits)) : 64;
    }
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    std::uint64_t perByte = bits - ((bits >> 1) & 0x5555555555555555u);
    perByte = (perByte & 0x3333333333333333u) + ((perByte >> 2) & 0x3333333333333333u);
    perByte = (perByte + (perByte >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    // Byte k: the bits up to the end of byte k, at most 64.
    const std::uint64_t upTo = perByte * ones;
    count = std::size_t(upTo >> 56);
    if (n >= count)
        return 64;
    const std::uint64_t reached = ((upTo | highs) - ones * (n + 1)) & highs;
    const auto byte = unsigned(std::countr_zero(reached) / 8);
    const auto before = std::size_t((upTo << 8) >> (8 * byte) & 0xFF);
    return 8 * byte + bitsOfByte[bits >> (8 * byte) & 0xFF][n - before];
}

#if defined(__SSE2__)
// Where a CSV's delimiters, quotes and line ends stand, found 64 bytes at a
// time and kept as bits: a run of cells is passed over in a few steps.
class CsvMarks
{
public:
    CsvMarks(std::string_view text_, char delimiter, char lineEnd)
        : text(text_)
        , delimiters(_mm_set1_epi8(delimiter))
        , quotes(_mm_set1_epi8('"'))
        , ends(_mm_set1_epi8(lineEnd))
    {
    }

    // Passes `count` delimiters from `from` at once: where the cell after the
    // last of them starts. npos when a line end, or a quote that starts a
    // cell, stands among them, or the text ends first: such cells are read
    // one by one.
    std::size_t pastDelimiters(std::size_t from, std::size_t count)
    {
        bool afterDelimiter = false; // the block before ended with one
        for (;;) {
            const std::size_t at = from & ~std::size_t(63);
            if (!inView(at))
                return std::string_view::npos;
            const std::uint64_t live = ~std::uint64_t(0) << (from - at);
            const std::uint64_t passed = marks[0] & live;
            const std::uint64_t stops
                = (marks[2] | (marks[1] & (passed << 1 | std::uint64_t(afterDelimiter)))) & live;
            // The count-th delimiter, or as many as the block holds.
            std::size_t found;
            if (const std::size_t last = nthBit(passed, count - 1, found); last < 64) {
                const std::uint64_t upToLast
                    = last == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << last) - 1;
                return stops & upToLast ? std::string_view::npos : at + last + 1;
            }
            if (stops)
                return std::string_view::npos;
            count -= found;
            afterDelimiter = passed >> 63;
            from = at + 64;
        }
    }

    // The first delimiter or line end from `from` on, npos when the text
    // ends first.
    std::size_t cellEnd(std::size_t from)
    {
        for (;; from = (from & ~std::size_t(63)) + 64) {
            const std::size_t at = from & ~std::size_t(63);
            if (!inView(at))
                return std::string_view::npos;
            if (const std::uint64_t found
                = (marks[0] | marks[2]) & ~std::uint64_t(0) << (from - at))
                return at + std::size_t(std::countr_zero(found));
        }
    }

    // From a place outside quotes: where the row ends, past its line end,
    // with `lines` counting the line ends in quotes on the way. npos when the
    // text ends first.
    std::size_t pastRowEnd(std::size_t from, std::size_t &lines)
    {
        bool inQuotes = false;
        std::size_t quotedLines = 0;
        for (;; from = (from & ~std::size_t(63)) + 64) {
            const std::size_t at = from & ~std::size_t(63);
            if (!inView(at))
                return std::string_view::npos;
            for (std::uint64_t found = (marks[1] | marks[2]) & ~std::uint64_t(0) << (from - at);
                 found; found &= found - 1) {
                const auto bit = std::size_t(std::countr_zero(found));
                if (marks[1] >> bit & 1) {
                    inQuotes = !inQuotes;
                } else if (!inQuotes) {
                    lines += quotedLines;
                    return at + bit + 1;
                } else {
                    ++quotedLines;
                }
            }
        }
    }

private:
    // Whether the block at `at`, a multiple of 64, lies whole in the text:
    // then it is marked, if it is not yet.
    bool inView(std::size_t at)
    {
        if (at + 64 > text.size())
            return false;
        if (at != block)
            mark(at);
        return true;
    }

    void mark(std::size_t at)
    {
        block = at;
        const auto load = [&](std::size_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at + k));
        };
        const __m128i a = load(0), b = load(16), c = load(32), d = load(48);
        const auto bits = [&](__m128i pattern) {
            const auto part = [pattern](__m128i sixteen) {
                return std::uint64_t(static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, pattern))));
            };
            return part(a) | part(b) << 16 | part(c) << 32 | part(d) << 48;
        };
        marks = {bits(delimiters), bits(quotes), bits(ends)};
    }

    std::string_view text;
    __m128i delimiters, quotes, ends;
    std::size_t block = std::string_view::npos;
    std::array<std::uint64_t, 3> marks{}; // delimiters, quotes, line ends
};
#endif

} // namespace rewriting
