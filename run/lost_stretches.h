// Stretches with no readable QSO: parts of the log, at least 2048 bytes long,
// in which no record that wrote a line begins (a destroyed head, a destroyed
// tail, or a hole between two lines). A user who lost QSOs can get them back
// from elsewhere when told which ones to look for, so each stretch is kept
// with the QSO lines on either side of it, whose dates say what is missing.
//
// LostStretches is fed record events and source offsets only, whatever the
// bytes came from. Its memory is fixed: the first stretches in full and a
// count of the rest, a fixed number of cells over the log's bytes (for the
// map) and one count per calendar month.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "run/carve_lines.h"

namespace tolvane::run {

// A stretch shorter than this is no stretch: a record is at most 1000 bytes
// long, so two neighbouring lines are never this far apart.
inline constexpr std::int64_t kShortestLostStretch = 2048;

// In a carve, a found log ends where this many bytes of the image or more
// pass with no QSO line written, and the next line begins another; so does
// a line after a stretch of kShortestLostStretch bytes or more with none,
// when it is dated before the line in front of the stretch (a logger writes
// its QSOs in the order of their dates, so the bytes after are another
// log's). The bytes between two found logs, and those before the first and
// after the last, are the rest of the disk, not parts of a log that could
// not be read. Any other stretch with no line inside a found log is told as
// a normal run tells it.
inline constexpr std::int64_t kFoundLogGap = std::int64_t{1} << 20;

// A QSO line as a stretch names its neighbours.
struct QsoMark {
    static constexpr std::size_t kCallRoom = 24;  // enough to recognise a call

    bool known = false;         // false: no such line
    std::int64_t adifLine = 0;  // 0: not counted in this run
    char date[12] = {};         // the date's digits, YYYYMMDD
    std::uint8_t dateSize = 0;
    char time[6] = {};
    char call[kCallRoom] = {};
    std::uint8_t callSize = 0;

    bool Known() const { return known; }
    std::string_view Date() const { return {date, dateSize}; }
    std::string_view Time() const { return {time, sizeof time}; }
    std::string_view Call() const { return {call, callSize}; }
    // The date as YYYY-MM-DD.
    std::string IsoDate() const;
};

// The month of a date's digits (YYYYMMDD) counted from year 0: year * 12 +
// month - 1; -1 for digits of another form.
int MonthIndex(std::string_view dateDigits);

struct LostStretch {
    std::int64_t firstByte = 0;
    std::int64_t length = 0;
    std::int64_t droppedStarts = 0;  // record starts inside that wrote nothing
    QsoMark before;                  // none: the stretch is the log's head
    QsoMark after;                   // none: the stretch is the log's tail
};

// Where a carve found QSO lines on the image: a run of lines written, no two
// of them kFoundLogGap bytes or more apart.
struct FoundLog {
    std::int64_t firstByte = 0;
    std::int64_t endByte = 0;  // where the scan went on after its last line's record
    std::int64_t qsos = 0;     // lines written
    QsoMark first;             // its first line and its last, in the image's order
    QsoMark last;
    QsoMark earliest;  // the lines of its earliest and its latest date
    QsoMark latest;
};

// What a cell of the map's bytes gave, by the rule of LogCells::What.
enum class CellKind { Unscanned, Complete, CutShort, Dropped, Lost };

// The log's bytes in at most kCells cells of equal width. The width doubles
// (pairs of cells joined) whenever an offset lies beyond the last cell, so
// any log, of any size, is held in the same memory.
class LogCells {
public:
    static constexpr int kCells = 2048;

    struct Cell {
        std::int64_t completeBytes = 0;
        std::int64_t cutShortBytes = 0;
        std::int64_t lostBytes = 0;
        std::int64_t droppedStarts = 0;
    };

    LogCells() : cells_(kCells) {}

