// Arbitrary bytes as a source log, through the whole salvage: the scanner,
// the field chain on records in place and straddled, the conversions and the
// line writing. What
// comes out must hold whatever went in: every line a well-formed record line
// (the date field in column 1, each count equal to the bytes that follow its
// tag, " <EOR>" and CR LF at its end), and as many lines as were counted.
// The fast paths the salvage takes must give what the straightforward ways
// give on the same bytes: records read straight from memory after one check,
// length words read as one span and against their limits, fields appended to
// the fixed line buffer, texts trimmed after a test of both ends, date texts
// refused on their first byte, the record-start search skipping with memchr;
// one by one, and the whole chain against the straightforward chain; blocks
// served from large pieces; the suspect check's and the carve's verdicts
// taken from the chain's notes, and the control-byte test by steps. Every
// line's strict ADIF form, in each code page, holds printable ASCII and CR LF
// only and ends with " <EOR>".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/code_page.h"
#include "convert/day_value.h"
#include "convert/field_text.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "isd/byte_area.h"
#include "isd/field_table.h"
#include "isd/piece_blocks.h"
#include "run/carve_lines.h"
#include "support/adif_check.h"
#include "support/judged_lines.h"
#include "support/memory_io.h"
#include "support/straightforward.h"

namespace {

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "salvage invariant broken: %s\n", what.c_str());
    std::abort();
}

// The same salvage with every byte of each record read through the checked
// reader must give the same lines and counts.
void CheckEveryReadChecked(const std::uint8_t* data, std::size_t size, char decimalSymbol,
                           const tolvane::testing::MemorySalvage& salvage) {
    tolvane::testing::MemorySalvage checked;
    checked.Run(std::vector<std::uint8_t>(data, data + size), decimalSymbol,
                tolvane::testing::RecordReads::EveryReadChecked);
    if (checked.sink.lines != salvage.sink.lines)
        Broken("records read straight from memory give other lines than records read with every byte checked");
    const auto& a = checked.state.counts;
    const auto& b = salvage.state.counts;
    if (a.complete != b.complete || a.cutShort != b.cutShort || a.dropped != b.dropped)
        Broken("records read straight from memory end otherwise than records read with every byte checked");
}

// The chain done the straightforward way must give the same lines and ends.
void CheckStraightforwardChain(const std::uint8_t* data, std::size_t size, char decimalSymbol,
                               const tolvane::testing::MemorySalvage& salvage) {
    tolvane::testing::MemorySalvage straightforward;
    straightforward.Run(std::vector<std::uint8_t>(data, data + size), decimalSymbol,
                        tolvane::testing::RecordReads::Straightforward);
    if (straightforward.sink.lines != salvage.sink.lines)
        Broken("the field chain gives other lines than the straightforward chain");
    const auto& a = straightforward.state.counts;
    const auto& b = salvage.state.counts;
    if (a.complete != b.complete || a.cutShort != b.cutShort || a.dropped != b.dropped)
        Broken("the field chain ends records otherwise than the straightforward chain");
}

// The input as one block: every record start the memchr search finds, in
// turn, is the one a test of each byte finds.
void CheckRecordStartSearch(const std::uint8_t* data, std::size_t size) {
    const auto delivered = static_cast<std::int64_t>(size);
    for (std::int64_t from = 1; from <= delivered + 1;) {
        const std::int64_t fast = tolvane::isd::FindRecordStart(data, from, delivered);
        if (fast != tolvane::testing::FindRecordStartByteByByte(data, from, delivered))
            Broken("the record-start search from " + std::to_string(from) + " differs from a test of each byte");
        from = fast + 1;
    }
}

// Every stretch of up to 16 bytes of the input as a field text and as a date
// text: the trim's test of both ends and the date text's first-byte test must
// say what their straightforward ways say.
void CheckTextTests(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t from = 0; from < size; ++from) {
        for (std::size_t count = 0; count <= 16 && from + count <= size; ++count) {
            const std::string_view text = bytes.substr(from, count);
            if (tolvane::convert::TrimField(text) != tolvane::testing::TrimFieldByLoops(text)) Broken("a trim differs");
            if (tolvane::run::HoldsControlByte(text) != tolvane::run::HoldsControlByteByteByByte(text))
                Broken("the control-byte test differs from its byte-by-byte way");
            for (const char symbol : {'.', ','}) {
                if (tolvane::convert::CannotStartDayValue(text, symbol) &&
                    tolvane::convert::ParseDayValue(text, symbol).status !=
                        tolvane::convert::DayValueStatus::NotANumber)
                    Broken("a date text refused on its first byte reads as a number");
            }
        }
    }
}

