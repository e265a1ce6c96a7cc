#include "run/salvage_report.h"

#include <charconv>
#include <cstring>

#include "run/carve_lines.h"
#include "run/plain_numbers.h"

namespace tolvane::run {
namespace {

// The most of a text a row shows: enough to recognise it, while a log full
// of false record starts still gives a report of moderate size.
constexpr std::size_t kShownTextBytes = 32;

void AppendNumber(std::string& out, std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

std::string_view OutcomeName(isd::RecordEnd end) {
    switch (end) {
    case isd::RecordEnd::Complete: return "complete";
    case isd::RecordEnd::CutShort: return "cut short";
    case isd::RecordEnd::Dropped: break;
    }
    return "dropped";
}

// Why a date text gave no date, in a few plain words.
std::string_view DateFailure(const convert::RecordDetail& detail) {
    if (detail.dateText.empty()) return "the date text is empty";
    switch (detail.dateStatus) {
    case convert::DayValueStatus::OutOfRange: return "the date text is too large for a number: ";
    case convert::DayValueStatus::Overflow: return "the date text is too large for a date: ";
    case convert::DayValueStatus::BeyondCalendar: return "the date text gives a day beyond the calendar: ";
    case convert::DayValueStatus::NotANumber:
    case convert::DayValueStatus::Ok: break;
    }
    return "the date text is not a number: ";
}

// A line's date text or TIME_OFF that did not read with the run's decimal
// symbol and was read with the other, in words (the symbol itself would
// need quoting in a CSV field): after `separator` when there is more.
void AppendOtherSymbolNote(std::string& out, const convert::RecordDetail& detail, std::string_view separator) {
    if (!detail.dateWithOtherSymbol && !detail.timeOffWithOtherSymbol) return;
    out.append(separator);
    if (detail.dateWithOtherSymbol) out.append(detail.timeOffWithOtherSymbol ? "date text and TIME_OFF" : "date text");
    else out.append("TIME_OFF");
    out.append(detail.otherSymbol == ',' ? " read with the decimal comma" : " read with the decimal point");
}

// Why a line is suspect, at the end of a detail that holds words only: its
// bytes printable, a comma or a double quote among them too, so the detail
// needs no quoting.
void AppendSuspectNote(std::string& out, const Rejection& suspect, std::string_view separator) {
    out.append(separator);
    out.append("suspect: ");
    out.append(suspect.words);
    std::string shown;
    AppendPrintable(shown, suspect.bytes);
    for (const char c : shown) {
        if (c == ',') out.append("\\x2C");
        else if (c == '"') out.append("\\x22");
        else out.push_back(c);
    }
}

// The first `byte` in [from, end), or nullptr.
const char* Find(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

// A spreadsheet that opens the report takes a cell that begins with one of
// "=+-@", a tab or a CR for a formula, and may run it (a CALL of
// "=HYPERLINK(...)"). As OWASP advises against CSV injection, such a cell is
// written quoted, after a single quote, which a spreadsheet shows as text. A
// cell that begins with that quote gets one too, so that every cell reads
// back exactly: a reader drops the first quote of a cell that begins with
// one.
constexpr char kFormulaGuard = '\'';

bool OpensLikeAFormula(char first) {
    return first != '\0' && std::string_view("=+-@\t\r'").find(first) != std::string_view::npos;
}

// The first character of the cell AppendPrintableField writes; 0 for an
// empty cell.
char FirstCharacter(std::string_view words, std::string_view bytes, std::string_view tail) {
    if (!words.empty()) return words.front();
    if (!bytes.empty()) {
        const auto byte = static_cast<unsigned char>(bytes.front());
        return byte >= 0x20 && byte <= 0x7E ? bytes.front() : '\\';  // an escaped byte begins with its backslash
    }
    return tail.empty() ? '\0' : tail.front();
}

}  // namespace

void AppendPrintable(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out.append("\\\\");  // so that a backslash of the log before "x41" is not taken for an escape
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.push_back(c);
        } else {
            const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
            out.append(escape, sizeof escape);
        }
    }
}

void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail) {
    // Escaping leaves no CR or LF, so only a comma or a quote calls for
    // quoting, or a cell a spreadsheet would take for a formula.
    const bool guarded = OpensLikeAFormula(FirstCharacter(words, bytes, tail));
    const bool quoted = guarded || bytes.find_first_of(",\"") != std::string_view::npos;
    if (!quoted) {
        out.append(words);
        AppendPrintable(out, bytes);
        out.append(tail);
        return;
    }
    out.push_back('"');
    if (guarded) out.push_back(kFormulaGuard);
    out.append(words);
    for (const char c : bytes) {
        if (c == '"') out.push_back('"');
        AppendPrintable(out, {&c, 1});
    }
    out.append(tail);
    out.push_back('"');
}