    // A record lies within one cell nearly always: that is counted here, the
    // rest by AddSpan.
    void AddComplete(std::int64_t from, std::int64_t end) {
        if (!AddWithinCell(from, end, &Cell::completeBytes)) AddSpan(from, end, &Cell::completeBytes);
    }
    void AddCutShort(std::int64_t from, std::int64_t end) {
        if (!AddWithinCell(from, end, &Cell::cutShortBytes)) AddSpan(from, end, &Cell::cutShortBytes);
    }
    void AddLost(std::int64_t from, std::int64_t end) { AddSpan(from, end, &Cell::lostBytes); }
    // Noise gives a dropped start every few bytes: one shift and one count
    // while the offset lies in the cells.
    void AddDropped(std::int64_t offset) {
        const auto index = static_cast<std::uint64_t>(offset >> widthShift_);
        if (index < kCells) ++cells_[static_cast<std::size_t>(index)].droppedStarts;
        else AddDroppedBeyond(offset);
    }

    std::int64_t Width() const { return width_; }
    const Cell& At(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    // A cell is lost when most of its bytes are; else it shows the worst
    // that a record starting or lying in it gave.
    CellKind What(int index) const;

private:
    bool AddWithinCell(std::int64_t from, std::int64_t end, std::int64_t Cell::*bytes) {
        const std::int64_t index = from >> widthShift_;
        if (end <= from || ((end - 1) >> widthShift_) != index || index >= kCells) return false;
        cells_[static_cast<std::size_t>(index)].*bytes += end - from;
        return true;
    }
    void AddSpan(std::int64_t from, std::int64_t end, std::int64_t Cell::*bytes);
    void AddDroppedBeyond(std::int64_t offset);
    void Reach(std::int64_t offset);  // widens the cells until `offset` lies in one

    std::vector<Cell> cells_;
    int widthShift_ = 4;
    std::int64_t width_ = std::int64_t{1} << 4;
};

// QSO lines per calendar month of their date, for the years 0 to 9999.
class MonthCounts {
public:
    static constexpr int kYears = 10000;

    MonthCounts() : counts_(std::size_t{kYears} * 12) {}
    // A line of the date of these digits (YYYYMMDD). Lines come mostly in
    // the order of their dates: one of the month before is counted without
    // reading its digits again.
    void AddDate(std::string_view dateDigits) {
        if (dateDigits.size() == 8 && lastMonthIndex_ >= 0 &&
            std::memcmp(dateDigits.data(), lastMonthDigits_, sizeof lastMonthDigits_) == 0) {
            std::uint32_t& count = counts_[static_cast<std::size_t>(lastMonthIndex_)];
            if (count != UINT32_MAX) ++count;
            return;
        }
        AddNewMonth(dateDigits);
    }
    void Add(int monthIndex) {  // as MonthIndex gives it; -1 is not counted
        if (monthIndex < 0) return;
        std::uint32_t& count = counts_[static_cast<std::size_t>(monthIndex)];
        if (count != UINT32_MAX) ++count;
        if (monthIndex < firstMonth_ || firstMonth_ < 0) firstMonth_ = monthIndex;
        if (monthIndex > lastMonth_) lastMonth_ = monthIndex;
    }
    std::int64_t At(int year, int month) const {  // month 1 to 12
        return counts_[static_cast<std::size_t>(year * 12 + month - 1)];
    }
    int FirstYear() const { return firstMonth_ < 0 ? -1 : firstMonth_ / 12; }  // -1: no line counted
    int LastYear() const { return lastMonth_ < 0 ? -1 : lastMonth_ / 12; }

private:
    void AddNewMonth(std::string_view dateDigits);

    std::vector<std::uint32_t> counts_;  // saturating: a month holds fewer lines than 2^32 in any real log
    char lastMonthDigits_[6] = {};
    int lastMonthIndex_ = -1;
    int firstMonth_ = -1;
    int lastMonth_ = -1;
};

class LostStretches {
public:
    static constexpr std::size_t kKeptStretches = 300;
    static constexpr std::size_t kKeptFoundLogs = 300;

