// Checks of the salvage's output shared by the tests and the fuzz target: a
// record line parsed field by field, where each tag's count says how many
// bytes of data follow, so data may hold any byte (CR LF, "<", ">") and a
// line can only be told apart from the next by its counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif_writer.h"
#include "isd/block_scanner.h"

namespace tolvane::testing {

namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsTagChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Reads a count at `at` up to the ">"; -1 when it is no plain decimal count.
inline long ReadCount(std::string_view line, std::size_t& at) {
    const std::size_t start = at;
    long value = 0;
    while (at < line.size() && IsDigit(line[at]) && at - start < 6) value = value * 10 + (line[at++] - '0');
    if (at == start || at >= line.size() || line[at] != '>') return -1;
    if (line[start] == '0' && at - start > 1) return -1;  // no leading zeros
    ++at;
    return value;
}

inline bool AllDigits(std::string_view text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

}  // namespace detail

// The end of a record line, from its record end to its line end.
constexpr std::string_view kLineEnd = " <EOR>\r\n";

// Parses one record line from `at`: the date field in its first column, the
// time of day, then " <TAG:count>data" pieces up to " <EOR>" CR LF. On
// success `at` is moved past the line and "" is returned; otherwise the
// fault, with the offset where it lies.
inline std::string ParseRecordLine(std::string_view text, std::size_t& at) {
    using detail::ReadCount;
    auto fault = [&](const char* what, std::size_t where) {
        return std::string(what) + " at offset " + std::to_string(where);
    };
    std::size_t pos = at;
    constexpr std::string_view kDate = "<QSO_DATE:";
    if (text.substr(pos, kDate.size()) != kDate) return fault("no date field in column 1", pos);
    pos += kDate.size();
    long count = ReadCount(text, pos);
    if (count < 1 || pos + count > text.size()) return fault("bad date count", pos);
    if (!detail::AllDigits(text.substr(pos, count))) return fault("date value not digits", pos);
    pos += count;
    constexpr std::string_view kTime = " <TIME_ON:6>";
    if (text.substr(pos, kTime.size()) != kTime) return fault("no time of day second", pos);
    pos += kTime.size();
    if (pos + 6 > text.size() || !detail::AllDigits(text.substr(pos, 6))) return fault("time not six digits", pos);
    pos += 6;
    while (true) {
        if (text.substr(pos, kLineEnd.size()) == kLineEnd) {
            at = pos + kLineEnd.size();
            return "";
        }
        if (text.substr(pos, 2) != " <") return fault("no field or record end", pos);
        pos += 2;
        const std::size_t nameStart = pos;
        while (pos < text.size() && detail::IsTagChar(text[pos])) ++pos;
        if (pos == nameStart || pos >= text.size() || text[pos] != ':') return fault("bad tag name", nameStart);
        ++pos;
        count = ReadCount(text, pos);
        if (count < 0) return fault("bad count", pos);
        if (pos + static_cast<std::size_t>(count) > text.size()) return fault("count runs past the line", pos);
        pos += static_cast<std::size_t>(count);
    }
}

// "" when `line` is exactly one well-formed record line.
inline std::string CheckRecordLine(std::string_view line) {
    std::size_t at = 0;
    std::string fault = ParseRecordLine(line, at);
    if (fault.empty() && at != line.size()) fault = "bytes after the line end at offset " + std::to_string(at);
    return fault;
}

// "" when every line handed to the sink is one well-formed record line and
// their number is the count of lines written.
inline std::string CheckSalvageLines(const std::vector<std::string>& lines, std::int64_t qsoCount) {
    if (lines.size() != static_cast<std::size_t>(qsoCount))
        return std::to_string(lines.size()) + " lines but QsoCount " + std::to_string(qsoCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string fault = CheckRecordLine(lines[i]);
        if (!fault.empty()) return "line " + std::to_string(i + 1) + ": " + fault;
    }
    return "";
}

// "" when the lines are well formed and agree with the count of lines and
// with how the record starts ended: every complete or cut-short record wrote
// exactly one line, a record dropped for its date none.
inline std::string CheckSalvageOutcome(const std::vector<std::string>& lines, std::int64_t qsoCount,
                                       const isd::SalvageCounts& counts) {
    if (counts.complete + counts.cutShort != qsoCount)
        return std::to_string(counts.complete) + " complete and " + std::to_string(counts.cutShort) +
               " cut short, but QsoCount " + std::to_string(qsoCount);
    return CheckSalvageLines(lines, qsoCount);
}

// The three header lines, each with its CR LF.
inline std::string AdifHeaderText() {
    std::string header;
    for (std::string_view line : adif::kHeaderLines) {
        header.append(line);
        header.append("\r\n");
    }
    return header;
}

}  // namespace tolvane::testing
