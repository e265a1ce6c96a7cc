// The block scanner and the field chain on hand-laid files: records placed at
// chosen positions of chosen blocks, and the lines that come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/memory_io.h"
#include "tools/log_generator.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tools::IsdRecord;

constexpr std::size_t kBlock = 2048;

IsdRecord CallRecord(const std::string& call, const std::string& eqslSent = "") {
    IsdRecord record;
    record.field[4] = call;
    record.field[57] = eqslSent;
    return record;
}

const std::string kDateTime = "<QSO_DATE:8>20061010 <TIME_ON:6>120000";

std::string Line(const std::string& fields) { return kDateTime + fields + " <EOR>\r\n"; }

std::vector<std::string> Salvage(const Bytes& file, isd::SalvageCounts* counts = nullptr, int* reads = nullptr) {
    testing::MemorySalvage salvage;
    salvage.Run(file);
    EXPECT_EQ(static_cast<std::size_t>(salvage.output.qsoCount), salvage.sink.lines.size());
    if (counts != nullptr) *counts = salvage.state.counts;
    if (reads != nullptr) *reads = salvage.sourceReads;
    return salvage.sink.lines;
}

TEST(Scanner, RecordInPlaceGivesOneLine) {
    Bytes file(600, 0);
    IsdRecord record = CallRecord("DL1ABC");
    record.field[3] = "20M";
    record.field[12] = "0014.025";
    record.field[27] = "N";
    record.field[5] = "NY,Kings";
    tools::PlaceRecord(file, 99, record);
    EXPECT_EQ(Salvage(file), std::vector<std::string>{Line(" <BAND:3>20M <CALL:6>DL1ABC"
                                                           " <APP_LOGGER32_CNTY:8>NY,Kings <STATE:2>NY"
                                                           " <FREQ:6>14.025")});
}

TEST(Scanner, ReadsBlocksUntilAReadDeliversNothing) {
    const struct {
        std::size_t size;
        int reads;
    } cases[] = {{0, 1}, {100, 2}, {10 * kBlock, 11}};
    for (const auto& c : cases) {
        int reads = 0;
        Salvage(Bytes(c.size, 0), nullptr, &reads);
        EXPECT_EQ(reads, c.reads) << c.size << " bytes";
    }
}

struct MarkerCase {
    std::size_t marker;  // 1-based file position
    std::uint16_t recordLength;
    std::string expected;  // the line, or "" for none
    const char* why;
};

TEST(Scanner, MarkerPositions) {
    const MarkerCase cases[] = {
        {1, 0, "", "position 1 of the first block: the byte in front is 0, so no date"},
        {2, 0, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), "positions 2 to 5 count with record length 0, in place"},
        {5, 0, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), ""},
        {6, 0x3000, "", "position 6 reads its record length from positions 1 and 2: over 1000"},
        {6, 200, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), ""},
        {100, 1000, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), "a record length of 1000 is a record start"},
        {100, 1001, "", "1001 is not"},
        {100, 0x2020, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), "two blanks are length 0: in place"},
        {1049, 999, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), "p + L = 2048 is still in place"},
        {1049, 1000, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), "p + L = 2049 straddles, and reads the same"},
        {2047, 200, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), ""},
        {2048, 200, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"), "a tail of two bytes"},
        {2049, 0x3000, Line(" <CALL:4>K1AB <eQSL_QSL_SENT:1>Y"),
         "position 1 of block 2 takes its date length from the last byte of block 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("marker at ") + std::to_string(c.marker) + ": " + c.why);
        Bytes file(3 * kBlock, 0);
        IsdRecord record = CallRecord("K1AB", "Y");
        record.recordLength = c.recordLength;
        tools::PlaceRecord(file, c.marker - 1, record);  // a position counts from 1
        const auto lines = Salvage(file);
        if (c.expected.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.expected);
        }
    }
}

// The record-start search skips with memchr; from every position of blocks
// thick and thin with markers, it must find what a test of each byte finds.
TEST(Scanner, RecordStartSearchAsATestOfEachByte) {
    std::mt19937 random(26);
    for (const int markerEvery : {2, 8, 300, 5000}) {
        Bytes block(kBlock);
        for (auto& byte : block) {
            const auto roll = random();
            if (roll % static_cast<unsigned>(markerEvery) == 0) byte = isd::kMarker;
            else byte = static_cast<std::uint8_t>(roll % 3 == 0 ? 0x20 : roll % 5 == 0 ? 0x03 : (roll >> 8) & 0xFF);
        }
        for (const std::int64_t delivered : {std::int64_t{0}, std::int64_t{7}, std::int64_t{kBlock}}) {
            for (std::int64_t from = 1; from <= delivered + 1; ++from) {
                SCOPED_TRACE(::testing::Message() << "one marker in " << markerEvery << ", from " << from);
                ASSERT_EQ(isd::FindRecordStart(block.data(), from, delivered),
                          testing::FindRecordStartByteByByte(block.data(), from, delivered));
            }
        }
    }
}