    // A carve: the stretches are told only inside the logs found, each line
    // is fed by CarvedLineWritten, and no stretch is closed at the image's
    // start or end.
    void ForCarve() { carve_ = true; }
    bool Carve() const { return carve_; }
    // A line the carve wrote, with its mark: it begins a found log, or closes
    // a stretch inside the one it belongs to, or neither.
    void CarvedLineWritten(std::int64_t firstByte, std::int64_t end, bool cutShort, const QsoMark& line);
    // The found logs before the last, the first kKeptFoundLogs of them; the
    // last, which lines may still join, apart.
    const std::vector<FoundLog>& FoundLogs() const { return foundLogs_; }
    const FoundLog& LastFoundLog() const { return lastFoundLog_; }
    std::int64_t FoundLogCount() const { return foundLogCount_; }

    // Whether a stretch lies open in front of a record whose first byte is
    // `firstByte`, with the line before it not yet kept: the feeder then
    // keeps that line (KeepLineBefore) while its text is still at hand.
    // Only the lines next to a stretch are ever read for their date.
    bool OpensBefore(std::int64_t firstByte) const { return firstByte >= keepLineFrom_; }
    void KeepLineBefore(const QsoMark& line) {
        lastLine_ = line;
        keepLineFrom_ = INT64_MAX;
    }
    // Whether a line whose record's first byte is `firstByte` closes a stretch.
    bool ClosesAt(std::int64_t firstByte) const { return firstByte - lineEnd_ >= kShortestLostStretch; }
    // A record start that wrote a line: the record's first byte, where the
    // scan went on after it, its date's digits (YYYYMMDD) and, when it closes
    // a stretch, the line itself (else nullptr).
    void LineWritten(std::int64_t firstByte, std::int64_t end, bool cutShort, std::string_view dateDigits,
                     const QsoMark* line) {
        if (line != nullptr) Close(firstByte, line);
        else justClosed_ = false;
        // A record found again in the bytes rescanned after a straddled one
        // may begin before the end of the line before it.
        if (end > lineEnd_) lineEnd_ = end;
        droppedSinceLine_ = 0;
        keepLineFrom_ = lineEnd_ + kShortestLostStretch;
        ++lines_;
        if (cutShort) cells_.AddCutShort(firstByte, end);
        else cells_.AddComplete(firstByte, end);
        months_.AddDate(dateDigits);
    }
    // A record start that wrote nothing.
    void StartDropped(std::int64_t offset) {
        if (offset >= lineEnd_) ++droppedSinceLine_;
        cells_.AddDropped(offset);
    }
    // The scan read `logBytes` bytes: closes the tail stretch, if any.
    void Finish(std::int64_t logBytes);

    // The stretch that the latest LineWritten or Finish closed; nullptr when
    // it closed none.
    const LostStretch* JustClosed() const { return justClosed_ ? &lastClosed_ : nullptr; }

    std::int64_t Count() const { return count_; }
    const std::vector<LostStretch>& Kept() const { return kept_; }  // the first kKeptStretches
    std::int64_t Lines() const { return lines_; }
    // Where the scan went on after the latest line's record: a stretch that
    // is still open begins there.
    std::int64_t LineEnd() const { return lineEnd_; }
    std::int64_t LogBytes() const { return logBytes_; }
    // "room for about N": the stretch's length over the mean bytes per line
    // of the rest of the log; -1 when the log has no line. After Finish.
    std::int64_t RoomFor(const LostStretch& stretch) const;
    // The room of every stretch together: the total of each one's RoomFor
    // (those past the kept ones counted as one); -1 when the log has no line.
    std::int64_t RoomInAll() const;
    // The same from what was read up to the line that closed it, for a row
    // written as the run goes.
    std::int64_t RoomSoFar(const LostStretch& stretch) const;

    const LogCells& Cells() const { return cells_; }
    const MonthCounts& Months() const { return months_; }

private:
    void Close(std::int64_t end, const QsoMark* after);
    static std::int64_t Room(std::int64_t length, std::int64_t lines, std::int64_t otherBytes);