std::int64_t LineBreaksIn(std::string_view text) {
    // Nearly every line holds none: two searches the library makes fast
    // instead of a test of every byte.
    const char* const end = text.data() + text.size();
    std::int64_t breaks = 0;
    for (const char* at = text.data(); (at = Find(at, end, '\n')) != nullptr; ++at) ++breaks;
    for (const char* at = text.data(); (at = Find(at, end, '\r')) != nullptr; ++at)
        if (at + 1 == end || at[1] != '\n') ++breaks;
    return breaks;
}

void AppendQsoColumns(std::string& out, const convert::RecordDetail& detail) {
    out.append(detail.date.View());
    out.push_back(',');
    out.append(detail.time.View());
    out.push_back(',');
    AppendPrintableField(out, "", detail.call);
    out.push_back(',');
}

void AppendCutPlace(std::string& out, const isd::RecordReport& report, const convert::RecordDetail& detail) {
    AppendNumber(out, report.place);
    out.append(",length ");
    AppendNumber(out, detail.lengthRead);
    out.append(" is over the limit of ");
    AppendNumber(out, detail.limit);
}

void AppendStrictNote(std::string& out, const convert::StrictLineChanges& changes, std::string_view separator) {
    out.append(separator);
    out.append("strict ADIF: ");
    for (std::size_t i = 0; i < changes.count; ++i) {
        if (i > 0) out.append("; ");
        AppendPrintable(out, changes.changes[i].field);
        switch (changes.changes[i].change) {
        case convert::StrictChange::ModeMapped: out.append(" mapped"); break;
        case convert::StrictChange::TextConverted: out.append(" converted"); break;
        case convert::StrictChange::ValueNormalised: out.append(" normalised"); break;
        case convert::StrictChange::ValueLeftOut: out.append(" left out"); break;
        case convert::StrictChange::ValueMoved:
            out.append(" moved to APP_TOLVANE_");
            AppendPrintable(out, changes.changes[i].field);
            break;
        }
    }
}

void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int64_t adifLine, const Rejection& suspect) {
    AppendNumber(out, record.sourceOffset);
    out.push_back(',');
    out.append(OutcomeName(report.end));
    switch (report.end) {
    case isd::RecordEnd::Complete:
    case isd::RecordEnd::CutShort:
        out.push_back(',');
        AppendNumber(out, adifLine);
        out.push_back(',');
        AppendQsoColumns(out, detail);
        if (report.end == isd::RecordEnd::CutShort) {
            AppendCutPlace(out, report, detail);
            AppendOtherSymbolNote(out, detail, "; ");
        } else {
            out.push_back(',');
            const std::size_t detailStart = out.size();
            AppendOtherSymbolNote(out, detail, "");
            if (suspect.Rejected() && out.size() == detailStart) {
                AppendSuspectNote(out, suspect, "");
                break;
            }
        }
        if (suspect.Rejected()) AppendSuspectNote(out, suspect, "; ");
        break;
    case isd::RecordEnd::Dropped: {
        out.append(",,,,,,");
        const std::string_view shown = detail.dateText.substr(0, kShownTextBytes);
        AppendPrintableField(out, DateFailure(detail), shown, shown.size() < detail.dateText.size() ? "..." : "");
        break;
    }
    }
    out.append("\r\n");
}

