#include "run/report_rows.h"

#include <charconv>

#include "run/report_text.h"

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

// Bytes at the end of a detail that holds words only: printable, a comma
// or a double quote among them too, so the detail needs no quoting.
void AppendUnquotedBytes(std::string& out, std::string_view bytes) {
    std::string shown;
    AppendPrintable(shown, bytes);
    for (const char c : shown) {
        if (c == ',') out.append("\\x2C");
        else if (c == '"') out.append("\\x22");
        else out.push_back(c);
    }
}

// Why a line is suspect, and the file it was set apart in, if it was.
void AppendSuspectNote(std::string& out, const Rejection& suspect, std::string_view apartIn,
                       std::string_view separator) {
    out.append(separator);
    out.append("suspect: ");
    out.append(suspect.words);
    AppendUnquotedBytes(out, suspect.bytes);
    if (apartIn.empty()) return;
    out.append("; set apart in ");
    AppendUnquotedBytes(out, apartIn);
}

// The QSO columns of a row that names a line: its date, time and CALL, each
// followed by its comma.
void AppendQsoColumns(std::string& out, const convert::RecordDetail& detail) {
    out.append(detail.date.View());
    out.push_back(',');
    out.append(detail.time.View());
    out.push_back(',');
    AppendPrintableField(out, "", detail.call);
    out.push_back(',');
}

// Where a cut-short record was cut: its place, a comma, and "length N is over
// the limit of M".
void AppendCutPlace(std::string& out, const isd::RecordReport& report, const convert::RecordDetail& detail) {
    AppendNumber(out, report.place);
    out.append(",length ");
    AppendNumber(out, detail.lengthRead);
    out.append(" is over the limit of ");
    AppendNumber(out, detail.limit);
}

// What the strict form changed in a line, for a row's detail, after
// `separator`: "strict ADIF: MODE mapped; NAME converted; QSLRDATE left out;
// BAND moved to APP_TOLVANE_BAND".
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

}  // namespace

void AppendLineRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                   const convert::RecordDetail& detail, std::int64_t adifLine, const LineNotes& notes) {
    AppendNumber(out, record.sourceOffset);
    out.push_back(',');
    out.append(OutcomeName(report.end));
    out.push_back(',');
    AppendNumber(out, adifLine);
    out.push_back(',');
    AppendQsoColumns(out, detail);
    if (report.end == isd::RecordEnd::CutShort) {
        AppendCutPlace(out, report, detail);
        AppendOtherSymbolNote(out, detail, "; ");
    } else {
        out.push_back(',');
        AppendOtherSymbolNote(out, detail, "");
    }
    if (notes.suspect.Rejected()) AppendSuspectNote(out, notes.suspect, notes.apartIn, out.back() == ',' ? "" : "; ");
    if (notes.strict != nullptr && notes.strict->count > 0)
        AppendStrictNote(out, *notes.strict, out.back() == ',' ? "" : "; ");
    out.append("\r\n");
}

void AppendDroppedRow(std::string& out, const isd::RecordStart& record, const convert::RecordDetail& detail) {
    AppendNumber(out, record.sourceOffset);
    out.push_back(',');
    out.append(OutcomeName(isd::RecordEnd::Dropped));
    out.append(",,,,,,");
    const std::string_view shown = detail.dateText.substr(0, kShownTextBytes);
    AppendPrintableField(out, DateFailure(detail), shown, shown.size() < detail.dateText.size() ? "..." : "");
    out.append("\r\n");
}

void AppendStretchRow(std::string& out, const LostStretch& stretch, std::int64_t room) {
    AppendNumber(out, stretch.firstByte);
    out.append(",unread,,,,,,");
    AppendPrintableField(out, "", StretchDetail(stretch, room));
    out.append("\r\n");
}

void AppendFoundLogRow(std::string& out, const FoundLog& log) {
    AppendNumber(out, log.firstByte);
    out.append(",found log,");
    AppendNumber(out, log.first.adifLine);
    out.push_back(',');
    out.append(log.first.Date());
    out.push_back(',');
    out.append(log.first.Time());
    out.push_back(',');
    AppendPrintableField(out, "", log.first.Call());
    out.append(",,");
    AppendPrintableField(out, "", FoundLogDetail(log));
    out.append("\r\n");
}

void AppendCarvedRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, const CarvedLine& carved) {
    const bool copy = carved.fate == LineFate::Copy;
    AppendNumber(out, record.sourceOffset);
    out.append(copy ? ",copy," : ",rejected,");
    if (copy) AppendNumber(out, carved.adifLine);
    out.push_back(',');
    AppendQsoColumns(out, detail);
    if (copy && report.end == isd::RecordEnd::CutShort) {
        // The place and the length where the QSO it repeats was cut short too.
        AppendCutPlace(out, report, detail);
    } else if (copy) {
        out.push_back(',');
    } else {
        out.push_back(',');
        AppendPrintableField(out, carved.rejection.words, carved.rejection.bytes);
    }
    out.append("\r\n");
}

}  // namespace tolvane::run
