// The salvage report: one CSV row for every record start at which the field
// chain ran, in the order of the log, so that a user can find the QSOs that
// were cut short or dropped and check them against a paper log. The header
// row is written first; each row of a written line goes to the file with that
// line, and the rows of dropped records with the next line (or once they
// reach 60 KB); memory stays fixed whatever the log's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"
#include "run/carve_lines.h"
#include "run/lost_stretches.h"

namespace tolvane::run {

// The header row, without its line end.
inline constexpr std::string_view kReportHeader = "offset,outcome,adif_line,qso_date,time_on,call,field,detail";

// The header row with its CR LF: the report's first bytes.
inline std::string ReportHeaderRow() { return std::string(kReportHeader) + "\r\n"; }

// The bytes as printable ASCII: every byte outside 0x20..0x7E as \x and two
// uppercase hex digits, and a backslash as two, so that the text reads back
// exactly.
void AppendPrintable(std::string& out, std::string_view bytes);

// One CSV field: the words, the bytes as AppendPrintable gives them, the
// tail; quoted, its quotes doubled, when the bytes hold a comma or a double
// quote (the words and the tail hold neither). A field that a spreadsheet
// would take for a formula (it begins with "=", "+", "-", "@", a tab or a
// CR), or that begins with a single quote, is quoted after a single quote.
void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail = {});

// The line breaks an editor shows in a text: every LF, and every CR that no
// LF follows.
std::int64_t LineBreaksIn(std::string_view text);

// The QSO columns of a row that names a line: its date, time and CALL, each
// followed by its comma.
void AppendQsoColumns(std::string& out, const convert::RecordDetail& detail);

// What the strict form changed in a line, for a row's detail, after
// `separator` when the detail holds something already: "strict ADIF: MODE
// mapped; NAME converted; QSLRDATE left out; BAND moved to APP_TOLVANE_BAND".
void AppendStrictNote(std::string& out, const convert::StrictLineChanges& changes, std::string_view separator);

// Where a cut-short record was cut: its place, a comma, and "length N is over
// the limit of M".
void AppendCutPlace(std::string& out, const isd::RecordReport& report, const convert::RecordDetail& detail);

// The row of one record start, with its CR LF. `adifLine` is the number of
// the line the record's QSO starts on in the ADIF file, as an editor counts
// lines (unused for a dropped record).
// A `suspect` line (its words not empty) has why in its detail, after what
// the detail holds besides: "suspect: the line has no CALL".
void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int64_t adifLine, const Rejection& suspect = {});

// Where a report that could not be written to the end stopped.
struct ReportStop {
    std::string error;             // the system's words for the failure; empty: the report is whole
    std::int64_t rowsWritten = 0;  // record rows in the file, the header row not counted
    std::int64_t lastOffset = -1;  // the offset the last of them names; -1: none
    bool removed = false;          // another program removed or replaced the file during the run
    bool leftAsItWas = false;      // the new report could not take its name: an earlier one stays
};

// The row of a stretch with no readable QSO, with its CR LF.
void AppendStretchRow(std::string& out, const LostStretch& stretch, std::int64_t room);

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
    // with the claim). With `stretches`, the
    // records are noted there too, and each stretch gets its row among the
    // record rows, in the order of the log.
    SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::OutputClaim& file,
                  LostStretches* stretches = nullptr);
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
        if (feeder_) feeder_->FollowCarve(carve);
    }
    // In a normal run: the rows of suspect lines say why.
    void FollowSuspects(const SuspectLines& suspects) { suspects_ = &suspects; }

    // In a run of the strict form: the ADIF lines are counted in the strict
    // file, and each row says what the strict form changed in its line.
    void FollowStrict(const convert::StrictLineSink& strict) {
        strict_ = &strict;
        adifLineBreaks_ = adif::kStrictHeaderLineCount;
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
    std::int64_t adifLineBreaks_ = adif::kHeaderLineCount;  // line breaks written to the ADIF file so far
    LostStretches* stretches_;
    std::optional<StretchFeeder> feeder_;
    std::int64_t stretchRows_ = 0;
    std::size_t heldFrom_ = std::string::npos;  // where in pending_ the held rows begin; npos: none
    ReportStop stop_;
    bool finished_ = false;
    const CarveLines* carve_ = nullptr;
    const convert::StrictLineSink* strict_ = nullptr;
    const SuspectLines* suspects_ = nullptr;
};

}  // namespace tolvane::run
