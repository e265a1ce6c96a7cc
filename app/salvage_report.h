// The salvage report: one CSV row for every record start at which the field
// chain ran, in the order of the log, so that a user can find the QSOs that
// were cut short or dropped and check them against a paper log. Rows are
// written as the run goes; memory stays fixed whatever the log's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"

namespace tolvane::app {

// The header row, without its line end.
inline constexpr std::string_view kReportHeader = "offset,outcome,adif_line,qso_date,time_on,call,field,detail";

// The bytes as printable ASCII: every byte outside 0x20..0x7E as \x and two
// uppercase hex digits.
void AppendPrintable(std::string& out, std::string_view bytes);

// One CSV field: the words, the bytes as AppendPrintable gives them, the
// tail; quoted, its quotes doubled, when the bytes hold a comma or a double
// quote (the words and the tail hold neither).
void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail = {});

// The row of one record start, with its CR LF. `qsoCount` is the count of
// lines written so far, this record's own included.
void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int32_t qsoCount);

// Decodes every record through the field chain and writes its row.
class SalvageReport final : public isd::RecordDecoder {
public:
    // `file` has been created; the header row is written at once.
    SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::WrittenFile& file);
    SalvageReport(const SalvageReport&) = delete;
    SalvageReport& operator=(const SalvageReport&) = delete;
    // When the run fails, the rows written so far still reach the file.
    ~SalvageReport() override;

    isd::RecordReport Decode(const isd::RecordStart& record) override;

    // Writes the rows still held and closes the file, with a check.
    void Finish();

private:
    void Flush();

    static constexpr std::size_t kFlushAt = std::size_t{60} * 1024;

    convert::FieldChain& chain_;
    const adif::AdifOutput& output_;
    platform::WrittenFile& file_;
    std::string pending_;
    bool finished_ = false;
};

}  // namespace tolvane::app
