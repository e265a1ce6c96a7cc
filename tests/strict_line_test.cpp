// The strict ADIF form of a record line: ADIF's modes and submodes, the
// log's 8-bit text in ASCII by its code page, values their data type refuses
// left out, values ADIF does not list moved to APP_TOLVANE_ fields, and the
// header with its version and time of making.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "adif/adif_enumerations.h"
#include "adif/adif_writer.h"
#include "convert/code_page.h"
#include "convert/strict_line.h"
#include "tolvane_version.h"

namespace tolvane {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A record line as the writer writes it: the first field without a blank
// in front, then " <EOR>" and CR LF.
std::string LineOf(const Fields& fields) {
    std::string line;
    for (const auto& [name, value] : fields) {
        if (!line.empty()) line += ' ';
        line += "<" + name + ":" + std::to_string(value.size()) + ">" + value;
    }
    return line + " <EOR>\r\n";
}

std::string StrictOf(const Fields& fields, convert::CodePage codePage = convert::kDefaultCodePage) {
    convert::StrictLineWriter writer(codePage);
    writer.Convert(LineOf(fields));
    return std::string(writer.Line());
}

// The import-only modes of ADIF 3.1.6, each with the MODE and SUBMODE the
// strict form writes for it; then modes of the log that are submodes, or
// that differ from ADIF's only in case and blanks.
TEST(StrictMode, EveryImportOnlyModeAndTheModesOfLogsAsAdifWritesThem) {
    struct ModeCase {
        const char* logMode;
        const char* mode;
        const char* submode;  // "": none
    };
    // clang-format off
    const ModeCase importOnly[] = {
        {"AMTORFEC", "TOR", "AMTORFEC"}, {"ASCI", "RTTY", "ASCI"}, {"C4FM", "DIGITALVOICE", "C4FM"},
        {"CHIP64", "CHIP", "CHIP64"}, {"CHIP128", "CHIP", "CHIP128"}, {"DOMINOF", "DOMINO", "DOMINOF"},
        {"DSTAR", "DIGITALVOICE", "DSTAR"}, {"FMHELL", "HELL", "FMHELL"}, {"FSK31", "PSK", "FSK31"},
        {"GTOR", "TOR", "GTOR"}, {"HELL80", "HELL", "HELL80"}, {"HFSK", "HELL", "HFSK"},
        {"JT4A", "JT4", "JT4A"}, {"JT4B", "JT4", "JT4B"}, {"JT4C", "JT4", "JT4C"}, {"JT4D", "JT4", "JT4D"},
        {"JT4E", "JT4", "JT4E"}, {"JT4F", "JT4", "JT4F"}, {"JT4G", "JT4", "JT4G"},
        {"JT65A", "JT65", "JT65A"}, {"JT65B", "JT65", "JT65B"}, {"JT65C", "JT65", "JT65C"},
        {"MFSK8", "MFSK", "MFSK8"}, {"MFSK16", "MFSK", "MFSK16"}, {"PAC2", "PAC", "PAC2"}, {"PAC3", "PAC", "PAC3"},
        {"PAX2", "PAX", "PAX2"}, {"PCW", "CW", "PCW"}, {"PSK10", "PSK", "PSK10"}, {"PSK31", "PSK", "PSK31"},
        {"PSK63", "PSK", "PSK63"}, {"PSK63F", "PSK", "PSK63F"}, {"PSK125", "PSK", "PSK125"},
        {"PSKAM10", "PSK", "PSKAM10"}, {"PSKAM31", "PSK", "PSKAM31"}, {"PSKAM50", "PSK", "PSKAM50"},
        {"PSKFEC31", "PSK", "PSKFEC31"}, {"PSKHELL", "HELL", "PSKHELL"}, {"QPSK31", "PSK", "QPSK31"},
        {"QPSK63", "PSK", "QPSK63"}, {"QPSK125", "PSK", "QPSK125"}, {"THRBX", "THRB", "THRBX"},
    };
    const ModeCase fromLogs[] = {
        {"FT4", "MFSK", "FT4"}, {"USB", "SSB", "USB"}, {"LSB", "SSB", "LSB"}, {"FT8", "FT8", ""},
        {"SSB", "SSB", ""}, {"RTTY", "RTTY", ""}, {"JS8", "MFSK", "JS8"}, {"Q65", "MFSK", "Q65"},
        {"ft4", "MFSK", "FT4"},                    // case aside
        {"vara  hf", "DYNAMIC", "VARA HF"},        // two blanks inside, where ADIF has one
        {"OLIVIA 8/250", "OLIVIA", "OLIVIA 8/250"},
    };
    // clang-format on
    std::set<std::string> tested;
    const auto check = [&tested](const ModeCase& c) {
        SCOPED_TRACE(c.logMode);
        tested.insert(c.logMode);
        Fields expected{{"MODE", c.mode}};
        if (*c.submode != '\0') expected.emplace_back("SUBMODE", c.submode);
        EXPECT_EQ(StrictOf({{"MODE", c.logMode}}), LineOf(expected));
    };
    for (const ModeCase& c : importOnly) check(c);
    for (const ModeCase& c : fromLogs) check(c);
    // Every import-only mode of the tables is in the table above.
    for (const adif::ModeRow& row : adif::kModeRows) {
        if (row.importOnly) {
            EXPECT_EQ(tested.count(std::string(row.name)), 1U) << row.name;
        }
    }
}

TEST(StrictMode, AModeAdifDoesNotListMovesToItsOwnFieldAndIsTold) {
    const std::string line = LineOf({{"CALL", "DL1ABC"}, {"MODE", "PSK-31"}});
    convert::StrictLineWriter writer(convert::kDefaultCodePage);
    const convert::StrictLineChanges& changes = writer.Convert(line);
    EXPECT_EQ(std::string(writer.Line()), LineOf({{"CALL", "DL1ABC"}, {"APP_TOLVANE_MODE", "PSK-31"}}));
    ASSERT_EQ(changes.count, 1U);
    EXPECT_EQ(changes.changes[0].change, convert::StrictChange::ValueMoved);
    EXPECT_EQ(changes.changes[0].field, "MODE");
}

// Each code page Tolvane reads, with a text of its script and a byte that
// stands for no character in it.
TEST(StrictText, EachCodePageIsTransliteratedTheSameEverywhere) {
    using convert::CodePage;
    // A literal is split where a letter follows a \x escape: laid out by hand.
    // clang-format off
    const struct {
        CodePage codePage;
        std::string text;
        std::string ascii;
        const char* why;
    } cases[] = {
        {CodePage::Windows1252, "K\xF6ln", "Koln", ""},
        {CodePage::Windows1252, "Jo\xE3o Stra\xDF" "e", "Joao Strasse", ""},
        {CodePage::Windows1252, "\x80 5 \x93ok\x94", "EUR 5 \"ok\"", "signs"},
        {CodePage::Windows1252, "A\x81" "B", "A?B", "0x81 stands for no character in Windows-1252"},
        {CodePage::Windows1250, "\xA3\xF3" "d\x9F", "Lodz", "Polish"},
        {CodePage::Windows1250, "Plze\xF2", "Plzen", "Czech"},
        {CodePage::Windows1250, "\x83", "?", "no character in Windows-1250"},
        {CodePage::Windows1251, "\xCC\xEE\xF1\xEA\xE2\xE0", "Moskva", ""},
        {CodePage::Windows1251, "\xD9\xF3\xEA\xE8\xED", "Shchukin", "one letter to four"},
        {CodePage::Windows1251, "\xCA\xE8\xBF\xE2", "Kiiv", "Ukrainian"},
        {CodePage::Windows1251, "A\x98" "B", "A?B", "no character in Windows-1251"},
        {CodePage::Windows1253, "\xC1\xE8\xDE\xED\xE1", "Athina", "an accented letter loses its accent"},
        {CodePage::Windows1253, "\xD8\xF5\xF7\xDE", "Psychi", ""},
        {CodePage::Windows1253, "\xAA", "?", "no character in Windows-1253"},
        {CodePage::Windows1254, "\xDDstanbul \xFE", "Istanbul s", ""},
        {CodePage::Windows1257, "R\xEEga \xD0", "Riga S", ""},
        {CodePage::Windows1257, "\xA1", "?", "no character in Windows-1257"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(convert::NameOf(c.codePage)) + ": " + c.ascii + " " + c.why);
        EXPECT_EQ(StrictOf({{"NAME", c.text}}, c.codePage), LineOf({{"NAME", c.ascii}}));
    }
    // Every byte of every code page comes out as printable ASCII.
    for (const convert::CodePageName& known : convert::kCodePageNames) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            for (const char c : convert::AsciiOfHighByte(known.codePage, static_cast<unsigned char>(byte)))
                EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << known.name << " " << byte;
        }
    }
}

