#include "app/salvage_report.h"

#include <charconv>

namespace tolvane::app {
namespace {

constexpr std::size_t kShownDateText = 40;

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

void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int32_t qsoCount) {
    AppendNumber(out, record.sourceOffset);
    out.push_back(',');
    out.append(OutcomeName(report.end));
    switch (report.end) {
    case isd::RecordEnd::Complete:
    case isd::RecordEnd::CutShort:
        out.push_back(',');
        AppendNumber(out, adif::kHeaderLineCount + qsoCount);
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
        const std::string_view shown = detail.dateText.substr(0, kShownDateText);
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
    try {
        Flush();
    } catch (...) {  // the run's own error is the one the user sees
    }
}

isd::RecordReport SalvageReport::Decode(const isd::RecordStart& record) {
    const isd::RecordReport report = chain_.Decode(record);
    AppendReportRow(pending_, record, report, chain_.LastRecord(), output_.qsoCount);
    if (pending_.size() >= kFlushAt) Flush();
    return report;
}

void SalvageReport::Flush() {
    file_.Write(pending_.data(), pending_.size());
    pending_.clear();
}

void SalvageReport::Finish() {
    finished_ = true;
    Flush();
    file_.Close();
}

}  // namespace tolvane::app