// Whether a text holds a control byte, by the least byte of each step,
// against byte by byte, on texts long enough for several steps of each size.
void CheckControlByteSteps(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t from = 0; from < std::min<std::size_t>(size, 64); ++from) {
        for (std::size_t count = 17; count <= 400 && from + count <= size; count += 1 + count / 16) {
            const std::string_view text = bytes.substr(from, count);
            if (tolvane::run::HoldsControlByte(text) != tolvane::run::HoldsControlByteByteByByte(text))
                Broken("the control-byte test of " + std::to_string(count) +
                       " bytes differs from its byte-by-byte way");
        }
    }
}

// The suspect check and the carve's rule take their verdicts from what the
// chain noted of each line: the same words and bytes as the line read whole
// gives, the strict form behind them or not.
void CheckVerdictsByFacts(const std::uint8_t* data, std::size_t size, char decimalSymbol) {
    const bool strict = size % 3 == 0;
    for (const tolvane::testing::JudgedLine& judged :
         tolvane::testing::JudgedLines(std::vector<std::uint8_t>(data, data + size), decimalSymbol, strict)) {
        const tolvane::run::Rejection suspect = tolvane::run::SuspectReason(judged.line);
        if (judged.suspectWords != suspect.words || judged.suspectBytes != suspect.bytes)
            Broken("the suspect check's verdict from the chain's notes differs from the line's own: " + judged.line);
        const tolvane::run::Rejection carve = tolvane::run::CarveRejection(judged.line);
        if (judged.carveWords != carve.words || judged.carveBytes != carve.bytes)
            Broken("the carve's verdict from the chain's notes differs from the line's own: " + judged.line);
    }
}

// A text that does not read with the symbol tried first is read with the
// other, and one the first reads holds no byte of the other: the same lines
// and counts come out whichever symbol is tried first.
void CheckEitherSymbolFirst(const std::uint8_t* data, std::size_t size, char decimalSymbol,
                            const tolvane::testing::MemorySalvage& salvage) {
    tolvane::testing::MemorySalvage otherFirst;
    otherFirst.Run(std::vector<std::uint8_t>(data, data + size), decimalSymbol == '.' ? ',' : '.');
    if (otherFirst.sink.lines != salvage.sink.lines) Broken("the lines depend on the decimal symbol tried first");
    const auto& a = otherFirst.state.counts;
    const auto& b = salvage.state.counts;
    if (a.complete != b.complete || a.cutShort != b.cutShort || a.dropped != b.dropped)
        Broken("the records end otherwise with the other decimal symbol tried first");
}

// Every position of the input as a length word, its edges and beyond them
// included, under every rule, and read against limits.
void CheckLengthWordSpans(const std::uint8_t* data, std::size_t size) {
    using tolvane::isd::WordRule;
    const tolvane::isd::ByteArea area(data, static_cast<int>(size));
    for (std::int64_t at = -3; at <= static_cast<std::int64_t>(size) + 3; ++at) {
        for (const WordRule rule : {WordRule::SpaceAsZero, WordRule::PairedSpace, WordRule::CommentException}) {
            std::uint8_t scratch[tolvane::isd::kLengthWordSpan];
            const int fast = tolvane::isd::WordLength(rule, area.Bytes(at, tolvane::isd::kLengthWordSpan, scratch));
            if (fast != tolvane::testing::LengthByteByByte(rule, area, at))
                Broken("length word at " + std::to_string(at) + " read as a span differs from byte by byte");
            for (const std::uint32_t limit : {0U, 32U, 100U, 200U, 288U, 300U}) {
                std::uint32_t withinLength = 0;
                std::uint32_t byteByByteLength = 0;
                const bool within = tolvane::isd::LengthWithinLimit(
                    rule, limit, area.Bytes(at, tolvane::isd::kLengthWordSpan, scratch), withinLength);
                if (within != tolvane::testing::LengthAgainstLimitByteByByte(rule, limit, area, at, byteByByteLength) ||
                    withinLength != byteByByteLength)
                    Broken("length word at " + std::to_string(at) + " read against the limit " + std::to_string(limit) +
                           " differs from byte by byte");
            }
        }
    }
}

