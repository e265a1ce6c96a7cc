// The salvage report: one CSV row for every record start at which the field
// chain ran, in the order of the log, so that a user can find the QSOs that
// were cut short or dropped and check them against a paper log. The header
// row is written first; each row of a written line goes to the file with that
// line, and the rows of dropped records with the next line (or once they
// reach 60 KB); memory stays fixed whatever the log's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"
#include "run/carve_lines.h"
#include "run/lost_stretches.h"
#include "run/report_rows.h"

namespace tolvane::run {

// Where a report that could not be written to the end stopped.
struct ReportStop {
    std::string error;             // the system's words for the failure; empty: the report is whole
    std::int64_t rowsWritten = 0;  // record rows in the file, the header row not counted
    std::int64_t lastOffset = -1;  // the offset the last of them names; -1: none
    bool removed = false;          // another program removed or replaced the file during the run
    bool leftAsItWas = false;      // the new report could not take its name: an earlier one stays
};

// What a stopped report holds, as a sentence without its full stop: "The
// report stops after 12 rows, at the record start at offset 4711" (or
// "... before its first row", or that it was removed during the run).
std::string ReportStopSentence(const ReportStop& stop);

// Decodes every record through the field chain and writes its row. A report
// that cannot be written any more stops there, with whole rows only, and
// the records go on through the field chain: the report never costs a QSO.
class SalvageReport final : public isd::RecordDecoder {
public:
    // `file` is claimed and holds the header row (ReportHeaderRow(), written
    // with the claim). The records are noted in `stretches` too, and each
    // stretch gets its row among the record rows, in the order of the log.
    SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::OutputClaim& file,
                  LostStretches& stretches);
    SalvageReport(const SalvageReport&) = delete;
    SalvageReport& operator=(const SalvageReport&) = delete;
    // When the run fails, the rows written so far still reach the file.
    ~SalvageReport() override;

    isd::RecordReport Decode(const isd::RecordStart& record) override;

    // The scan read `logBytes` bytes: a stretch at the log's end is closed,
    // and its row goes out with Finish.
    void LogEnd(std::int64_t logBytes);

    // The report takes its name, with the ADIF file's first line or at the
    // end of a run; a failure stops the report (the old file stays).
    void Place();

    // In a carve run: the rows tell what became of each line (written, a
    // copy, rejected) and the ADIF lines it gives.
    void FollowCarve(const CarveLines& carve) {
        carve_ = &carve;
        feeder_.FollowCarve(carve);
    }
    // In a normal run: the rows of suspect lines say why. Where they are set
    // apart, in the file named `apartName` (its name alone: it lies beside
    // the report), a row of one names that file and the line there.
    void FollowSuspects(const SuspectLines& suspects, std::string apartName = {}) {
        suspects_ = &suspects;
        apartName_ = std::move(apartName);
    }

    // In a run of the strict form: the ADIF lines are counted in the strict
    // file, and each row says what the strict form changed in its line;
    // `apart` makes the strict form of the suspect lines set apart.
    void FollowStrict(const convert::StrictLineSink& strict, const convert::StrictLineSink* apart = nullptr) {
        strict_ = &strict;
        apartStrict_ = apart;
        adifLineBreaks_ = adif::kStrictHeaderLineCount;
        apartLineBreaks_ = adif::kStrictHeaderLineCount;
    }

    // Writes the rows still held (and the row of a stretch that LogEnd
    // closed) and, when the report is placed, checks that it is still
    // under its name and brings it to the device. What stopped the report,
    // if anything did, is in the result.
    ReportStop Finish();

    // A write of the report failed, which stopped it (Stop() says how).
    bool Failed() const { return !stop_.error.empty(); }
    const ReportStop& Stop() const { return stop_; }

private:
    void AppendRecordRow(const isd::RecordStart& record, const isd::RecordReport& report, std::int64_t adifLine,
                         bool apart);
    void Flush();
    void PutStretchRow();
    void PutFoundLogRows();
    void StopWith(const RunError& error);

    // The rows of record starts dropped since the latest line are held back
    // (up to kHoldAtMost bytes of rows) until it is known whether a stretch
    // begins in front of them, whose row then goes before them.
    static constexpr std::size_t kHoldAtMost = std::size_t{512} * 1024;

    static constexpr std::size_t kFlushAt = std::size_t{60} * 1024;

    convert::FieldChain& chain_;
    const adif::AdifOutput& output_;
    platform::OutputClaim& file_;
    std::string pending_;
    std::int64_t pendingRows_ = 0;
    std::int64_t pendingLastOffset_ = -1;
    std::int64_t adifLineBreaks_ = adif::kHeaderLineCount;   // line breaks written to the ADIF file so far
    std::int64_t apartLineBreaks_ = adif::kHeaderLineCount;  // and to the file of suspect lines set apart
    LostStretches& stretches_;
    StretchFeeder feeder_;
    std::int64_t stretchRows_ = 0;
    std::size_t heldFrom_ = std::string::npos;  // where in pending_ the held rows begin; npos: none
    ReportStop stop_;
    bool finished_ = false;
    const CarveLines* carve_ = nullptr;
    const convert::StrictLineSink* strict_ = nullptr;
    const SuspectLines* suspects_ = nullptr;
    const convert::StrictLineSink* apartStrict_ = nullptr;
    std::string apartName_;
};

}  // namespace tolvane::run