TEST(Scanner, StraddledRecordInTheLastBlockIsStillWritten) {
    // The record runs past block 1 and the file ends with it: the
    // continuation read delivers nothing, the missing bytes read as zeros.
    Bytes file(kBlock, 0);
    IsdRecord record = CallRecord("K1AB", "Y");
    record.recordLength = 900;
    tools::PlaceRecord(file, 1999, record);
    file.resize(kBlock);
    isd::SalvageCounts counts;
    EXPECT_EQ(Salvage(file, &counts), std::vector<std::string>{Line(" <CALL:4>K1AB")});
    EXPECT_EQ(counts.complete, 1);
}

TEST(Scanner, RecordCutOffByTheEndOfTheFileMeetsZerosNotOldBytes) {
    // Block 1 is all 'A'. Block 2 is short and ends inside the CALL text
    // ("K1" of "K1AB"): the rest of the record reads as zeros, not as the
    // bytes block 1 left behind.
    Bytes file(kBlock, 'A');
    IsdRecord record = CallRecord("K1AB", "Y");
    record.recordLength = 0;
    Bytes second;
    tools::PlaceRecord(second, 9, record);
    second.resize(29);
    file.insert(file.end(), second.begin(), second.end());
    isd::SalvageCounts counts;
    EXPECT_EQ(Salvage(file, &counts), std::vector<std::string>{Line(" <CALL:2>K1")});
    EXPECT_EQ(counts.complete, 1);
}

TEST(Scanner, ShortLastBlockScansOnlyDeliveredBytes) {
    Bytes file(kBlock + 100, 0);
    tools::PlaceRecord(file, 1499, CallRecord("K1AB"));  // in block 1; its stale copy would sit at 1500 of block 2
    EXPECT_EQ(Salvage(file).size(), 1u);
}

TEST(Scanner, CompleteRecordResumesAtTheTextOfItsLastField) {
    // The last field's text holds the head of another record; its fields
    // follow the first record. Scanning goes on inside field 62's text.
    IsdRecord outer = CallRecord("OUTER");
    IsdRecord inner = CallRecord("INNER");
    const Bytes innerBytes = tools::EncodeRecord(inner);
    const std::size_t innerHead = tools::kMarkerOffsetInRecord + 1 + inner.dateText.size();  // header, marker, date
    outer.field[62] = std::string(innerBytes.begin(), innerBytes.begin() + static_cast<long>(innerHead));
    Bytes file;
    tools::PlaceRecord(file, 99, outer);
    file.insert(file.end(), innerBytes.begin() + static_cast<long>(innerHead), innerBytes.end());
    file.resize(file.size() + 50, 0);
    const auto lines = Salvage(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("<CALL:5>INNER"), std::string::npos);
}

// A record whose length word at `place` is 0xFE 0x20 (254, over the limit),
// laid so that this word is itself a valid marker: the field before it ends
// with a record header (length 0, date length 9), and " 39000.5" follows.
Bytes CutShortAtMarker(int place) {
    IsdRecord record;
    record.field[place - 1] = std::string("20M\0\0\0\0\x09", 8);
    record.rawLength[place] = {{0xFE, 0x20}};
    record.field[place] = "39000.5";
    Bytes file;
    tools::PlaceRecord(file, 99, record);
    file.resize(file.size() + 200, 0);
    return file;
}

TEST(Scanner, CutShortRecordResumesOnTheOffendingLengthWord) {
    const struct {
        int place;
        std::vector<std::string> lines;
        std::int64_t complete;
        const char* why;
    } cases[] = {
        {4, {Line(" <BAND:3>20M"), Line("")}, 1, "the offending word's first byte is tested as a marker"},
        {50,
         {Line("")},
         0,
         "places 49 to 56 test their limit on the word's second byte: the 0xFE in front is never tested"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("place ") + std::to_string(c.place) + ": " + c.why);
        isd::SalvageCounts counts;
        EXPECT_EQ(Salvage(CutShortAtMarker(c.place), &counts), c.lines);
        EXPECT_EQ(counts.cutShort, 1);
        EXPECT_EQ(counts.complete, c.complete);
    }
}

TEST(Scanner, StraddledRecordResumesAtTheStartOfTheNextBlock) {
    // The straddled record's last field text is laid over positions 2 to 10
    // of block 2: a date length 8, a marker and a date text. Scanned again
    // from position 1, the marker at 3 starts a record of its own.
    IsdRecord outer = CallRecord("OUTER");
    outer.field[62] = std::string(
        "\x08\xFE"
        "39000.5",
        9);
    const std::size_t body = tools::RecordBodySize(outer);
    const std::size_t marker = kBlock + 2 - body + outer.field[62].size();  // 1-based
    Bytes file(2 * kBlock, 0);
    tools::PlaceRecord(file, marker - 1, outer);
    const auto lines = Salvage(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" <CALL:5>OUTER"), std::string::npos);
    EXPECT_NE(lines[0].find(" <BAND_RX:8>\xFE"
                            "39000.5"),
              std::string::npos);
    EXPECT_EQ(lines[1], Line(""));
}

