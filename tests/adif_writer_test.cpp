#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adif/adif_writer.h"
#include "platform/platform.h"
#include "support/memory_io.h"
#include "support/straightforward.h"
#include "support/temp_dir.h"
#include "tolvane_version.h"

namespace tolvane {
namespace {

const std::string kHeader =
    "Log recovered from Logger32 log file (ISD).\r\n"
    "Written by Tolvane " TOLVANE_VERSION_TEXT
    ", the ISD log salvager of the Tolvane developers.\r\n"
    "<EOH>\r\n";

// The header as a run writes it, before the first record: an importer reads
// everything up to <EOH> as comment, so no earlier line may hold a tag.
TEST(AdifWriter, HeaderEndsAtItsOnlyTag) {
    const std::string header = adif::HeaderText();
    EXPECT_EQ(header, kHeader);
    EXPECT_EQ(header.find('<'), header.size() - std::string("<EOH>\r\n").size()) << "the only tag is the last line";
    std::size_t lineBreaks = 0;
    for (std::size_t at = header.find("\r\n"); at != std::string::npos; at = header.find("\r\n", at + 2)) ++lineBreaks;
    EXPECT_EQ(lineBreaks, static_cast<std::size_t>(adif::kHeaderLineCount));
    EXPECT_EQ(header.find('\n'), header.find("\r\n") + 1) << "every line ends in CR LF";
}

// Lines appended as a run on Windows appends them after its first: open,
// write, close.
class AppendingSink final : public adif::LineSink {
public:
    explicit AppendingSink(const std::string& path) : name_(path) {}
    void WriteLine(const char* bytes, std::size_t size) override { platform::AppendAndClose(name_, bytes, size); }

private:
    platform::SystemName name_;
};

TEST(AdifWriter, WorkedLine) {
    testing::MemorySink sink;
    adif::AdifOutput output(sink);
    output.qsoLine.AppendField("<QSO_DATE:", "20030415");
    output.qsoLine.AppendField(" <TIME_ON:", "123456");
    output.qsoLine.AppendField(" <BAND:", "20M");
    output.qsoLine.AppendField(" <QTH:", "");
    adif::WriteQsoLine(output);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "<QSO_DATE:8>20030415 <TIME_ON:6>123456 <BAND:3>20M <QTH:0> <EOR>\r\n");
    EXPECT_EQ(output.qsoCount, 1);
}

// The line is built in a fixed buffer, the tag copied as its whole room, the
// count and ">" taken from a table (or written out past it) and the value
// copied exactly, or in whole pieces read past its end when the bytes after
// it may be read. Each value size where the count gains a digit, the table
// ends or the pieces change in number, and a tag that fills its room, must
// give what plain appending gives. The values' characters all differ, so a
// byte copied to the wrong place shows.
TEST(AdifWriter, FieldsAsPlainAppendingGivesThem) {
    const std::size_t sizes[] = {0,  1,  2,  3,  4,  5,   7,   8,   9,    10,   15,   16,
                                 17, 31, 32, 33, 99, 100, 300, 999, 1000, 1001, 12345};
    const std::string roomFull(adif::FieldTag::kRoom, 'T');
    const adif::FieldTag tags[] = {adif::FieldTag(" <APP_LOGGER32_QSO_NUMBER:"), adif::FieldTag(roomFull)};
    for (const adif::FieldTag& tag : tags) {
        adif::QsoLine line;
        adif::QsoLine readAheadLine;
        adif::FieldWriter readAheadWriter(readAheadLine, adif::QsoLine::kCapacity);
        // Values said to be at most 999 bytes, as the field chain says of its
        // own: their counts come from the table with no test of their size.
        adif::QsoLine boundedLine;
        adif::FieldWriter boundedWriter(boundedLine, adif::QsoLine::kCapacity);
        std::string expectedBounded;
        std::string expected;
        for (const std::size_t size : sizes) {
            std::string value(size, ' ');
            for (std::size_t i = 0; i < size; ++i) value[i] = static_cast<char>('!' + (size + i) % 90);
            // The same value with bytes after it that may be read, and must
            // not be written: they differ from every value character.
            const std::string withReadAhead = value + std::string(adif::FieldWriter::kValueReadAhead, '\x7F');
            line.AppendField(tag, value);
            readAheadWriter.AppendReadAheadField(tag, std::string_view(withReadAhead).substr(0, size));
            testing::AppendFieldToString(expected, tag.View(), value);
            if (size <= 999) {
                boundedWriter.AppendReadAheadField<999>(tag, std::string_view(withReadAhead).substr(0, size));
                testing::AppendFieldToString(expectedBounded, tag.View(), value);
            }
        }
        readAheadWriter.Finish();
        boundedWriter.Finish();
        EXPECT_EQ(line.View(), expected);
        EXPECT_EQ(readAheadLine.View(), expected);
        EXPECT_EQ(boundedLine.View(), expectedBounded);
    }
}

TEST(AdifWriter, FullLineIsRefusedAndKeptWhole) {
    adif::QsoLine line;
    const std::string half(adif::QsoLine::kCapacity / 2, 'x');
    line.AppendField(adif::FieldTag(" <NOTES:"), half);
    const std::string before(line.View());
    EXPECT_THROW(line.AppendField(adif::FieldTag(" <NOTES:"), half), std::length_error);
    EXPECT_THROW(line.Append(half), std::length_error);
    EXPECT_EQ(line.View(), before) << "a refused field leaves the line as it was";
}

TEST(AdifWriter, LinesAreAppendedRawAfterTheLastByte) {
    testing::TempDir dir;
    const auto out = dir.File("out.adi");
    testing::WriteBytes(out, adif::HeaderText());
    AppendingSink file(out);
    adif::AdifOutput output(file);
    const std::string odd("a\x1A<b>\0\r\n", 8);
    output.qsoLine.AppendField("<QSO_DATE:", "20030415");
    output.qsoLine.AppendField(" <NAME:", odd);
    adif::WriteQsoLine(output);
    output.qsoLine.Clear();
    output.qsoLine.Append("<QSO_DATE:8>20030416");
    adif::WriteQsoLine(output);
    EXPECT_EQ(testing::ReadBytes(out),
              kHeader + "<QSO_DATE:8>20030415 <NAME:8>" + odd + " <EOR>\r\n" + "<QSO_DATE:8>20030416 <EOR>\r\n");
    EXPECT_EQ(output.qsoCount, 2);
}

TEST(AdifWriter, MissingOutputIsNotCreatedAgain) {
    testing::TempDir dir;
    const auto out = dir.File("gone.adi");
    AppendingSink file(out);
    adif::AdifOutput output(file);
    output.qsoLine.Append("<QSO_DATE:8>20030415");
    try {
        adif::WriteQsoLine(output);
        FAIL() << "an append to a missing file must fail";
    } catch (const RunError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(output.qsoCount, 0) << "a failed line is not counted";
}

}  // namespace
}  // namespace tolvane