void AppendStretchRow(std::string& out, const LostStretch& stretch, std::int64_t room) {
    AppendNumber(out, stretch.firstByte);
    out.append(",unread,,,,,,");
    AppendPrintableField(out, "", StretchDetail(stretch, room));
    out.append("\r\n");
}

std::string ReportStopSentence(const ReportStop& stop) {
    if (stop.removed) return "The report was removed or replaced by another program during the run";
    if (stop.leftAsItWas) return "The report was left as it was before the run";
    if (stop.rowsWritten == 0) return "The report stops before its first row";
    // The offset as the report's rows write it, so that it can be looked up there.
    return "The report stops after " + CountOf(stop.rowsWritten, "row", "rows") + ", at the record start at offset " +
           std::to_string(stop.lastOffset);
}

SalvageReport::SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::OutputClaim& file,
                             LostStretches* stretches)
    : chain_(chain), output_(output), file_(file), stretches_(stretches) {
    if (stretches != nullptr) feeder_.emplace(*stretches);
    pending_.reserve(kFlushAt + 4096);
}

SalvageReport::~SalvageReport() {
    if (finished_) return;
    Flush();  // the run's own error is the one the user sees
}

isd::RecordReport SalvageReport::Decode(const isd::RecordStart& record) {
    const isd::RecordReport report = chain_.Decode(record);
    // The QSO's line begins after every line break written before it; the
    // line itself adds its own (its CR LF) and any inside its values.
    const std::int64_t adifLine = adifLineBreaks_ + 1;
    const bool lineWritten = report.end != isd::RecordEnd::Dropped;
    if (lineWritten)
        adifLineBreaks_ += 1 + LineBreaksIn(strict_ != nullptr ? strict_->LastLine() : output_.qsoLine.View());
    if (feeder_) feeder_->AfterRecord(record, report, chain_.LastRecord(), adifLine);
    if (!stop_.error.empty()) return report;
    if (lineWritten) {
        PutStretchRow();
        heldFrom_ = std::string::npos;
    } else if (stretches_ != nullptr && heldFrom_ == std::string::npos &&
               record.sourceOffset >= stretches_->LineEnd()) {
        heldFrom_ = pending_.size();
    }
    if (carve_ != nullptr) AppendCarvedRecordRow(pending_, record, report, chain_.LastRecord(), carve_->Last());
    else if (suspects_ != nullptr && report.end != isd::RecordEnd::Dropped)
        AppendReportRow(pending_, record, report, chain_.LastRecord(), adifLine, suspects_->Last());
    else AppendReportRow(pending_, record, report, chain_.LastRecord(), adifLine);
    if (strict_ != nullptr && lineWritten && carve_ == nullptr && strict_->LastChanges().count > 0) {
        pending_.resize(pending_.size() - 2);  // the note goes at the end of the row's detail, before its CR LF
        AppendStrictNote(pending_, strict_->LastChanges(), pending_.back() == ',' ? "" : "; ");
        pending_.append("\r\n");
    }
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

// The row of the stretch just closed, in front of the rows held back; after
// them when they had to be written already.
void SalvageReport::PutStretchRow() {
    const LostStretch* stretch = stretches_ != nullptr ? stretches_->JustClosed() : nullptr;
    if (stretch == nullptr || stretchRows_ == stretches_->Count()) return;
    ++stretchRows_;
    std::string row;
    AppendStretchRow(row, *stretch, stretches_->RoomSoFar(*stretch));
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
    if (carve_ == nullptr || stretches_ == nullptr) return;
    for (const FoundLog& log : FoundLogsOf(*stretches_)) {
        AppendNumber(pending_, log.firstByte);
        pending_.append(",found log,");
        AppendNumber(pending_, log.first.adifLine);
        pending_.push_back(',');
        pending_.append(log.first.Date());
        pending_.push_back(',');
        pending_.append(log.first.Time());
        pending_.push_back(',');
        AppendPrintableField(pending_, "", log.first.Call());
        pending_.append(",,");
        AppendPrintableField(pending_, "", FoundLogDetail(log));
        pending_.append("\r\n");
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

void SalvageReport::LogEnd(std::int64_t logBytes) {
    if (feeder_) feeder_->LogEnd(logBytes);
}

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
