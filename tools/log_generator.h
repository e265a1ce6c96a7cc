// The sample-log generator: ISD logs made from a seed, for tests, benchmarks
// and demonstrations. The same options give the same bytes on every platform
// and with every standard library, whether the log is made in memory or
// written to a file piece by piece.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tolvane::tools {

enum class LogKind {
    Realistic,  // well-formed QSO records, back to back, many across block boundaries
    Damaged,    // a realistic log with damage laid on a share of its records
    Noise,      // random bytes, rich in 0xFE
};

struct LogOptions {
    std::uint64_t seed = 1;
    LogKind kind = LogKind::Realistic;
    std::int64_t targetBytes = std::int64_t{64} * 1024;  // the log's exact size
    char decimalSymbol = '.';                            // decimal mark of the date and TIME_OFF texts
    int damagePercent = 8;                               // Damaged: share of records that get damage, 0 to 100
    // The log as a disk or a damaged file holds it: the first `lostHeadBytes`
    // bytes of the log of `targetBytes` left out (a log that lost its head),
    // and `offsetInImage` zero bytes in front of what is left (a log at that
    // offset of a disk image).
    std::int64_t lostHeadBytes = 0;
    std::int64_t offsetInImage = 0;
    // Keep record lengths whose low byte is a blank, which the scanner reads
    // short: clean logs avoid them, as such a record reads otherwise where
    // it lies across a block's end; asked for to count how often that is.
    bool blankRecordLengths = false;
};

// What went into a log.
struct LogSummary {
    std::int64_t bytes = 0;       // of the log as made, before its head is left out or it is placed in an image
    std::int64_t records = 0;     // records begun, damaged ones included
    std::int64_t straddling = 0;  // records the scanner reassembles from two blocks, in the log as made
    std::int64_t damaged = 0;     // records that got damage
};

std::vector<std::uint8_t> GenerateLog(const LogOptions& options);
std::vector<std::uint8_t> GenerateLog(const LogOptions& options, LogSummary& summary);

// Writes the log to `out` as it is made, so that its size is bounded by the
// disk only. Throws RunError when a write fails.
void WriteLog(const LogOptions& options, std::FILE* out);
void WriteLog(const LogOptions& options, std::FILE* out, LogSummary& summary);

}  // namespace tolvane::tools