TEST(Scanner, RecordWithoutADateIsDroppedAndScanningGoesOn) {
    Bytes file(600, 0);
    IsdRecord bad = CallRecord("BAD");
    bad.dateText = "abc";
    tools::PlaceRecord(file, 99, bad);
    tools::PlaceRecord(file, 399, CallRecord("GOOD"));
    isd::SalvageCounts counts;
    EXPECT_EQ(Salvage(file, &counts), std::vector<std::string>{Line(" <CALL:4>GOOD")});
    EXPECT_EQ(counts.dropped, 1);
}

TEST(Scanner, FieldsPastTheBlockEndReadAsZeros) {
    // Record length 0 keeps a record in place however far its fields reach;
    // past position 2048 it reads zeros, never the next block.
    Bytes file(kBlock, 0);
    IsdRecord record = CallRecord("K1AB");
    record.recordLength = 0x2020;
    tools::PlaceRecord(file, 2029, record);
    file.resize(kBlock);
    file.resize(2 * kBlock, 'A');
    EXPECT_EQ(Salvage(file), std::vector<std::string>{Line(" <CALL:1>K")});
}

// ---- A stop asked for during the scan --------------------------------------

// Asks the scan to stop from the start of the `stopDuring`-th record's
// decode on, as a Ctrl+C that arrives while that record is in hand (from
// the start for 0); counts the records decoded and the lines written from
// then on.
class StopDuringRecord final : public isd::ScanProgress, public isd::RecordDecoder {
public:
    StopDuringRecord(isd::RecordDecoder& decoder, const testing::MemorySink& sink, int stopDuring)
        : decoder_(decoder), sink_(sink), stopDuring_(stopDuring), requested_(stopDuring == 0) {}
    void BytesScanned(std::int64_t /*total*/) override {}
    bool StopRequested() override { return requested_; }
    isd::RecordReport Decode(const isd::RecordStart& record) override {
        if (++decoded_ == stopDuring_) {
            requested_ = true;
            linesBefore_ = sink_.lines.size();
        }
        if (requested_) ++decodedAfter_;
        return decoder_.Decode(record);
    }
    int DecodedAfter() const { return decodedAfter_; }
    std::size_t LinesAfter() const { return sink_.lines.size() - linesBefore_; }

private:
    isd::RecordDecoder& decoder_;
    const testing::MemorySink& sink_;
    int stopDuring_;
    bool requested_;
    int decoded_ = 0;
    int decodedAfter_ = 0;
    std::size_t linesBefore_ = 0;
};

// A record near the end of every block whose record length takes it past
// its block: each is reassembled with the next block, where scanning goes on
// at position 1, so the scan does not come back to the top of a block until
// the log ends.
Bytes StraddlingChain(std::size_t blocks) {
    Bytes file(blocks * kBlock, 0);
    IsdRecord record = CallRecord("K1AB");
    record.recordLength = 1000;
    for (std::size_t block = 0; block < blocks; ++block) tools::PlaceRecord(file, block * kBlock + 1899, record);
    return file;
}

Bytes NoiseLog() {
    tools::LogOptions options;
    options.kind = tools::LogKind::Noise;
    options.targetBytes = 256 * 1024;
    return tools::GenerateLog(options);
}

TEST(Scanner, AStopIsAnsweredWithinOneRecord) {
    const struct {
        Bytes log;
        int stopDuring;
        const char* why;
    } cases[] = {
        {StraddlingChain(40), 5, "a chain of straddled records never returns to the top of a block"},
        {NoiseLog(), 300, "noise: dozens of record starts in a block"},
        {NoiseLog(), 1, "during the first record"},
        {NoiseLog(), 0, "before the scan: nothing is read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testing::MemorySink sink;
        adif::AdifOutput output(sink);
        convert::FieldChain chain('.', output);
        StopDuringRecord stopping(chain, sink, c.stopDuring);
        testing::MemorySource source(c.log);
        isd::ScanState state;
        isd::ScanSource(source, state, stopping, &stopping);
        EXPECT_EQ(stopping.DecodedAfter(), c.stopDuring == 0 ? 0 : 1) << "the record in hand is finished, none begun";
        EXPECT_LE(stopping.LinesAfter(), 1U);
        if (c.stopDuring == 0) {
            EXPECT_EQ(source.reads(), 0);
        }

        testing::MemorySalvage whole;  // the same log to its end
        whole.Run(c.log);
        const isd::SalvageCounts& all = whole.state.counts;
        EXPECT_GT(all.complete + all.cutShort + all.dropped, c.stopDuring + 10) << "the stop cut the scan short";
        ASSERT_LE(sink.lines.size(), whole.sink.lines.size());
        EXPECT_TRUE(std::equal(sink.lines.begin(), sink.lines.end(), whole.sink.lines.begin()))
            << "every line up to the stop as the whole scan writes it";
    }
}

}  // namespace
}  // namespace tolvane
