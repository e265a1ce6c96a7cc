// Date texts in, QSO_DATE and TIME_ON digits out: through the real date step
// at the head of the field chain, on a record whose fields are all empty.
#include <gtest/gtest.h>

#include <string>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"
#include "convert/field_chain.h"
#include "support/memory_io.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

// The line the chain writes for a record with this date text, or "failed".
std::string DateLine(const std::string& dateText, char decimalSymbol = '.') {
    tools::IsdRecord record;
    record.dateText = dateText;
    const auto bytes = tools::EncodeRecord(record);
    testing::MemorySink sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain(decimalSymbol, output);
    const isd::ByteArea area(bytes.data(), static_cast<int>(bytes.size()));
    const auto report = chain.Decode({area, 6, bytes[4], 0});
    if (report.end == isd::RecordEnd::Dropped) return "failed";
    EXPECT_EQ(sink.lines.size(), 1u);
    return sink.lines.empty() ? "" : sink.lines[0];
}

// The length in the date tag is taken from the date text, because the year is not padded: 20061010
// gives 8, 10101 gives 5 and 655351231 gives 9. The time is six digits in every case, so its
// length is fixed.
std::string Expect(const std::string& date, const std::string& time) {
    return "<QSO_DATE:" + std::to_string(date.size()) + ">" + date + " <TIME_ON:6>" + time + " <EOR>\r\n";
}

// The text is a std::string and not a char pointer so that it can carry a 0x00 byte. The date is
// the year without leading zeros, then two digits each for month and day: 10101 is year 1, month
// 01, day 01.
struct DateCase {
    std::string text;
    std::string date;  // empty: the record is dropped
    std::string time;
    const char* why;
};

TEST(DateStep, TextsToDigits) {
    // The length must be given: 7 characters, the 0x00 and 3 more make 11. Without it the
    // constructor would stop at the 0x00 and the tail would never reach the chain.
    const std::string nulTail("39000.5\0abc", 11);
    // The expected times follow from rounding to whole milliseconds first and then cutting to
    // seconds. The fraction .52427083 is 45296999.7 ms, which rounds to 45297000 and gives
    // 12:34:57, while .5242708 is 45296997.1 ms and stays at 12:34:56. In the same way .999999999
    // rounds up to 86400000 ms, a full day, so the date moves on.
    const DateCase cases[] = {
        {"39000.5", "20061010", "120000", ""},
        {"39000", "20061010", "000000", ""},
        {"0", "18991230", "000000", "day zero"},
        {"1", "18991231", "000000", ""},
        {"2", "19000101", "000000", ""},
        {"-1.25", "18991229", "060000", "negative: the time is the fraction's magnitude"},
        {"-0.25", "18991230", "060000", ""},
        {" 39000.5 ", "20061010", "120000", "blanks on both sides are skipped"},
        {nulTail, "20061010", "120000", "the text ends at its first 0x00"},
        {"\t39000", "", "", "a tab in front is not skipped"},
        {"39000.5\r\n", "", "", "nor a line break behind"},
        {"39000,5", "20061010", "120000", "not a number with \".\": read with the other symbol"},
        {".", "18991230", "000000", "the decimal symbol alone is 0"},
        {"+.", "18991230", "000000", ""},
        {"-", "", "", "a lone sign"},
        {"", "", "", "the empty text"},
        {"   ", "", "", "blanks only"},
        {"E5", "", "", "an exponent with no number"},
        {"5E", "19000104", "000000", "an E with no digits is exponent 0"},
        {"3.9E4", "20061010", "000000", ""},
        {"2.5E-1", "18991230", "060000", ""},
        {"39000.52427083", "20061010", "123457", "12:34:56.9997 rounds to the next second"},
        {"39000.5242708", "20061010", "123456", "12:34:56.997 keeps its second"},
        {"39000.999999999", "20061011", "000000", "less than half a ms before midnight: next day"},
        {"39000.99999999", "20061010", "235959", ""},
        {"-693594", "00000", "000000", "before year 1: the date 0-00-00"},
        {"-693593", "10101", "000000", "0001-01-01"},
        {"-328717", "9991231", "000000", ""},
        {"-328716", "10000101", "000000", ""},
        {"2958465", "99991231", "000000", ""},
        {"2958466", "100000101", "000000", "five-digit years"},
        {"23242572", "655351231", "000000", "the last day with a calendar date"},
        {"23242573", "", "", "beyond the calendar: dropped, the run goes on"},
        {"-2148177242", "00000", "000000", "the first day with a (zero) date"},
        {"-2148177243", "", "", "below it: dropped"},
        {"4294967296", "", "", "2^32 days overflows: dropped, the run goes on"},
        {"1E400", "", "", "beyond the double range: dropped"},
        {"1E499", "", "", ""},
        {"1E5000", "", "", "a digit left over after the exponent reached 500"},
        {"1E-5000", "", "", "no: a digit is left over there too"},
        {"1E-400", "18991230", "000000", "too small is zero, no error"},
        {"12:34", "", "", "a time is no number"},
        {"39000.5.5", "", "", "a second decimal point"},
        {"39,000.5", "", "", "a thousands separator"},
        {"0039000.500000000000000000000000000000001", "20061010", "120000", "many digits take the general path"},
    };
    for (const auto& c : cases) {
        // All cases share one check, so the trace is what tells which text failed.
        SCOPED_TRACE(std::string("date text [") + c.text + "] " + c.why);
        EXPECT_EQ(DateLine(c.text), c.date.empty() ? "failed" : Expect(c.date, c.time));
    }
}