TEST(StrictText, LineBreaksStayWhereAdifAllowsThemAndControlBytesGo) {
    // clang-format off
    const struct {
        const char* field;
        std::string text;
        std::string written;  // "": the field is left out
        const char* why;
    } cases[] = {
        {"NOTES", "a\r\nb", "a\r\nb", "CR LF in a MultilineString is ADIF's line break"},
        {"ADDRESS", "a\rb\nc", "a\r\nb\r\nc", "a CR or LF alone becomes CR LF"},
        {"QSLMSG", "73\n", "73\r\n", ""},
        {"NAME", "a\r\nb", "a b", "a String holds no line break: one blank for it"},
        {"COMMENT", "a\tb", "a b", "a tab is a blank"},
        {"QTH", std::string("a\0b", 3), "a?b", "a zero byte"},
        {"QTH", "a\x7F", "a?", "DEL"},
        {"APP_LOGGER32_USER_1", "M\xFC" "nchen", "Munchen", "the program's own fields too"},
        {"NAME", "\xAD", "-", "a soft hyphen"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.why);
        EXPECT_EQ(StrictOf({{c.field, c.text}}), c.written.empty() ? LineOf({}) : LineOf({{c.field, c.written}}));
    }
}

// A value its ADIF data type refuses is left out and told; one it takes is
// written as it stands.
TEST(StrictValues, EachDataTypeRefusesWhatItMust) {
    const struct {
        const char* field;
        const char* value;
        bool written;
        const char* why;
    } cases[] = {
        {"QSO_DATE", "20070415", true, ""},
        {"QSO_DATE", "19291231", false, "ADIF's dates begin in 1930"},
        {"QSO_DATE", "20070229", false, "no 29 February in 2007"},
        {"QSO_DATE", "20080229", true, "a leap year"},
        {"QSO_DATE", "00000", false, "the five digits of year 0"},
        {"QSLRDATE", "2007-01-01", false, "not YYYYMMDD"},
        {"TIME_ON", "235959", true, ""},
        {"TIME_OFF", "240000", false, "no hour 24"},
        {"TIME_OFF", "1260", false, "no minute 60"},
        {"FREQ", "14.025", true, ""},
        {"FREQ", ".5", true, "a point before the digits"},
        {"FREQ", "14,025", false, "a decimal comma is no Number"},
        {"FREQ", "1.2.3", false, "two points"},
        {"FREQ", "-3", false, "below the field's least"},
        {"DISTANCE", "12 km", false, ""},
        {"CQZ", "40", true, ""},
        {"CQZ", "41", false, "over the zones there are"},
        {"CQZ", "0", false, ""},
        {"ITUZ", "90", true, ""},
        {"ITUZ", "91", false, ""},
        {"K_INDEX", "10", false, ""},
        {"SFI", "301", false, ""},
        {"A_INDEX", "400", true, ""},
        {"SRX", "1.5", false, "an Integer holds no point"},
        {"TEN_TEN", "0", false, "a PositiveInteger"},
        {"DXCC", "2A1", false, ""},
        {"GRIDSQUARE", "JN58td", true, "letters in any case"},
        {"GRIDSQUARE", "ZZ99", false, "no field beyond R"},
        {"GRIDSQUARE", "JN5", false, "an odd length"},
        {"IOTA", "EU-005", true, ""},
        {"IOTA", "EU-5", false, ""},
        {"FREQ", "14.0\xB2", false, "a byte outside ASCII in a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value + " " + c.why);
        convert::StrictLineWriter writer(convert::kDefaultCodePage);
        const convert::StrictLineChanges& changes = writer.Convert(LineOf({{c.field, c.value}}));
        EXPECT_EQ(std::string(writer.Line()), c.written ? LineOf({{c.field, c.value}}) : LineOf({}));
        EXPECT_EQ(changes.count, c.written ? 0U : 1U);
        if (!c.written && changes.count == 1) {
            EXPECT_EQ(changes.changes[0].change, convert::StrictChange::ValueLeftOut);
        }
    }
}

TEST(StrictValues, EnumeratedValuesInAdifsSpellingOrMovedToTolvanesFields) {
    const struct {
        const char* field;
        const char* value;
        const char* writtenField;
        const char* writtenValue;
        const char* why;
    } cases[] = {
        {"BAND", "20M", "BAND", "20m", "case aside"},
        {"BAND", "1.25CM", "BAND", "1.25cm", ""},
        {"BAND_RX", " 2 m", "BAND_RX", "2m", "blanks aside"},
        {"BAND", "21MHz", "APP_TOLVANE_BAND", "21MHz", "no such band: moved, not lost"},
        {"CONT", "eu", "CONT", "EU", ""},
        {"CONT", "EUR", "APP_TOLVANE_CONT", "EUR", ""},
        {"QSL_SENT", "Q", "QSL_SENT", "Q", ""},
        {"QSL_RCVD", "Q", "APP_TOLVANE_QSL_RCVD", "Q", "Q is for QSL_SENT only"},
        {"QSL_RCVD", "V", "APP_TOLVANE_QSL_RCVD", "V", "import-only: never written"},
        {"eQSL_QSL_RCVD", "y", "eQSL_QSL_RCVD", "Y", "the field's name as the log had it"},
        {"LOTW_QSL_SENT", "X", "APP_TOLVANE_LOTW_QSL_SENT", "X", ""},
        {"PROP_MODE", "es", "PROP_MODE", "ES", ""},
        {"PROP_MODE", "K\xF6ln", "APP_TOLVANE_PROP_MODE", "Koln", "moved and converted"},
        {"CALL", "EA8/DL1ABC/P", "CALL", "EA8/DL1ABC/P", "a call sign with its portable parts"},
        {"CALL", "JH'N", "APP_TOLVANE_CALL", "JH'N", "damaged: no station's call, moved, not lost"},
        {"CALL",
         "ZS\xFD"
         "EO",
         "APP_TOLVANE_CALL", "ZSyEO", "converted, and still no call sign"},
        {"CALL",
         "D\xD6"
         "1ABC",
         "CALL", "DO1ABC", "converted into a call sign"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value + " " + c.why);
        EXPECT_EQ(StrictOf({{c.field, c.value}}), LineOf({{c.writtenField, c.writtenValue}}));
    }
}

TEST(StrictLine, EmptyFieldsGoAndTheChangesAreCounted) {
    // clang-format off
    const std::string line = LineOf({{"QSO_DATE", "20070415"}, {"TIME_ON", "123456"}, {"BAND", "20M"},
                                     {"CALL", "OH1J"}, {"MODE", "FT4"}, {"NAME", "J\xFC" "rgen"},
                                     {"QSL_SENT", ""}, {"QSLRDATE", "20071"}, {"QTH", ""}});
    // clang-format on
    convert::StrictLineWriter writer(convert::kDefaultCodePage);
    convert::StrictCounts counts;
    counts.Add(writer.Convert(line));
    EXPECT_EQ(std::string(writer.Line()), LineOf({{"QSO_DATE", "20070415"},
                                                  {"TIME_ON", "123456"},
                                                  {"BAND", "20m"},
                                                  {"CALL", "OH1J"},
                                                  {"MODE", "MFSK"},
                                                  {"SUBMODE", "FT4"},
                                                  {"NAME", "Jurgen"}}));
    counts.Add(writer.Convert(LineOf({{"QSO_DATE", "20070415"}, {"BAND", "20M"}})));
    EXPECT_EQ(counts.lines, 2);
    EXPECT_EQ(counts.linesChanged, 1) << "a band in ADIF's spelling changes no value";
    EXPECT_EQ(counts.modesMapped, 1);
    EXPECT_EQ(counts.textsConverted, 1);
    EXPECT_EQ(counts.valuesLeftOut, 1);
    EXPECT_EQ(counts.valuesNormalised, 2);
    EXPECT_EQ(counts.valuesMoved, 0);
    EXPECT_EQ(counts.emptyFieldsLeftOut, 2);
}

TEST(StrictLine, ALineWithoutTheDateStartsWithItsFirstFieldAndAFieldOfAnyLengthPasses) {
    // A date the type refuses leaves the line to begin with TIME_ON, with no blank in front.
    EXPECT_EQ(StrictOf({{"QSO_DATE", "10000101"}, {"TIME_ON", "000000"}}), LineOf({{"TIME_ON", "000000"}}));
    // A value with "<", ">" and a long run of bytes is read by its count.
    const std::string value = "a <b> " + std::string(3000, 'x');
    EXPECT_EQ(StrictOf({{"NOTES", value}, {"CALL", "K1A"}}), LineOf({{"NOTES", value}, {"CALL", "K1A"}}));
}

TEST(StrictHeader, TheFirstLineThenAdifsHeaderFieldsWithTheTimeOfMaking) {
    const std::string version = TOLVANE_VERSION_TEXT;
    EXPECT_EQ(adif::StrictHeaderText(1767225600),
              "Log recovered from Logger32 log file (ISD).\r\n"
              "<ADIF_VER:5>3.1.6\r\n"
              "<PROGRAMID:7>Tolvane\r\n"
              "<PROGRAMVERSION:" +
                  std::to_string(version.size()) + ">" + version +
                  "\r\n<CREATED_TIMESTAMP:15>20260101 000000\r\n<EOH>\r\n");
    const struct {
        std::int64_t seconds;
        const char* text;
        const char* why;
    } cases[] = {
        {0, "19700101 000000", ""},
        {951782399, "20000228 235959", ""},
        {951782400, "20000229 000000", "2000 was a leap year"},
        {4107542399, "21000228 235959", ""},
        {4107542400, "21000301 000000", "2100 is none"},
    };
    for (const auto& c : cases) EXPECT_EQ(adif::TimestampText(c.seconds), c.text) << c.seconds << " " << c.why;
}

TEST(CodePage, NamesAUserMayGive) {
    using convert::CodePage;
    const struct {
        const char* name;
        std::optional<CodePage> codePage;
    } cases[] = {
        {"windows-1251", CodePage::Windows1251},
        {"Windows-1250", CodePage::Windows1250},
        {"cp1253", CodePage::Windows1253},
        {"1257", CodePage::Windows1257},
        {"CP1254", CodePage::Windows1254},
        {"windows-1255", std::nullopt},
        {"utf-8", std::nullopt},
        {"", std::nullopt},
        {"cp12521", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(convert::CodePageNamed(c.name), c.codePage) << c.name;
    EXPECT_EQ(convert::CodePageOfNumber(1251), CodePage::Windows1251);
    EXPECT_EQ(convert::CodePageOfNumber(65001), std::nullopt) << "UTF-8 as the ANSI code page: no table";
}

}  // namespace
}  // namespace tolvane
