#include "app/salvage_report.h"

#include <charconv>
#include <cstring>

#include "app/carve_lines.h"

namespace tolvane::app {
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

// The first `byte` in [from, end), or nullptr.
const char* Find(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

}  // namespace

void AppendPrintable(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            out.push_back(c);
        } else {
            const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
            out.append(escape, sizeof escape);
        }
    }
}

void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail) {
    // Escaping leaves no CR or LF, so only a comma or a quote calls for quoting.
    const bool quoted = bytes.find_first_of(",\"") != std::string_view::npos;
    if (!quoted) {
        out.append(words);
        AppendPrintable(out, bytes);
        out.append(tail);
        return;
    }
    out.push_back('"');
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

void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int64_t adifLine) {
    AppendNumber(out, record.sourceOffset);
    out.push_back(',');
    out.append(OutcomeName(report.end));
    switch (report.end) {
    case isd::RecordEnd::Complete:
    case isd::RecordEnd::CutShort:
        out.push_back(',');
        AppendNumber(out, adifLine);
        out.push_back(',');
        out.append(detail.date.View());
        out.push_back(',');
        out.append(detail.time.View());
        out.push_back(',');
        AppendPrintableField(out, "", detail.call);
        out.push_back(',');
        if (report.end == isd::RecordEnd::CutShort) {
            AppendNumber(out, report.place);
            out.append(",length ");
            AppendNumber(out, detail.lengthRead);
            out.append(" is over the limit of ");
            AppendNumber(out, detail.limit);
        } else {
            out.push_back(',');
        }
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

SalvageReport::SalvageReport(convert::FieldChain& chain, const adif::AdifOutput& output, platform::WrittenFile& file)
    : chain_(chain), output_(output), file_(file) {
    pending_.reserve(kFlushAt + 4096);
    pending_.append(kReportHeader);
    pending_.append("\r\n");
}

SalvageReport::~SalvageReport() {
    if (finished_ || !file_.IsOpen()) return;
    Flush();  // the run's own error is the one the user sees
}

isd::RecordReport SalvageReport::Decode(const isd::RecordStart& record) {
    const isd::RecordReport report = chain_.Decode(record);
    if (!stop_.error.empty()) return report;
    // The QSO's line begins after every line break written before it; the
    // line itself adds its own (its CR LF) and any inside its values.
    const std::int64_t adifLine = adifLineBreaks_ + 1;
    if (report.end != isd::RecordEnd::Dropped) adifLineBreaks_ += 1 + LineBreaksIn(output_.qsoLine.View());
    if (carve_ != nullptr) AppendCarvedRecordRow(pending_, record, report, chain_.LastRecord(), carve_->Last());
    else AppendReportRow(pending_, record, report, chain_.LastRecord(), adifLine);
    ++pendingRows_;
    pendingLastOffset_ = record.sourceOffset;
    if (pending_.size() >= kFlushAt) Flush();
    return report;
}

// Writes the rows held. A failed write is taken back whole by the file, so
// the report keeps only whole rows; it stops there.
void SalvageReport::Flush() {
    if (!stop_.error.empty()) return;
    try {
        file_.Write(pending_.data(), pending_.size());
        stop_.rowsWritten += pendingRows_;
        if (pendingRows_ > 0) stop_.lastOffset = pendingLastOffset_;
    } catch (const RunError& error) {
        stop_.error = error.what();
    }
    pending_.clear();
    pendingRows_ = 0;
}

ReportStop SalvageReport::Finish() {
    finished_ = true;
    Flush();
    try {
        if (stop_.error.empty()) file_.SyncToDevice();
        file_.Close();
    } catch (const RunError& error) {
        if (stop_.error.empty()) stop_.error = error.what();
    }
    return stop_;
}

}  // namespace tolvane::app
