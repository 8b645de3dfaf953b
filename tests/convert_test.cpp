// Checks of the conversion rules, grouped by rule, and properties over many inputs.
#include <conversion/convert.h>

#include "result_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>

using conversion::convert;

namespace {

struct Case
{
    std::u32string input;
    std::u32string expected;
};

// Each case is checked on its own, so one failure does not hide the rest. The input is printed as
// UTF-8 to name the failing case, since a UTF-32 string does not stream.
void expectAll(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.input), c.expected) << "input: " << conversion::utf8(c.input);
}

// A number shorter than its groups keeps a dot for each group not yet filled, so "45" gives
// "05.45..." and "4512" gives "05.45.12..". A pair with no rule gives ten question marks. A single
// character comes back unchanged.
TEST(Convert, WorkedExamples)
{
    expectAll({
        {U"", U""},
        {U"4", U"4"},
        {U"45", U"05.45..."},
        {U"4512", U"05.45.12.."},
        {U"45678901", U"05.45.67.89.01"},
        {U"42123456", U"04.42.12.34.56"},
        {U"06123456", U"06.06.12.34.56"},
        {U"05123456", U"0800.12.34.56."},
        {U"19441234", U"00441234"},
        {U"36151234", U"36151234"},
        {U"12", U"12"},
        {U"123", U"??????????"},
        {U"11", U"3611"},
        {U"0511", U"3611"},
        {U"161", U"01...."},
        {U"16145678", U"01.45.67.8."},
        {U"16145678901", U"01.45.67.89.01"},
        {U"52123456", U"??????????"},
        {U"30", U"??????????"},
    });
}

// Every cell of the prefix grid, written here as it is published: "-" no rule,
// "*" the pair is dropped, "e" the empty prefix.
TEST(Convert, EveryPairFollowsThePrefixGrid)
{
    // Rows are the first digit and columns the second, so grid[4][2] is the cell for the pair 42.
    const std::array<std::array<const char *, 10>, 10> grid{{
        {"-", "-", "-", "-", "-", "0800*", "06", "06", "06", "06"},
        {"-", "-", "-", "-", "-", "-", "-", "-", "-", "00*"},
        {"03", "03", "03", "03", "03", "03", "03", "03", "03", "03"},
        {"-", "02", "02", "02", "02", "02", "e", "02", "02", "02"},
        {"02", "02", "04", "02", "03", "05", "05", "02", "02", "05"},
        {"04", "02", "-", "05", "02", "05", "05", "05", "05", "05"},
        {"03", "05", "05", "05", "-", "05", "04", "04", "04", "04"},
        {"04", "04", "04", "04", "04", "04", "04", "04", "04", "04"},
        {"03", "03", "03", "03", "03", "03", "03", "03", "03", "03"},
        {"04", "04", "04", "04", "04", "04", "02", "02", "02", "02"},
    }};
    int withRule = 0;
    for (char32_t first = 0; first < 10; ++first) {
        for (char32_t second = 0; second < 10; ++second) {
            const std::string cell = grid[first][second];
            // Digits are built from their code points: first 4 and second 2 give "42", and the
            // number tested is "42234567".
            const std::u32string pair{U'0' + first, U'0' + second};
            const std::u32string number = pair + U"234567";
            const std::u32string got = convert(number);
            SCOPED_TRACE(conversion::utf8(number));
            if (cell == "-") {
                EXPECT_EQ(got, U"??????????");
                continue;
            }
            ++withRule;
            if (cell == "e") {
                // The pair 36 keeps the whole number as typed, with no prefix and no dots.
                EXPECT_EQ(got, number);
            } else if (cell == "0800*") {
                // The pair 05 is dropped, and its six following digits fill three groups after
                // 0800, leaving the fourth group empty.
                EXPECT_EQ(got, U"0800.23.45.67.");
            } else if (cell == "00*") {
                // The pair 19 is dropped, and the rest follows 00 as typed, with no dots.
                EXPECT_EQ(got, U"00234567");
            } else {
                // A two-character cell is the prefix: the cell "04" with the pair 42 gives
                // "04.42.23.45.67".
                const std::u32string prefix{char32_t(cell[0]), char32_t(cell[1])};
                EXPECT_EQ(got, prefix + U"." + pair + U".23.45.67");
            }
        }
    }
    // The grid holds 17 cells marked "-" (five in row 0, nine in row 1, and one each in rows 3, 5
    // and 6), and 100 less 17 leaves 83. This count guards against a mistyped cell.
    EXPECT_EQ(withRule, 83);
}