    std::vector<LostStretch> kept_;
    LostStretch lastClosed_;
    bool justClosed_ = false;
    std::int64_t count_ = 0;
    std::int64_t lostBytes_ = 0;
    std::int64_t lines_ = 0;
    std::int64_t lineEnd_ = 0;  // where the scan went on after the latest line's record
    std::int64_t droppedSinceLine_ = 0;
    std::int64_t logBytes_ = 0;
    QsoMark lastLine_;  // the line before the open stretch, once kept
    // Where a record start first finds a stretch open in front of it whose
    // line before is not kept yet; INT64_MAX with no line, or once it is
    // kept. One compare for every record start.
    std::int64_t keepLineFrom_ = INT64_MAX;
    LogCells cells_;
    MonthCounts months_;
    bool carve_ = false;
    std::vector<FoundLog> foundLogs_;
    FoundLog lastFoundLog_;  // the one that lines are added to, kept or not
    std::int64_t foundLogCount_ = 0;
};

// The found logs of a carve in words, as a note gives them: "QSOs were found
// in 2 places on disk.img: bytes 0 to 1048575, 2985 QSOs from 2008-05-11 to
// 2010-12-22; and bytes ...". Empty when none was found.
std::string FoundLogsSentence(const LostStretches& stretches, const std::string& imageName);

// One line per found log kept, as tolvane-cli --verbose prints them: "QSOs
// found in bytes 0 to 1048575: 2985, from 2008-05-11 00:17 DL1ABC (ADIF line
// 4) to 2010-12-22 ..."; and a last line for those not kept.
std::vector<std::string> FoundLogLines(const LostStretches& stretches);

// Every found log kept, the last one included.
std::vector<FoundLog> FoundLogsOf(const LostStretches& stretches);

// A found log's bytes and QSOs in words, with its earliest and latest dates:
// "bytes 0 to 1048575, 2985 QSOs from 2008-05-11 to 2010-12-22".
std::string FoundLogDetail(const FoundLog& log);

// The sentence the completion text gains when there are stretches with
// dates on either side, with the room of them all: "Parts of the log could
// not be read: about 186 QSOs logged between 2019-03-02 and 2019-06-11 may
// be missing." Each range's dates earliest first. Empty otherwise.
std::string LostStretchesSentence(const LostStretches& stretches);

// A stretch in words, as its report row's detail gives it: "65536 bytes
// with no readable QSO, room for about 160". `room` -1: no estimate.
std::string StretchDetail(const LostStretch& stretch, std::int64_t room);

// One line per stretch kept, as tolvane-cli --verbose prints them: "no
// readable QSO in 65536 bytes from byte 1234, room for about 160; after
// LINE, before LINE"; and a last line for the stretches not kept.
std::vector<std::string> StretchLines(const LostStretches& stretches);

// A QSO line in words: "2019-03-02 14:05 DL1ABC (ADIF line 1234)".
std::string QsoMarkText(const QsoMark& line);

// Feeds the stretches from the field chain's record events: each record
// start as the chain decoded it, and the log's end. Most lines cost a few
// steps; the mark of the latest line is kept from its event, for the
// stretch that may open after it.
class StretchFeeder {
public:
    explicit StretchFeeder(LostStretches& stretches) : stretches_(stretches) {}

    // In a carve: only the lines it wrote are lines here, each with its line
    // in the ADIF file; a copy and a rejected line wrote nothing.
    void FollowCarve(const CarveLines& carve) {
        carve_ = &carve;
        stretches_.ForCarve();
    }

