#include "run/lost_stretches.h"

#include <algorithm>
#include <cstring>

#include "run/plain_numbers.h"
#include "run/report_text.h"

namespace tolvane::run {
namespace {

// The most date ranges the sentence names; the rest it counts.
constexpr std::size_t kRangesNamed = 3;

// True when date `a` (digits, YYYYMMDD) comes after `b`: a longer year is a later one.
bool LaterDate(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() > b.size() : a > b; }

// A log need not be in date order: the earlier date comes first.
std::string RangeWords(const LostStretch& stretch) {
    if (!stretch.before.Known()) return "before " + stretch.after.IsoDate();
    if (!stretch.after.Known()) return "after " + stretch.before.IsoDate();
    const bool reversed = LaterDate(stretch.before.Date(), stretch.after.Date());
    const QsoMark& earlier = reversed ? stretch.after : stretch.before;
    const QsoMark& later = reversed ? stretch.before : stretch.after;
    return "between " + earlier.IsoDate() + " and " + later.IsoDate();
}

}  // namespace

std::string QsoMark::IsoDate() const {
    const std::string_view digits = Date();
    if (digits.size() < 5) return std::string(digits);
    const std::size_t yearSize = digits.size() - 4;
    std::string text(digits.substr(0, yearSize));
    text += '-';
    text += digits.substr(yearSize, 2);
    text += '-';
    text += digits.substr(yearSize + 2, 2);
    return text;
}

void LogCells::Reach(std::int64_t offset) {
    while (offset >= width_ * kCells) {
        for (std::size_t i = 0; i < kCells / 2; ++i) {
            const Cell& left = cells_[2 * i];
            const Cell& right = cells_[2 * i + 1];
            cells_[i] = {left.completeBytes + right.completeBytes, left.cutShortBytes + right.cutShortBytes,
                         left.lostBytes + right.lostBytes, left.droppedStarts + right.droppedStarts};
        }
        std::fill(cells_.begin() + kCells / 2, cells_.end(), Cell{});
        width_ *= 2;
        ++widthShift_;
    }
}

void LogCells::AddSpan(std::int64_t from, std::int64_t end, std::int64_t Cell::*bytes) {
    if (end <= from) return;
    Reach(end - 1);
    for (std::int64_t at = from; at < end;) {
        const std::int64_t index = at / width_;
        const std::int64_t cellEnd = std::min(end, (index + 1) * width_);
        cells_[static_cast<std::size_t>(index)].*bytes += cellEnd - at;
        at = cellEnd;
    }
}

void LogCells::AddDroppedBeyond(std::int64_t offset) {
    Reach(offset);
    cells_[static_cast<std::size_t>(offset / width_)].droppedStarts += 1;
}

CellKind LogCells::What(int index) const {
    const Cell& cell = At(index);
    if (cell.lostBytes * 2 >= width_) return CellKind::Lost;
    if (cell.droppedStarts > 0) return CellKind::Dropped;
    if (cell.cutShortBytes > 0) return CellKind::CutShort;
    if (cell.completeBytes > 0) return CellKind::Complete;
    if (cell.lostBytes > 0) return CellKind::Lost;
    return CellKind::Unscanned;
}

int MonthIndex(std::string_view dateDigits) {
    if (dateDigits.size() < 5 || dateDigits.size() > 8) return -1;
    int year = 0;
    for (const char c : dateDigits.substr(0, dateDigits.size() - 4)) year = year * 10 + (c - '0');
    const std::size_t monthAt = dateDigits.size() - 4;
    const int month = (dateDigits[monthAt] - '0') * 10 + (dateDigits[monthAt + 1] - '0');
    if (year >= MonthCounts::kYears || month < 1 || month > 12) return -1;
    return year * 12 + month - 1;
}

void MonthCounts::AddNewMonth(std::string_view dateDigits) {
    const int index = MonthIndex(dateDigits);
    Add(index);
    lastMonthIndex_ = dateDigits.size() == 8 ? index : -1;
    if (lastMonthIndex_ >= 0) std::memcpy(lastMonthDigits_, dateDigits.data(), sizeof lastMonthDigits_);
}

void LostStretches::Close(std::int64_t end, const QsoMark* after) {
    justClosed_ = false;
    const std::int64_t length = end - lineEnd_;
    // A log with no line at all is one stretch, however short.
    const bool wholeLog = lines_ == 0 && after == nullptr && length > 0;
    if (length < kShortestLostStretch && !wholeLog) return;
    lastClosed_ = {lineEnd_, length, droppedSinceLine_, lines_ > 0 ? lastLine_ : QsoMark{}, after ? *after : QsoMark{}};
    justClosed_ = true;
    ++count_;
    lostBytes_ += length;
    cells_.AddLost(lineEnd_, end);
    if (kept_.size() < kKeptStretches) kept_.push_back(lastClosed_);
}

void LostStretches::Finish(std::int64_t logBytes) {
    logBytes_ = std::max(logBytes, lineEnd_);
    if (carve_) justClosed_ = false;  // after the last found log: the rest of the image
    else Close(logBytes_, nullptr);
}

void LostStretches::CarvedLineWritten(std::int64_t firstByte, std::int64_t end, bool cutShort, const QsoMark& line) {
    const std::int64_t gap = firstByte - lineEnd_;
    const bool newLog =
        lines_ == 0 || gap >= kFoundLogGap || (gap >= kShortestLostStretch && line.Date() < lastLine_.Date());
    if (newLog) {
        justClosed_ = false;
        if (foundLogCount_ > 0 && foundLogs_.size() < kKeptFoundLogs) foundLogs_.push_back(lastFoundLog_);
        ++foundLogCount_;
        lastFoundLog_ = {firstByte, end, 0, line, line, line, line};
    } else if (gap >= kShortestLostStretch) {
        Close(firstByte, &line);  // inside the found log: told as a normal run tells it
    } else {
        justClosed_ = false;
    }
    if (end > lineEnd_) lineEnd_ = end;
    lastFoundLog_.endByte = std::max(lastFoundLog_.endByte, end);
    ++lastFoundLog_.qsos;
    lastFoundLog_.last = line;
    if (line.Date() < lastFoundLog_.earliest.Date()) lastFoundLog_.earliest = line;
    if (line.Date() > lastFoundLog_.latest.Date()) lastFoundLog_.latest = line;
    droppedSinceLine_ = 0;
    ++lines_;
    lastLine_ = line;
    keepLineFrom_ = INT64_MAX;  // kept already
    if (cutShort) cells_.AddCutShort(firstByte, end);
    else cells_.AddComplete(firstByte, end);
    months_.AddDate(line.Date());
}

std::int64_t LostStretches::Room(std::int64_t length, std::int64_t lines, std::int64_t otherBytes) {
    if (lines <= 0) return -1;
    const std::int64_t meanLine = std::max<std::int64_t>(1, (otherBytes + lines / 2) / lines);
    return (length + meanLine / 2) / meanLine;
}

std::int64_t LostStretches::RoomFor(const LostStretch& stretch) const {
    return Room(stretch.length, lines_, logBytes_ - lostBytes_);
}

std::int64_t LostStretches::RoomInAll() const {
    if (lines_ <= 0) return -1;
    std::int64_t room = 0;
    std::int64_t keptBytes = 0;
    for (const LostStretch& stretch : kept_) {
        room += RoomFor(stretch);
        keptBytes += stretch.length;
    }
    // The stretches past those kept, together.
    if (lostBytes_ > keptBytes) room += Room(lostBytes_ - keptBytes, lines_, logBytes_ - lostBytes_);
    return room;
}

std::int64_t LostStretches::RoomSoFar(const LostStretch& stretch) const {
    // Asked right after the line (or the end) that closed the stretch.
    const std::int64_t readSoFar = logBytes_ > 0 ? logBytes_ : lineEnd_;
    return Room(stretch.length, lines_, readSoFar - lostBytes_);
}

std::vector<FoundLog> FoundLogsOf(const LostStretches& stretches) {
    std::vector<FoundLog> logs = stretches.FoundLogs();
    if (stretches.FoundLogCount() > 0 && logs.size() < LostStretches::kKeptFoundLogs)
        logs.push_back(stretches.LastFoundLog());
    return logs;
}

std::string FoundLogDetail(const FoundLog& log) {
    const bool oneDay = log.earliest.Date() == log.latest.Date();
    std::string text = "bytes " + std::to_string(log.firstByte) + " to " + std::to_string(log.endByte - 1) + ", " +
                       std::to_string(log.qsos) + (log.qsos == 1 ? " QSO" : " QSOs") + (oneDay ? " of " : " from ") +
                       log.earliest.IsoDate();
    if (!oneDay) text += " to " + log.latest.IsoDate();
    return text;
}

std::string FoundLogsSentence(const LostStretches& stretches, const std::string& imageName) {
    const std::vector<FoundLog> logs = FoundLogsOf(stretches);
    if (logs.empty()) return {};
    const std::int64_t count = stretches.FoundLogCount();
    const std::int64_t named = std::min<std::int64_t>(count, static_cast<std::int64_t>(kRangesNamed));
    std::string text = "QSOs were found in " +
                       (count == 1 ? std::string("one place") : std::to_string(count) + " places") + " on " +
                       imageName + ": ";
    for (std::int64_t i = 0; i < named; ++i) {
        if (i > 0) text += (i + 1 == named && count == named) ? "; and " : "; ";
        text += FoundLogDetail(logs[static_cast<std::size_t>(i)]);
    }
    if (count > named) text += "; and " + std::to_string(count - named) + " more";
    return text + ".";
}

std::vector<std::string> FoundLogLines(const LostStretches& stretches) {
    std::vector<std::string> lines;
    for (const FoundLog& log : FoundLogsOf(stretches)) {
        lines.push_back("QSOs found in bytes " + std::to_string(log.firstByte) + " to " +
                        std::to_string(log.endByte - 1) + ": " + std::to_string(log.qsos) + ", from " +
                        QsoMarkText(log.first) + " to " + QsoMarkText(log.last));
    }
    const auto kept = static_cast<std::int64_t>(lines.size());
    if (stretches.FoundLogCount() > kept)
        lines.push_back("and " + std::to_string(stretches.FoundLogCount() - kept) + " more places with QSOs");
    return lines;
}

std::string LostStretchesSentence(const LostStretches& stretches) {
    std::vector<std::string> ranges;
    for (const LostStretch& stretch : stretches.Kept()) {
        if (stretch.before.Known() || stretch.after.Known()) ranges.push_back(RangeWords(stretch));
    }
    if (ranges.empty()) return {};
    const std::int64_t named = static_cast<std::int64_t>(std::min(ranges.size(), kRangesNamed));
    const std::int64_t more = stretches.Count() - named;
    const std::int64_t room = stretches.RoomInAll();
    std::string text = "Parts of the log could not be read: ";
    text += room >= 0 ? "about " + CountOf(room, "QSO", "QSOs") + " logged " : "QSOs logged ";
    for (std::int64_t i = 0; i < named; ++i) {
        if (i > 0) text += (i + 1 == named && more == 0) ? " and " : ", ";
        text += ranges[static_cast<std::size_t>(i)];
    }
    if (more > 0) text += " and in " + CountOf(more, "more place", "more places");
    return text + " may be missing.";
}

std::string StretchDetail(const LostStretch& stretch, std::int64_t room) {
    std::string text = std::to_string(stretch.length) + " bytes with no readable QSO";
    if (room >= 0) text += ", room for about " + std::to_string(room);
    return text;
}

std::vector<std::string> StretchLines(const LostStretches& stretches) {
    std::vector<std::string> lines;
    for (const LostStretch& stretch : stretches.Kept()) {
        std::string line = "no readable QSO in " + CountOf(stretch.length, "byte", "bytes") + " from byte " +
                           GroupedNumber(stretch.firstByte);
        if (const std::int64_t room = stretches.RoomFor(stretch); room >= 0)
            line += ", room for about " + GroupedNumber(room);
        if (stretch.droppedStarts > 0)
            line += ", " + CountOf(stretch.droppedStarts, "record start dropped", "record starts dropped");
        line += stretch.before.Known() ? "; after " + QsoMarkText(stretch.before) : "; at the log's start";
        line += stretch.after.Known() ? ", before " + QsoMarkText(stretch.after) : ", up to the log's end";
        lines.push_back(line);
    }
    const auto kept = static_cast<std::int64_t>(stretches.Kept().size());
    if (stretches.Count() > kept)
        lines.push_back("and " + CountOf(stretches.Count() - kept, "more stretch", "more stretches") +
                        " with no readable QSO");
    return lines;
}

std::string QsoMarkText(const QsoMark& line) {
    std::string text = line.IsoDate() + ' ';
    text.append(line.time, 2);
    text += ':';
    text.append(line.time + 2, 2);
    if (line.callSize > 0) {
        text += ' ';
        AppendPrintable(text, line.Call());
    }
    if (line.adifLine > 0) text += " (ADIF line " + std::to_string(line.adifLine) + ")";
    return text;
}

void StretchFeeder::AfterCarvedLine(const isd::RecordStart& record, const isd::RecordReport& report,
                                    const convert::RecordDetail& detail) {
    const CarvedLine& carved = carve_->Last();
    if (carved.fate != LineFate::Written) {  // wrote nothing: its date is no QSO's of the file
        AfterDropped(record);
        return;
    }
    NoteMark(latest_, detail, carved.adifLine);
    stretches_.CarvedLineWritten(FirstByteOf(record), EndOf(record, report), report.end == isd::RecordEnd::CutShort,
                                 latest_);
}

// Every record start passes here, most of them dropped in a damaged or
// noisy log: the line's bookkeeping stays out of this path.
isd::RecordReport StretchNoting::Decode(const isd::RecordStart& record) {
    const isd::RecordReport report = chain_.Decode(record);
    if (report.end == isd::RecordEnd::Dropped) feeder_.AfterDropped(record);
    else NoteLine(record, report);
    return report;
}

void StretchNoting::NoteLine(const isd::RecordStart& record, const isd::RecordReport& report) {
    std::int64_t adifLine = 0;
    if (countAdifLines_ && (suspects_ == nullptr || !suspects_->LastSetApart())) {
        adifLine = adifLineBreaks_ + 1;
        adifLineBreaks_ += 1 + LineBreaksIn(output_.qsoLine.View());
    }
    feeder_.AfterRecord(record, report, chain_.LastRecord(), adifLine);
}

}  // namespace tolvane::run