TEST(Convert, PairsThatDropThemselves)
{
    expectAll({
        {U"05", U"0800...."},
        {U"051", U"0800.1..."},
        {U"0512", U"12"},
        {U"0518", U"18"},
        {U"0519", U"0800.19..."},
        {U"0510", U"0800.10..."},
        {U"05161234", U"01.23.4.."},
        {U"0516", U"16"},
        {U"19", U"00"},
        {U"1915", U"15"},
        {U"1911", U"3611"},
        {U"19161234", U"01.23.4.."},
        {U"191", U"001"},
        {U"19123456789012", U"00123456789012"},
    });
}

TEST(Convert, ShortNumbers)
{
    expectAll({
        {U"11", U"3611"},
        {U"12", U"12"},
        {U"15", U"15"},
        {U"16", U"16"},
        {U"18", U"18"},
        {U"10", U"??????????"},
        {U"19", U"00"},
        {U"112", U"??????????"},
        {U"150", U"??????????"},
        {U"16111", U"3611"},
        {U"1611", U"01.1..."},
    });
}

TEST(Convert, PairThirtySixKeepsTheWholeNumber)
{
    expectAll({
        {U"36", U"36"},
        {U"3615", U"3615"},
        {U"361511112222", U"361511112222"},
        {U"36ab", U"36ab"},
    });
}

TEST(Convert, LeadingOneSixOneBecomesZeroOne)
{
    expectAll({
        {U"161", U"01...."},
        {U"1612", U"01.2..."},
        {U"16145678", U"01.45.67.8."},
        {U"16145678901", U"01.45.67.89.01"},
        {U"161161", U"01.16.1.."},
        {U"161x", U"01.x..."},
    });
}

TEST(Convert, PairsWithoutRuleStayUnknownWhileTyping)
{
    // Each pair is checked at lengths two to seven, because the check comes before each digit is
    // appended, so the eight-digit form is never checked here.
    for (const std::u32string pair :
        {U"00", U"01", U"02", U"03", U"04", U"10", U"30", U"52", U"64"}) {
        std::u32string typed = pair;
        for (char32_t digit : std::u32string_view{U"234567"}) {
            EXPECT_EQ(convert(typed), U"??????????") << conversion::utf8(typed);
            typed += digit;
        }
    }
}

// Past the first eight digits, nothing more is shown. After 05, which drops itself, the eight
// shown are the digits that follow it.
TEST(Convert, GroupingShowsAtMostEightDigits)
{
    expectAll({
        {U"42123456789", U"04.42.12.34.56"},
        {U"05123456789", U"0800.12.34.56.78"},
        {U"36123456789", U"36123456789"},
    });
}

// After a pair with a rule, other characters are grouped as digits are. A non-digit within the
// first two characters leaves no rule, and so does a digit from another script or a NUL.
TEST(Convert, OtherCharacters)
{
    expectAll({
        {U"45ab", U"05.45.ab.."},
        {U"4a", U"??????????"},
        {U"a4", U"??????????"},
        {U" 42", U"??????????"},
        {U"42 12", U"04.42. 1.2."},
        {U"45.12", U"05.45..1.2."},
        {U"é", U"é"},
        {U"45éè", U"05.45.éè.."},
        {U"ab", U"??????????"},
        {U"\u0664\u0665", U"??????????"}, // other scripts' digits are not digits
        {U"\uff14\uff15", U"??????????"},
        {std::u32string(U"4\0", 2), U"??????????"},
    });
}

// Inputs are UTF-32, so an emoji is one character and fills one place in a group, not two.
TEST(Convert, CharactersBeyondTheBasicPlaneCountAsOne)
{
    expectAll({
        {U"😀", U"😀"},
        {U"45😀1234", U"05.45.😀1.23.4"},
        {U"45😀😀😀😀😀", U"05.45.😀😀.😀😀.😀"},
        {U"19😀", U"00😀"},
        {U"161😀😀😀😀😀😀😀😀😀", U"01.😀😀.😀😀.😀😀.😀😀"},
    });
}

TEST(Convert, LongPastedText)
{
    std::u32string pasted = U"42";
    for (int i = 0; i < 5000; ++i)
        pasted += U"0123456789 abc😀"[i % 15];
    EXPECT_EQ(convert(pasted), U"04.42.01.23.45");

    const std::u32string afterNineteen = U"19" + pasted;
    // After 19 and after 36, the long input is kept in full, so no cap applies to those forms.
    EXPECT_EQ(convert(afterNineteen), U"00" + pasted);
    EXPECT_EQ(convert(U"36" + pasted), U"36" + pasted);
    EXPECT_EQ(convert(U"x" + pasted), U"??????????");
}