    // Called for every record start once the chain has decoded it, so the
    // common case is inline and takes a few steps. `adifLine` is the line
    // the record's QSO starts on in the ADIF file; 0 when not counted. A
    // carve knows its own.
    void AfterRecord(const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int64_t adifLine) {
        if (report.end == isd::RecordEnd::Dropped) AfterDropped(record);
        else if (carve_ != nullptr) AfterCarvedLine(record, report, detail);
        else AfterLine(record, report, detail, adifLine);
    }
    // A record start that wrote nothing: noise gives one every few bytes.
    void AfterDropped(const isd::RecordStart& record) {
        KeepLineBeforeStretch(FirstByteOf(record));
        stretches_.StartDropped(record.sourceOffset);
    }
    // A record that wrote a line.
    void AfterLine(const isd::RecordStart& record, const isd::RecordReport& report, const convert::RecordDetail& detail,
                   std::int64_t adifLine) {
        const std::int64_t end = EndOf(record, report);
        const std::int64_t firstByte = FirstByteOf(record);
        const bool cutShort = report.end == isd::RecordEnd::CutShort;
        KeepLineBeforeStretch(firstByte);
        NoteMark(latest_, detail, adifLine);
        const bool closes = stretches_.ClosesAt(firstByte);
        stretches_.LineWritten(firstByte, end, cutShort, detail.date.View(), closes ? &latest_ : nullptr);
    }
    // The scan read `logBytes` bytes.
    void LogEnd(std::int64_t logBytes) {
        KeepLineBeforeStretch(logBytes);
        stretches_.Finish(logBytes);
    }

private:
    static std::int64_t FirstByteOf(const isd::RecordStart& record) {
        const std::int64_t firstByte = record.sourceOffset - isd::kRecordLengthBeforeMarker;  // its length word
        return firstByte > 0 ? firstByte : 0;
    }
    // Where the scan goes on after the record, counted from its marker as
    // for a record in place; for a straddled one that is where the record's
    // own bytes end, not the start of the next block.
    static std::int64_t EndOf(const isd::RecordStart& record, const isd::RecordReport& report) {
        return record.sourceOffset + isd::ResumeAfterInPlace(record.marker, report) - record.marker;
    }
    // The mark of a written line from its record's date, time and CALL, as
    // its line begins with them.
    static void NoteMark(QsoMark& mark, const convert::RecordDetail& detail, std::int64_t adifLine) {
        mark.known = true;
        mark.adifLine = adifLine;
        static_assert(sizeof mark.date <= sizeof detail.date.text && sizeof mark.time == sizeof detail.time.text);
        std::memcpy(mark.date, detail.date.text, sizeof mark.date);
        mark.dateSize = static_cast<std::uint8_t>(std::min<std::size_t>(detail.date.View().size(), sizeof mark.date));
        std::memcpy(mark.time, detail.time.text, sizeof mark.time);
        mark.callSize = static_cast<std::uint8_t>(std::min(detail.call.size(), QsoMark::kCallRoom));
        std::memcpy(mark.call, detail.call.data(), mark.callSize);
    }
    // A stretch that lies open in front of `firstByte` keeps the latest line
    // as the one before it. (A carve keeps each line it writes at once.)
    void KeepLineBeforeStretch(std::int64_t firstByte) {
        if (carve_ == nullptr && stretches_.OpensBefore(firstByte)) stretches_.KeepLineBefore(latest_);
    }
    void AfterCarvedLine(const isd::RecordStart& record, const isd::RecordReport& report,
                         const convert::RecordDetail& detail);

    LostStretches& stretches_;
    QsoMark latest_;  // the latest line written
    const CarveLines* carve_ = nullptr;
};

// The field chain with the stretches noted, for a run without a report
// (the report notes them itself, as it counts the ADIF lines already).
class StretchNoting final : public isd::RecordDecoder {
public:
    // `countAdifLines`: name the neighbours' ADIF lines, which costs a look
    // at every line's bytes for the line breaks inside its values.
    StretchNoting(convert::FieldChain& chain, const adif::AdifOutput& output, LostStretches& stretches,
                  bool countAdifLines)
        : chain_(chain), output_(output), feeder_(stretches), countAdifLines_(countAdifLines) {}

    isd::RecordReport Decode(const isd::RecordStart& record) override;
    void LogEnd(std::int64_t logBytes) { feeder_.LogEnd(logBytes); }
    void FollowCarve(const CarveLines& carve) { feeder_.FollowCarve(carve); }
    // Suspect lines set apart are in a file of their own: no ADIF line of theirs is counted or named.
    void FollowSuspects(const SuspectLines& suspects) { suspects_ = &suspects; }

private:
    void NoteLine(const isd::RecordStart& record, const isd::RecordReport& report);

    convert::FieldChain& chain_;
    const adif::AdifOutput& output_;
    StretchFeeder feeder_;
    bool countAdifLines_;
    std::int64_t adifLineBreaks_ = adif::kHeaderLineCount;
    const SuspectLines* suspects_ = nullptr;
};

}  // namespace tolvane::run
