// The ADIF output: a three-line header, then one record per line. Every line
// reaches the system at once, with one write of its own, so the file on disk
// is always complete up to its last line.
#pragma once

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tolvane::adif {

constexpr int kHeaderLineCount = 3;
extern const std::string_view kHeaderLines[kHeaderLineCount];  // without their CR LF
// The header's first line, which every form of the file Tolvane writes
// begins with: how an earlier salvage is known.
inline constexpr std::string_view kSalvageHeaderFirstLine = "Log recovered from Logger32 log file (ISD).";

// Where finished record lines go: a run's own sink (run/) places each one
// in the output file; tests and the fuzzer hold lines in memory.
class LineSink {
public:
    virtual ~LineSink() = default;
    // One whole line, its CR LF included, handed over with one request.
    virtual void WriteLine(const char* bytes, std::size_t size) = 0;
};

// The three header lines, each with its CR LF.
std::string HeaderText();

// The header of the strict form, each line with its CR LF: the first line
// above, then ADIF_VER (the version of ADIF's tables the form follows),
// PROGRAMID, PROGRAMVERSION and CREATED_TIMESTAMP (`createdSeconds` since
// 1970-01-01 00:00 UTC), a field to a line, then "<EOH>".
std::string StrictHeaderText(std::int64_t createdSeconds);
inline constexpr int kStrictHeaderLineCount = 6;

// "YYYYMMDD HHMMSS" in UTC, as CREATED_TIMESTAMP holds it.
std::string TimestampText(std::int64_t seconds);

// The text in front of a field's count, " <CALL:" (the leading blank, the
// name and the colon), prepared once per field. It sits in room of a fixed
// size, so a line takes it with one copy whose size is known when compiling.
struct FieldTag {
    static constexpr std::size_t kRoom = 32;

    constexpr FieldTag() : size(0) {}  // empty, as a place that is never written has it
    constexpr explicit FieldTag(std::string_view tag) : size(tag.size()) {
        if (tag.size() > kRoom) throw std::length_error("a field tag longer than its room");
        for (std::size_t i = 0; i < tag.size(); ++i) text[i] = tag[i];
    }
    // From a literal, implicitly, so that tables of tags read as their texts.
    template <std::size_t N>
    constexpr FieldTag(const char (&tag)[N]) : FieldTag(std::string_view(tag, N - 1)) {}  // NOLINT

    std::string_view View() const { return {text, size}; }

    char text[kRoom] = {};
    std::size_t size;
};

// The record line being built, in one buffer of fixed size allocated once,
// large enough for the longest line the field limits let through, so that
// building a line never allocates.
class QsoLine {
public:
    static constexpr std::size_t kCapacity = std::size_t{32} * 1024;

    QsoLine() : text_(std::make_unique<char[]>(kCapacity + FieldTag::kRoom)) {}

    std::string_view View() const { return {text_.get(), size_}; }
    std::size_t Size() const { return size_; }
    void Clear() { size_ = 0; }

    // Appends " <TAG:count>value".
    void AppendField(const FieldTag& tag, std::string_view value);

    // Appends text as it stands.
    void Append(std::string_view text) {
        if (text.size() > kCapacity - size_) throw std::length_error("QSO line full");
        std::memcpy(text_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }

    // Removes the last `count` characters.
    void RemoveSuffix(std::size_t count) { size_ -= count < size_ ? count : size_; }

    static constexpr std::size_t kLongestCount = 20;  // the digits of any size_t
    // What a field adds to its value at most: the tag's room, the count, ">".
    static constexpr std::size_t kFieldFrame = FieldTag::kRoom + kLongestCount + 1;

private:
    friend class FieldWriter;

    // Writes the digits of `count` and ">" at `out`; returns the end. A
    // field's count is below 1000 wherever a record's limits hold: its text
    // and ">" then come from a table as one four-byte copy (what lands past
    // ">" is overwritten by the value that follows, or lies past the line's
    // end), the same as std::to_chars gives, which serves every other count.
    // A caller whose counts are at most `Longest` (below the table's end)
    // has the test decided when compiling.
    template <std::size_t Longest = std::numeric_limits<std::size_t>::max()>
    static char* AppendCountAndClose(char* out, std::size_t count) {
        assert(count <= Longest);
        if (Longest < kCountTexts.size() || count < kCountTexts.size()) [[likely]] {
            std::memcpy(out, kCountTexts[count].data(), 4);
            return out + 2 + (count >= 10 ? 1 : 0) + (count >= 100 ? 1 : 0);
        }
        out = std::to_chars(out, out + kLongestCount, count).ptr;
        *out = '>';
        return out + 1;
    }

    // "0>", "1>", ... "999>", each in four bytes.
    static constexpr std::array<std::array<char, 4>, 1000> kCountTexts = [] {
        std::array<std::array<char, 4>, 1000> texts{};
        for (std::size_t count = 0; count < texts.size(); ++count) {
            std::size_t at = 0;
            if (count >= 100) texts[count][at++] = static_cast<char>('0' + count / 100);
            if (count >= 10) texts[count][at++] = static_cast<char>('0' + count / 10 % 10);
            texts[count][at++] = static_cast<char>('0' + count % 10);
            texts[count][at] = '>';
        }
        return texts;
    }();

    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0;
};

// Appends fields to a line with the line's end held in the writer, a local
// of its caller. The bytes a field adds are written through char pointers,
// which may alias anything, so an end kept in the line itself would be read
// back from memory after every field. Finish() hands the end to the line.
//
// The writer takes its room of the line once, when it is made: a caller that
// knows the most its fields can add (a record's fields at their limits) has
// the line's room tested once, not at every field.
class FieldWriter {
public:
    // Takes `room` bytes of what the line has left for the fields to come;
    // throws, leaving the line as it is, when it has not that much. Each
    // field takes at most QsoLine::kFieldFrame and its value's size of it,
    // and the caller appends no more than the room holds.
    FieldWriter(QsoLine& line, std::size_t room)
        : line_(line), text_(line.text_.get()), end_(text_ + line.size_), roomEnd_(end_) {
        if (room > QsoLine::kCapacity - line.size_) throw std::length_error("QSO line full");
        roomEnd_ += room;
    }

    std::size_t Size() const { return static_cast<std::size_t>(end_ - text_); }

    // Appends " <TAG:count>value".
    void AppendField(const FieldTag& tag, std::string_view value) {
        char* out = AppendFrame(tag, value.size());
        std::memcpy(out, value.data(), value.size());
        end_ = out + value.size();
    }

    // How far past its end a value handed to AppendReadAheadField may be read.
    static constexpr std::size_t kValueReadAhead = 16;

    // Appends " <TAG:count>value" for a value followed in memory by at least
    // kValueReadAhead bytes that may be read: it is copied in whole pieces of
    // that size, the first with no test of its size, as most values fit in
    // one. What lands past its end is overwritten by what follows; the
    // line's room past its capacity holds it.
    //
    // A caller that knows its values are at most `Longest` bytes says so, and
    // the count is then written with no test of its size where `Longest` lies
    // below 1000.
    template <std::size_t Longest = std::numeric_limits<std::size_t>::max()>
    void AppendReadAheadField(const FieldTag& tag, std::string_view value) {
        char* out = AppendFrame<Longest>(tag, value.size());
        std::memcpy(out, value.data(), kValueReadAhead);
        for (std::size_t i = kValueReadAhead; i < value.size(); i += kValueReadAhead)
            std::memcpy(out + i, value.data() + i, kValueReadAhead);
        end_ = out + value.size();
    }

    void Finish() { line_.size_ = Size(); }

private:
    // Writes " <TAG:count>" for a value of `size` bytes; returns where the
    // value goes. Always inline: left to itself, the compiler stopped taking
    // AppendReadAheadField inline in the field chain's walk, and the walk
    // cost a quarter more instructions.
    template <std::size_t Longest = std::numeric_limits<std::size_t>::max()>
    [[gnu::always_inline]] char* AppendFrame(const FieldTag& tag, std::size_t size) {
        // Within the room the writer took (a caller's fault otherwise, which
        // the checked builds catch): the line's end then stays within its
        // capacity, and what lands past it within the room after it.
        assert(size <= static_cast<std::size_t>(roomEnd_ - end_) &&
               static_cast<std::size_t>(roomEnd_ - end_) - size >= QsoLine::kFieldFrame);
        std::memcpy(end_, tag.text, FieldTag::kRoom);  // the whole room: what follows the tag is overwritten next
        return QsoLine::AppendCountAndClose<Longest>(end_ + tag.size, size);
    }

    QsoLine& line_;
    char* text_;
    char* end_;
    char* roomEnd_;
};

inline void QsoLine::AppendField(const FieldTag& tag, std::string_view value) {
    // A view's size is far below the top of size_t: the sum cannot wrap.
    FieldWriter writer(*this, kFieldFrame + value.size());
    writer.AppendField(tag, value);
    writer.Finish();
}

// The record line being built, the sink it goes to and the count of lines.
struct AdifOutput {
    explicit AdifOutput(LineSink& lineSink) : sink(lineSink) {}

    QsoLine qsoLine;
    LineSink& sink;
    std::int64_t qsoCount = 0;
};

// What ends every record line.
inline constexpr std::string_view kRecordEnd = " <EOR>\r\n";

// Ends the line with " <EOR>", writes it with its CR LF and counts it.
inline void WriteQsoLine(AdifOutput& output) {
    output.qsoLine.Append(kRecordEnd);
    const std::string_view line = output.qsoLine.View();
    output.sink.WriteLine(line.data(), line.size());
    output.qsoLine.RemoveSuffix(2);  // the line keeps its text, without the CR LF
    output.qsoCount += 1;
}

}  // namespace tolvane::adif
