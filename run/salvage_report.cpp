#include "run/salvage_report.h"

#include "run/carve_lines.h"
#include "run/plain_numbers.h"
#include "run/report_text.h"

namespace tolvane::run {

std::string ReportStopSentence(const ReportStop& stop) {
    if (stop.removed) return "The report was removed or replaced by another program during the run";
    if (stop.leftAsItWas) return "The report was left as it was before the run";
    if (stop.rowsWritten == 0) return "The report stops before its first row";
    // The offset as the report's rows write it, so that it can be looked up there.
    return "The report stops after " + CountOf(stop.rowsWritten, "row", "rows") + ", at the record start at offset " +
           std::to_string(stop.lastOffset);
}

SalvageReport::SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::OutputClaim& file,
                             LostStretches& stretches)
    : chain_(chain), output_(output), file_(file), stretches_(stretches), feeder_(stretches) {
    pending_.reserve(kFlushAt + 4096);
}

SalvageReport::~SalvageReport() {
    if (finished_) return;
    Flush();  // the run's own error is the one the user sees
}

isd::RecordReport SalvageReport::Decode(const isd::RecordStart& record) {
    const isd::RecordReport report = chain_.Decode(record);
    // The QSO's line begins after every line break written before it to its
    // file; the line itself adds its own (its CR LF) and any inside its
    // values. A stretch names its neighbours by their lines in the ADIF file.
    const bool lineWritten = report.end != isd::RecordEnd::Dropped;
    const bool apart = lineWritten && suspects_ != nullptr && suspects_->LastSetApart();
    std::int64_t& lineBreaks = apart ? apartLineBreaks_ : adifLineBreaks_;
    const convert::StrictLineSink* strict = apart ? apartStrict_ : strict_;
    const std::int64_t adifLine = lineBreaks + 1;
    if (lineWritten) lineBreaks += 1 + LineBreaksIn(strict != nullptr ? strict->LastLine() : output_.qsoLine.View());
    feeder_.AfterRecord(record, report, chain_.LastRecord(), apart ? 0 : adifLine);
    if (!stop_.error.empty()) return report;
    if (lineWritten) {
        PutStretchRow();
        heldFrom_ = std::string::npos;
    } else if (heldFrom_ == std::string::npos && record.sourceOffset >= stretches_.LineEnd()) {
        heldFrom_ = pending_.size();
    }
    AppendRecordRow(record, report, adifLine, apart);
    ++pendingRows_;
    pendingLastOffset_ = record.sourceOffset;
    // The row of a line goes out with it, so the report never trails the
    // ADIF file by more than the line in hand; the rows of dropped record
    // starts go with the next line, or once they fill kFlushAt (kHoldAtMost
    // while they wait for the row of a stretch in front of them).
    const bool holding = heldFrom_ != std::string::npos && pending_.size() < kHoldAtMost;
    if (lineWritten || (pending_.size() >= kFlushAt && !holding)) Flush();
    return report;
}

// The row of a record start, of the kind its fate gives: dropped, a line
// (with why it is suspect and what the strict form changed), or in a carve
// a copy or a rejected line. `apart`: its line went to the file of suspect
// lines, where `adifLine` counts.
void SalvageReport::AppendRecordRow(const isd::RecordStart& record, const isd::RecordReport& report,
                                    std::int64_t adifLine, bool apart) {
    const convert::RecordDetail& detail = chain_.LastRecord();
    if (report.end == isd::RecordEnd::Dropped) {
        AppendDroppedRow(pending_, record, detail);
    } else if (carve_ == nullptr) {
        LineNotes notes;
        if (suspects_ != nullptr) notes.suspect = suspects_->Last();
        if (strict_ != nullptr) notes.strict = &(apart ? apartStrict_ : strict_)->LastChanges();
        if (apart) notes.apartIn = apartName_;
        AppendLineRow(pending_, record, report, detail, adifLine, notes);
    } else if (carve_->Last().fate == LineFate::Written) {
        AppendLineRow(pending_, record, report, detail, carve_->Last().adifLine);
    } else {
        AppendCarvedRow(pending_, record, report, detail, carve_->Last());
    }
}

// The row of the stretch just closed, in front of the rows held back; after
// them when they had to be written already.
void SalvageReport::PutStretchRow() {
    const LostStretch* stretch = stretches_.JustClosed();
    if (stretch == nullptr || stretchRows_ == stretches_.Count()) return;
    ++stretchRows_;
    std::string row;
    AppendStretchRow(row, *stretch, stretches_.RoomSoFar(*stretch));
    if (heldFrom_ != std::string::npos) {
        pending_.insert(heldFrom_, row);
    } else {
        pending_.append(row);
        pendingLastOffset_ = stretch->firstByte;
    }
    ++pendingRows_;
}

// A carve's found logs, after the rows of their records: where on the image
// QSO lines were written, with the first line of each.
void SalvageReport::PutFoundLogRows() {
    if (carve_ == nullptr) return;
    for (const FoundLog& log : FoundLogsOf(stretches_)) {
        AppendFoundLogRow(pending_, log);
        ++pendingRows_;
        pendingLastOffset_ = log.firstByte;
    }
}

void SalvageReport::StopWith(const RunError& error) {
    if (stop_.error.empty()) stop_.error = error.what();
}

// Writes the rows held. A failed write is taken back whole by the file, so
// the report keeps only whole rows; it stops there.
void SalvageReport::Flush() {
    if (!stop_.error.empty() || pending_.empty()) return;
    try {
        file_.Write(pending_.data(), pending_.size());
        stop_.rowsWritten += pendingRows_;
        if (pendingRows_ > 0) stop_.lastOffset = pendingLastOffset_;
    } catch (const RunError& error) {
        StopWith(error);
    }
    pending_.clear();
    pendingRows_ = 0;
    heldFrom_ = std::string::npos;
}

void SalvageReport::LogEnd(std::int64_t logBytes) { feeder_.LogEnd(logBytes); }

void SalvageReport::Place() {
    if (!stop_.error.empty()) return;
    try {
        file_.Place();
    } catch (const RunError& error) {
        StopWith(error);
        stop_.leftAsItWas = true;
    }
}

ReportStop SalvageReport::Finish() {
    finished_ = true;
    if (stop_.error.empty()) {
        PutStretchRow();
        PutFoundLogRows();
    }
    Flush();
    if (!stop_.error.empty() || !file_.Placed()) return stop_;
    // Told as the ADIF file's removal is: in the system's words.
    if (!file_.StillUnderItsName()) {
        stop_.removed = true;
        stop_.error = "File not found";
        return stop_;
    }
    try {
        file_.SyncToDevice();
    } catch (const RunError& error) {
        StopWith(error);
    }
    return stop_;
}

}  // namespace tolvane::run
