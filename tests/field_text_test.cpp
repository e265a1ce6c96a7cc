#include <gtest/gtest.h>

#include <string>

#include "convert/field_text.h"
#include "support/straightforward.h"

namespace tolvane::convert {
namespace {

TEST(TrimField, RemovesControlsAndBlanksAtBothEnds) {
    // The length 9 is given because the text starts with zero bytes: built from the bare literal,
    // the string would end at the first one and be empty.
    const std::string raw("\0\0 AB C \r", 9);
    EXPECT_EQ(TrimField(raw), "AB C");
    const struct {
        const char* in;
        const char* out;
        const char* why;
    } cases[] = {
        {"   ", "", "all blanks"},
        {"", "", ""},
        {" ", "", "one blank"},
        {"x", "x", ""},
        {" x", "x", "a blank in front only: the test of both ends must not pass it"},
        {"x ", "x", "a blank at the end only"},
        {"\x21x\x21", "\x21x\x21", "0x21 is the first byte kept"},
        {"\xA0x\xFF", "\xA0x\xFF", "bytes above 0x20 are never trimmed"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimField(c.in), c.out) << c.why;
}

// The test of both ends passes a text to the loops only when one may trim:
// every text of up to three bytes drawn from the edges of the rule (0x00,
// 0x1F, 0x20, 0x21, 0xFF) and a letter, against the loops alone.
TEST(TrimField, AsTheLoopsAloneOnEveryShortText) {
    // With the empty text this gives 1 + 6 + 36 + 216 = 259 texts.
    const char bytes[] = {'\x00', '\x1F', '\x20', '\x21', 'A', '\xFF'};
    std::string text;
    // Captures text by reference, so each call tests what the loops last stored.
    auto check = [&] { EXPECT_EQ(TrimField(text), testing::TrimFieldByLoops(text)) << "[" << text << "]"; };
    check();
    for (const char a : bytes) {
        text = std::string(1, a);
        check();
        for (const char b : bytes) {
            // Braces make a string of these two bytes; parentheses would mean a repeats of b.
            text = std::string{a, b};
            check();
            for (const char c : bytes) {
                text = std::string{a, b, c};
                check();
            }
        }
    }
}

// Stripping ends at the first byte other than '0', so "0 7" keeps its blank and "000" leaves
// nothing.
TEST(StripLeadingZeros, Table) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0014.025", "14.025"}, {"0.5", ".5"}, {"000", ""}, {"0 7", " 7"}, {"", ""}, {"7000", "7000"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripLeadingZeros(c.in), c.out) << c.in;
}

// The first non-letter decides. With none, the whole text stays; at the very end, the first two
// characters are taken; anywhere earlier, the text before it. In "New York,Kings" that is the
// blank at index 3, hence "New".
TEST(StateFromCounty, Table) {
    const struct {
        std::string county, state;
        const char* why;
    } cases[] = {
        {"NY,Kings", "NY", ""},
        {"NY", "NY", ""},
        {"Kings", "Kings", "all letters: the whole text, whatever its length"},
        {"K", "K", ""},
        {"NY,", "NY", "the odd character last: the first two"},
        {"ABCD,", "AB", ""},
        {"N,", "N,", "the first two characters include the comma"},
        {",", ",", "a lone odd character is kept"},
        {",NY", "", "odd character first: nothing"},
        {"New York,Kings", "New", ""},
        {"MA-Suffolk", "MA", ""},
        {"\xD6", "\xD6", "bytes above 0x7F are no letters"},
        {"", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StateFromCounty(c.county), c.state) << c.county << " " << c.why;
}

}  // namespace
}  // namespace tolvane::convert