// A date text refused on its first byte must be one the number grammar
// refuses too: every first byte, before tails that would make a number of
// the rest, with either symbol.
TEST(DateStep, FirstByteRefusalOnlyWhereTheGrammarRefuses) {
    const std::string tails[] = {"",
                                 "39000.5",
                                 "39000,5",
                                 " 1",
                                 "5E2",
                                 "\0"
                                 "1"};
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int first = 0; first < 256; ++first) {
        for (const std::string& tail : tails) {
            for (const char symbol : {'.', ','}) {
                const std::string text = std::string(1, static_cast<char>(first)) + tail;
                // The rule is tested in one direction only. A text the first-byte check lets
                // through may still be refused by the parser, and that is no failure here.
                if (!convert::CannotStartDayValue(text, symbol)) continue;
                SCOPED_TRACE(::testing::Message() << "first byte " << first << " tail [" << tail << "] " << symbol);
                EXPECT_EQ(convert::ParseDayValue(text, symbol).status, convert::DayValueStatus::NotANumber);
            }
        }
    }
    // The loop above would also pass if the check refused nothing at all; these fixed cases make
    // sure that it does refuse, and that the answer depends on the symbol.
    EXPECT_TRUE(convert::CannotStartDayValue("", '.')) << "the empty text";
    EXPECT_FALSE(convert::CannotStartDayValue(",5", ',')) << "the symbol opens a number";
    EXPECT_TRUE(convert::CannotStartDayValue(",5", '.')) << "the other symbol does not";
}

// The date digits of the last day formatted, taken for the next text of
// that day: each text in turn, through one LastDate, gives what it gives on
// its own.
TEST(DateStep, TheLastDaysDigitsAreWhatTheDayGives) {
    const char* const texts[] = {
        "39000.5",    // a first day
        "39000.75",   // the same day: its digits kept
        "39000",      // its midnight
        "39001.1",    // the next day
        "39000.9",    // back to the day before
        "-1.5",       // a negative day, its fraction kept
        "-1.25",      // the same
        "-693594.5",  // the date 0-00-00
        "-693593",    // 0001-01-01, next to it
        "23242573",   // beyond the calendar: nothing kept
        "-693593.5",  // the day before it still kept
        "abc",        // no number
        "39000.5",    // again
        "39000,5",    // another symbol, not read
    };
    convert::LastDate last;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        convert::DateDigits date, alone;
        convert::TimeDigits time, timeAlone;
        const auto kept = convert::FormatQsoDateAndTimeOfText(text, '.', date, time, last);
        ASSERT_EQ(kept, convert::FormatQsoDateAndTimeOfText(text, '.', alone, timeAlone));
        if (kept != convert::DayValueStatus::Ok) continue;
        EXPECT_EQ(date.View(), alone.View());
        EXPECT_EQ(time.View(), timeAlone.View());
        EXPECT_EQ(last.date.View(), alone.View()) << "the day formatted last is kept";
    }
}

