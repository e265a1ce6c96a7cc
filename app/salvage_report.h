// The salvage report: one CSV row for every record start at which the field
// chain ran, in the order of the log, so that a user can find the QSOs that
// were cut short or dropped and check them against a paper log. Rows are
// written as the run goes; memory stays fixed whatever the log's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"

namespace tolvane::app {

class CarveLines;

// The header row, without its line end.
inline constexpr std::string_view kReportHeader = "offset,outcome,adif_line,qso_date,time_on,call,field,detail";

// The bytes as printable ASCII: every byte outside 0x20..0x7E as \x and two
// uppercase hex digits.
void AppendPrintable(std::string& out, std::string_view bytes);

// One CSV field: the words, the bytes as AppendPrintable gives them, the
// tail; quoted, its quotes doubled, when the bytes hold a comma or a double
// quote (the words and the tail hold neither).
void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail = {});

// The line breaks an editor shows in a text: every LF, and every CR that no
// LF follows.
std::int64_t LineBreaksIn(std::string_view text);

// The row of one record start, with its CR LF. `adifLine` is the number of
// the line the record's QSO starts on in the ADIF file, as an editor counts
// lines (unused for a dropped record).
void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int64_t adifLine);

// Where a report that could not be written to the end stopped.
struct ReportStop {
    std::string error;             // the system's words for the failure; empty: the report is whole
    std::int64_t rowsWritten = 0;  // record rows in the file, the header row not counted
    std::int64_t lastOffset = -1;  // the offset the last of them names; -1: none
};

// Decodes every record through the field chain and writes its row. A report
// that cannot be written any more stops there, with whole rows only, and
// the records go on through the field chain: the report never costs a QSO.
class SalvageReport final : public isd::RecordDecoder {
public:
    // `file` has been created; the header row is written with the first rows.
    SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::WrittenFile& file);
    SalvageReport(const SalvageReport&) = delete;
    SalvageReport& operator=(const SalvageReport&) = delete;
    // When the run fails, the rows written so far still reach the file.
    ~SalvageReport() override;

    isd::RecordReport Decode(const isd::RecordStart& record) override;

    // In a carve run: the rows tell what became of each line (written, a
    // copy, rejected) and the ADIF lines it gives.
    void FollowCarve(const CarveLines& carve) { carve_ = &carve; }

    // Writes the rows still held, brings the file to the device and closes
    // it. What stopped the report, if anything did, is in the result.
    ReportStop Finish();

private:
    void Flush();

    static constexpr std::size_t kFlushAt = std::size_t{60} * 1024;
    static constexpr std::int64_t kHeaderLineBreaks = std::extent_v<decltype(adif::kHeaderLines)>;

    convert::FieldChain& chain_;
    const adif::AdifOutput& output_;
    platform::WrittenFile& file_;
    std::string pending_;
    std::int64_t pendingRows_ = 0;
    std::int64_t pendingLastOffset_ = -1;
    std::int64_t adifLineBreaks_ = kHeaderLineBreaks;  // line breaks written to the ADIF file so far
    ReportStop stop_;
    bool finished_ = false;
    const CarveLines* carve_ = nullptr;
};

}  // namespace tolvane::app
