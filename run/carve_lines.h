// What a carve adds to a run: a disk image holds the log's QSOs several
// times over (older copies, backups, temporary files) among foreign bytes,
// so each line the field chain hands over is looked at whole before it
// reaches the file. A line that is no QSO is rejected; a line identical to
// one already written is a copy and is counted, not written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"

namespace tolvane::run {

// The dates a carve accepts, as the line's QSO_DATE digits.
inline constexpr std::string_view kEarliestCarvedDate = "19300101";
inline constexpr std::string_view kLatestCarvedDate = "20991231";

// Why a line is no QSO, as a report's detail: the words, then bytes of the
// line that show it (written escaped). Empty words: the line is a QSO.
struct Rejection {
    std::string_view words;
    std::string_view bytes;
    bool Rejected() const { return !words.empty(); }
};

// The carve's rule against foreign bytes, applied to a whole line as the
// chain built it ("<QSO_DATE:8>... <EOR>"): its date lies from 1930-01-01
// to 2099-12-31, and it holds a CALL shaped like a call sign. The views
// point into the line.
Rejection CarveRejection(std::string_view line);

// A line of a normal run that a carve would reject (CarveRejection), or one
// with a control byte (0x00 to 0x1F, other than CR and LF) in a value: it
// is written all the same, and counted and marked as suspect.
struct SuspectCounts {
    std::int64_t noQso = 0;        // a carve would reject it
    std::int64_t controlByte = 0;  // else: a control byte in a value
    std::int64_t Lines() const { return noQso + controlByte; }
};

// True when the bytes hold a control byte, one below 0x20 other than CR and
// LF; by the least byte of each step of 128 or 16 bytes, and byte by byte,
// the straightforward way the tests hold it to.
bool HoldsControlByte(std::string_view bytes);
bool HoldsControlByteByteByByte(std::string_view bytes);

// Why a line is suspect, as CarveRejection words it, or "a value holds a
// control byte: " and the value's first bytes. Empty words: it is not.
Rejection SuspectReason(std::string_view line);

// Stands between the chain and the output file in a normal run: every line
// goes on to the file, and those that are suspect are counted; set apart,
// they go to a file of their own instead. The reason of the line just
// handed over can be asked for until the next one.
class SuspectLines final : public adif::LineSink {
public:
    explicit SuspectLines(adif::LineSink& output) : output_(output) {}

    void WriteLine(const char* bytes, std::size_t size) override;

    // Suspect lines go to `apart` from now on, so that the output holds the
    // others only.
    void SetApart(adif::LineSink& apart) { apart_ = &apart; }
    bool SetsApart() const { return apart_ != nullptr; }
    // The line just handed over went to the lines set apart.
    bool LastSetApart() const { return apart_ != nullptr && last_.Rejected(); }

    // Lines of `chain` are judged by what it noted of them (its HandingOver());
    // the verdict, and the reason, are those of SuspectReason on the line.
    void FollowChain(const convert::FieldChain& chain) { facts_ = &chain.HandingOver(); }

    const Rejection& Last() const { return last_; }
    const SuspectCounts& Counts() const { return counts_; }

private:
    Rejection ReasonOf(std::string_view line) const;

    adif::LineSink& output_;
    adif::LineSink* apart_ = nullptr;
    const convert::LineFacts* facts_ = nullptr;
    Rejection last_;
    SuspectCounts counts_;
};

// The lines written so far, each by the 16-byte digest (XXH3-128) of its
// bytes, with the ADIF line it was written on. Open addressing with linear
// probing in one table of 20-byte slots, never more than three quarters
// full, doubled when it would be: a million lines take 40 MB, 60 MB while
// the table is doubled.
class LineDigests {
public:
    struct Digest {
        std::uint64_t low;
        std::uint64_t high;
    };

    static Digest Of(std::string_view bytes);

    LineDigests();

    // The ADIF line of the line with this digest already held; else the
    // digest is added with `adifLine` and 0 is returned.
    std::int64_t FindOrAdd(const Digest& digest, std::int64_t adifLine);

    std::int64_t Count() const { return count_; }
    std::size_t MemoryBytes() const { return capacity_ * kSlotSize; }

private:
    static constexpr std::size_t kSlotSize = 20;  // the digest, then the ADIF line (32 bits; 0: an empty slot)

    void Grow();
    std::uint8_t* Slot(std::size_t index) const { return slots_.get() + index * kSlotSize; }

    std::unique_ptr<std::uint8_t[]> slots_;
    std::size_t capacity_ = 0;  // a power of two
    std::int64_t count_ = 0;
};

// What became of the last line handed over.
enum class LineFate { Written, Copy, Rejected };

struct CarvedLine {
    LineFate fate = LineFate::Written;
    // Written: its line in the ADIF file; Copy: the line of the QSO it repeats.
    std::int64_t adifLine = 0;
    Rejection rejection;  // Rejected: why
};

// The counts a carve adds to a run's.
struct CarveCounts {
    std::int64_t written = 0;
    std::int64_t writtenCutShort = 0;  // of the lines written, those of records cut short
    std::int64_t copies = 0;
    std::int64_t rejected = 0;
};

// Stands between the chain and the output file in a carve run: rejects the
// lines that are no QSOs, holds back copies, writes the rest. The line just
// handed over, and what became of it, can be asked for until the next one.
class CarveLines final : public adif::LineSink {
public:
    explicit CarveLines(adif::LineSink& output) : output_(output) {}

    void WriteLine(const char* bytes, std::size_t size) override;

    // Lines of `chain` are judged by what it noted of them (its HandingOver());
    // the verdict, and the reason, are those of CarveRejection on the line.
    void FollowChain(const convert::FieldChain& chain) { facts_ = &chain.HandingOver(); }

    const CarvedLine& Last() const { return last_; }
    CarveCounts Counts() const;
    // In a run of the strict form (`strict` stands after the carve): the ADIF
    // lines are counted in the strict file, its header and its line breaks.
    void FollowStrict(const convert::StrictLineSink& strict) {
        strict_ = &strict;
        nextAdifLine_ = adif::kStrictHeaderLineCount + 1;
    }
    // How the record whose line was handed over last ended: a line written of
    // a record cut short is counted as such (its copies and rejections are not).
    void RecordEnded(isd::RecordEnd end) {
        if (end == isd::RecordEnd::CutShort && last_.fate == LineFate::Written) ++writtenCutShort_;
    }

private:
    adif::LineSink& output_;
    const convert::LineFacts* facts_ = nullptr;
    LineDigests digests_;
    CarvedLine last_;
    std::int64_t nextAdifLine_ = adif::kHeaderLineCount + 1;
    const convert::StrictLineSink* strict_ = nullptr;
    std::int64_t written_ = 0;
    std::int64_t writtenCutShort_ = 0;
    std::int64_t copies_ = 0;
    std::int64_t rejected_ = 0;
};

// Stands between the scanner and the decoder of a carve run, telling the
// carve how each record ended, so that it counts the lines cut short among
// those it wrote.
class CarveRecordEnds final : public isd::RecordDecoder {
public:
    CarveRecordEnds(isd::RecordDecoder& decoder, CarveLines& carve) : decoder_(decoder), carve_(carve) {}

    isd::RecordReport Decode(const isd::RecordStart& record) override {
        const isd::RecordReport report = decoder_.Decode(record);
        // A dropped record hands over no line: Last() is an earlier record's.
        if (report.end != isd::RecordEnd::Dropped) carve_.RecordEnded(report.end);
        return report;
    }

private:
    isd::RecordDecoder& decoder_;
    CarveLines& carve_;
};

}  // namespace tolvane::run