TEST(DateStep, ReadsWithEitherSymbol) {
    EXPECT_EQ(DateLine("39000,5", ','), Expect("20061010", "120000"));
    EXPECT_EQ(DateLine("39000.5", ','), Expect("20061010", "120000")) << "a point where the symbol is a comma";
    EXPECT_EQ(DateLine("39000", ','), Expect("20061010", "000000")) << "no fraction converts all the same";
    EXPECT_EQ(DateLine(",", '.'), Expect("18991230", "000000")) << "the other symbol alone is 0 as well";
    // Each reading takes just one of the two symbols as the decimal point, so a text holding both
    // fails whichever is tried.
    EXPECT_EQ(DateLine("39,000.5", ','), "failed") << "a number with neither symbol";
}

// Every day with a calendar date, walked from 0001-01-01 to 65535-12-31:
// each must be the day after the one before, by the Gregorian rules.
TEST(CivilDate, EveryDayIsTheDayAfterTheOneBefore) {
    auto daysInMonth = [](std::uint32_t year, std::uint32_t month) -> std::uint32_t {
        static const std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // Months count from 1 and the table from 0. February has 29 days in 2000 but 28 in 1900,
        // which divides by 100 and not by 400.
        return month == 2 && leap ? 29 : kDays[month - 1];
    };
    convert::internal::CivilDate expected{1, 1, 1};
    // The start value of expected is the date of day -693593, so the two must be changed together.
    for (std::int64_t dayNumber = -693593; dayNumber <= 23242572; ++dayNumber) {
        const auto date = convert::internal::CivilDateOfDay(dayNumber);
        if (date.year != expected.year || date.month != expected.month || date.day != expected.day) {
            // FAIL leaves the test at the first wrong day; otherwise one shift could be reported
            // for millions of days after it.
            FAIL() << "day " << dayNumber << " gives " << date.year << "-" << date.month << "-" << date.day << ", not "
                   << expected.year << "-" << expected.month << "-" << expected.day;
        }
        // The day is raised before it is compared: after 28 February 1900 it becomes 29, which is
        // over 28, so the date turns to 1 March.
        if (++expected.day > daysInMonth(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
    EXPECT_EQ(expected.year, 65536u) << "the walk ends with the last day of 65535";
}

// The chain shows all such texts as dropped, so the status is checked on the parser directly.
// 1E500 fits an extended number but not a double, 1E4999 fits neither, and 1E308 is still below
// the largest double, about 1.8E308.
TEST(DayValue, ExponentsOfFiveHundredAndMoreAreRead) {
    EXPECT_EQ(convert::ParseDayValue("1E500", '.').status, convert::DayValueStatus::Overflow);
    EXPECT_EQ(convert::ParseDayValue("1E4999", '.').status, convert::DayValueStatus::OutOfRange)
        << "beyond the extended range";
    EXPECT_EQ(convert::ParseDayValue("1E308", '.').status, convert::DayValueStatus::Ok);
}

TEST(DayValue, TypicalLogTextsGiveTheNearestDouble) {
    const auto v = convert::ParseDayValue("45123.5423611", '.');
    // The value is compared only once the status is Ok, hence an ASSERT.
    ASSERT_EQ(v.status, convert::DayValueStatus::Ok);
    // Exact equality is intended: the literal is the double nearest to the same digits, and a
    // tolerance would hide an error in the last bit.
    EXPECT_EQ(v.value, 45123.5423611);
}

}  // namespace
}  // namespace tolvane