// The input cut into values at each 0xFE byte, appended as fields, with tag
// texts taken from the input too: in the fixed buffer, by exact copies and
// by copies that read whole pieces past each value (from a copy of the input
// followed by room for them), and to a string.
void CheckLineBuilding(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string withReadAhead(bytes);
    withReadAhead.append(tolvane::adif::FieldWriter::kValueReadAhead, '\0');
    tolvane::adif::QsoLine line;
    tolvane::adif::QsoLine readAheadLine;
    tolvane::adif::FieldWriter readAheadWriter(readAheadLine, tolvane::adif::QsoLine::kCapacity);
    // Values said to be at most the field chain's largest limit, as the
    // chain says of its own, the longer ones left out.
    constexpr std::size_t kBound = 300;
    tolvane::adif::QsoLine boundedLine;
    tolvane::adif::FieldWriter boundedWriter(boundedLine, tolvane::adif::QsoLine::kCapacity);
    std::string expectedBounded;
    std::string expected;
    std::size_t from = 0;
    while (from <= bytes.size()) {
        std::size_t end = bytes.find('\xFE', from);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view value = bytes.substr(from, end - from);
        const std::string_view tag = value.substr(0, std::min(value.size(), tolvane::adif::FieldTag::kRoom));
        if (value.size() + expected.size() + 64 > tolvane::adif::QsoLine::kCapacity) break;
        line.AppendField(tolvane::adif::FieldTag(tag), value);
        readAheadWriter.AppendReadAheadField(tolvane::adif::FieldTag(tag),
                                             std::string_view(withReadAhead).substr(from, value.size()));
        tolvane::testing::AppendFieldToString(expected, tag, value);
        if (value.size() <= kBound) {
            boundedWriter.AppendReadAheadField<kBound>(tolvane::adif::FieldTag(tag),
                                                       std::string_view(withReadAhead).substr(from, value.size()));
            tolvane::testing::AppendFieldToString(expectedBounded, tag, value);
        }
        from = end + 1;
    }
    readAheadWriter.Finish();
    boundedWriter.Finish();
    if (boundedLine.View() != expectedBounded)
        Broken("a line built with counts said to be short differs from one appended to a string");
    if (line.View() != expected) Broken("a line built in the fixed buffer differs from one appended to a string");
    if (readAheadLine.View() != expected)
        Broken("a line built with read-ahead copies differs from one appended to a string");
}

// A carve reads in large pieces: the blocks served from them must give the
// lines of a read a block at a time, whatever the piece's size.
void CheckPieces(const std::uint8_t* data, std::size_t size, char decimalSymbol,
                 const tolvane::testing::MemorySalvage& salvage) {
    tolvane::testing::MemorySource pieces(std::vector<std::uint8_t>(data, data + size));
    tolvane::isd::BlocksFromPieces source(pieces, 1 + static_cast<int>(size % 5000));
    tolvane::testing::MemorySink sink;
    tolvane::adif::AdifOutput output(sink);
    tolvane::convert::FieldChain chain(decimalSymbol, output);
    auto state = std::make_unique<tolvane::isd::ScanState>();
    tolvane::isd::ScanSource(source, *state, chain, nullptr);
    if (sink.lines != salvage.sink.lines) Broken("blocks served from pieces give other lines than block reads");
}

// The strict form of every line: printable ASCII, a CR only before a LF,
// the record's end; the code page follows the line's place, so each is met.
void CheckStrictLines(const tolvane::testing::MemorySalvage& salvage) {
    std::size_t place = 0;
    for (const std::string& line : salvage.sink.lines) {
        const auto& names = tolvane::convert::kCodePageNames;
        tolvane::convert::StrictLineWriter writer(names[place++ % names.size()].codePage);
        writer.Convert(line);
        const std::string_view strict = writer.Line();
        if (strict.size() < 8 || strict.substr(strict.size() - 8) != " <EOR>\r\n")
            Broken("a strict line does not end with its record's end");
        for (std::size_t i = 0; i + 2 < strict.size(); ++i) {
            const auto byte = static_cast<unsigned char>(strict[i]);
            const bool lineBreak =
                (byte == '\r' && strict[i + 1] == '\n') || (byte == '\n' && i > 0 && strict[i - 1] == '\r');
            if ((byte < 0x20 || byte > 0x7E) && !lineBreak)
                Broken("a strict line holds a byte outside printable ASCII");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decimal symbol follows the input's length, so both symbols are
    // exercised without a byte of the input being spent on the choice.
    const char decimalSymbol = size % 2 == 0 ? '.' : ',';
    tolvane::testing::MemorySalvage salvage;
    salvage.Run(std::vector<std::uint8_t>(data, data + size), decimalSymbol);
    const std::string fault =
        tolvane::testing::CheckSalvageOutcome(salvage.sink.lines, salvage.output.qsoCount, salvage.state.counts);
    if (!fault.empty()) Broken(fault);
    CheckEveryReadChecked(data, size, decimalSymbol, salvage);
    CheckStraightforwardChain(data, size, decimalSymbol, salvage);
    CheckRecordStartSearch(data, size);
    CheckTextTests(data, size);
    CheckControlByteSteps(data, size);
    CheckVerdictsByFacts(data, size, decimalSymbol);
    CheckEitherSymbolFirst(data, size, decimalSymbol, salvage);
    CheckLengthWordSpans(data, size);
    CheckLineBuilding(data, size);
    CheckPieces(data, size, decimalSymbol, salvage);
    CheckStrictLines(salvage);
    return 0;
}