// An eight-digit number whose pair has a two-digit prefix always gives the
// prefix and four pairs joined by dots, fourteen characters in all.
TEST(ConvertProperty, EightDigitsWithTwoDigitPrefix)
{
    // A fixed seed makes a failing number repeat from run to run.
    std::mt19937 random(20261208);
    std::uniform_int_distribution<std::size_t> digit(0, 9);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        std::u32string number;
        for (int d = 0; d < 8; ++d)
            number += U"0123456789"[digit(random)];
        const std::u32string got = convert(number);
        const std::u32string_view pair = std::u32string_view(number).substr(0, 2);
        // Pairs with other forms (05 and 19 drop themselves, 36 is kept, 16 may begin 161) and
        // pairs with no rule are left out of this check.
        if (got == U"??????????" || pair == U"05" || pair == U"19" || pair == U"36"
            || pair == U"16")
            continue;
        ++checked;
        // Fourteen characters come from two for the prefix plus four two-digit groups and four
        // dots: "04.42.12.34.56".
        ASSERT_EQ(got.size(), 14u) << conversion::utf8(number);
        EXPECT_EQ(std::count(got.begin(), got.end(), U'.'), 4) << conversion::utf8(number);
        // substr(3) skips the prefix and its dot, leaving the eight digits regrouped in pairs.
        EXPECT_EQ(got.substr(3),
            number.substr(0, 2) + U"." + number.substr(2, 2) + U"." + number.substr(4, 2) + U"."
                + number.substr(6, 2));
    }
    // About 80 of the 100 pairs pass the filter, so some 16000 numbers are expected. This bound
    // shows the filter did not skip most inputs.
    EXPECT_GT(checked, 10000);
}

// Eight digits read at once, as files are read, say what the rules say of
// them: every first five digits, the rest at random.
TEST(ConvertProperty, EightDigitsReadAtOnceAsTheRulesReadThem)
{
    std::mt19937 random(13);
    for (unsigned head = 0; head < 100000; ++head) {
        std::array<char, 9> digits;
        // "%05u%03u" writes five digits of head and three random ones, so eight digits and the NUL
        // fill the nine bytes exactly.
        std::snprintf(digits.data(), digits.size(), "%05u%03u", head, unsigned(random() % 1000));
        const std::string_view text(digits.data(), 8);
        // Alone, and after Paris's 161.
        const std::string paris = "161" + std::string(text);
        // The fast readers take the raw buffer, while find takes the text itself. The one that
        // reads after 161 is compared against find on "161" followed by the digits.
        for (const auto &[eight, read] : {std::pair{conversion::findEight(digits.data()), text},
                 std::pair{
                     conversion::findEightAfterParis(digits.data()), std::string_view(paris)}}) {
            const conversion::Found<char> found = conversion::find(read);
            ASSERT_EQ(eight.whole, found.whole()) << read;
            ASSERT_EQ(eight.noRule, found.rule == conversion::Rule::NoRule) << read;
            if (eight.whole) {
                EXPECT_EQ(std::string_view(eight.prefix.data(), eight.prefixSize), found.prefix);
                // kept is an offset into the eight digits, even for the reading after 161, so it
                // is applied to text and not to read.
                EXPECT_EQ(text.substr(eight.kept), found.digits) << read;
            }
        }
    }
}

TEST(ConvertProperty, SingleCharacterIsShownUnchanged)
{
    // The characters tested include a tab, a no-break space, U+FFFF and the highest code point.
    for (char32_t c : std::u32string_view{U"0123456789 a.é\t\u00a0\uffff😀\U0010FFFF"})
        EXPECT_EQ(convert(std::u32string(1, c)), std::u32string(1, c));
}

TEST(ConvertProperty, EveryResultHasOneOfTheKnownForms)
{
    std::mt19937 random(7);
    // The digits 0, 1, 9, 6 and 3 repeat in the alphabet, which makes pairs such as 19, 16, 36 and
    // 161 come up more often in inputs of up to 14 characters.
    const std::u32string alphabet = U"0123456789011916361.a é😀";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 14);
    for (int i = 0; i < 50000; ++i) {
        std::u32string input;
        for (std::size_t n = length(random); n > 0; --n)
            input += alphabet[pick(random)];
        const std::u32string got = convert(input);
        ASSERT_TRUE(isKnownForm(input, got))
            << conversion::utf8(input) << " -> " << conversion::utf8(got);

        // Appended to what a buffer holds, and, for ASCII text, byte for byte,
        // the same result.
        std::u32string appended = U"x";
        // The conversion must append after what the buffer already holds, without clearing or
        // overwriting it.
        conversion::appendConversion(input, appended);
        ASSERT_EQ(appended, U"x" + got) << conversion::utf8(input);
        if (std::all_of(input.begin(), input.end(), [](char32_t c) { return c < 0x80; })) {
            std::string bytes = "x";
            // Narrowing each character to a char loses nothing here, because every character is
            // below 0x80. The byte overload must then match the UTF-32 result character for
            // character.
            conversion::appendConversion(std::string(input.begin(), input.end()), bytes);
            ASSERT_EQ(bytes, "x" + std::string(got.begin(), got.end())) << conversion::utf8(input);
        }
    }
}

} // namespace
