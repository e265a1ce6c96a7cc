// The ADIF output: a three-line header, then one record per line. Every line
// reaches the system at once (open, write, close), so the file on disk is
// always complete up to its last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::adif {

extern const std::string_view kHeaderLines[3];  // without their CR LF

// Where finished record lines go. The file-backed one is what a run uses;
// tests and the fuzzer hold lines in memory.
class LineSink {
public:
    virtual ~LineSink() = default;
    // One whole line, its CR LF included, handed over with one request.
    virtual void WriteLine(const char* bytes, std::size_t size) = 0;
};

// Appends each line to an existing file: open, one write, close.
class AdifFileSink final : public LineSink {
public:
    explicit AdifFileSink(std::string path) : path_(std::move(path)) {}
    void WriteLine(const char* bytes, std::size_t size) override;

private:
    std::string path_;
};

// Creates the output file, or empties it, and writes the header.
void WriteAdifHeader(const std::string& outputName);

// The record line being built, the sink it goes to and the count of lines.
struct AdifOutput {
    explicit AdifOutput(LineSink& lineSink) : sink(lineSink) { qsoLine.reserve(kLineCapacity); }

    // Large enough for the longest line the field limits let through, so a
    // run never grows it.
    static constexpr std::size_t kLineCapacity = 32 * 1024;

    std::string qsoLine;
    LineSink& sink;
    std::int32_t qsoCount = 0;
};

// Appends " <TAG:count>value" (the tag given with its leading blank and colon).
inline void AppendField(std::string& line, std::string_view tag, std::string_view value) {
    char count[12];
    int digits = 0;
    std::size_t n = value.size();
    do {
        count[sizeof count - 1 - digits++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    line.append(tag);
    line.append(count + sizeof count - digits, static_cast<std::size_t>(digits));
    line.push_back('>');
    line.append(value);
}

// Ends the line with " <EOR>", writes it with its CR LF and counts it.
void WriteQsoLine(AdifOutput& output);

}  // namespace tolvane::adif
