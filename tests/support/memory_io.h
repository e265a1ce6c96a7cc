// In-memory stand-ins for the source file and the output file, so the
// scanner and the field chain can be driven without touching the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"

namespace tolvane::testing {

// Delivers the bytes in requests of at most `max`, like a file read in sequence.
class MemorySource final : public isd::BlockSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int ReadBlock(std::uint8_t* buffer, int max) override {
        const std::size_t left = bytes_.size() - offset_;
        const int count = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(max)));
        if (count > 0) std::memcpy(buffer, bytes_.data() + offset_, static_cast<std::size_t>(count));
        offset_ += static_cast<std::size_t>(count);
        ++reads_;
        return count;
    }
    int reads() const { return reads_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    int reads_ = 0;
};

// Keeps every line handed to it, CR LF included.
class MemorySink final : public adif::LineSink {
public:
    void WriteLine(const char* bytes, std::size_t size) override { lines.emplace_back(bytes, size); }
    std::vector<std::string> lines;
};

// Everything one in-memory salvage needs, and its outcome.
struct MemorySalvage {
    MemorySink sink;
    adif::AdifOutput output{sink};
    isd::ScanState state;

    void Run(std::vector<std::uint8_t> bytes, char decimalSymbol = '.') {
        MemorySource source(std::move(bytes));
        convert::FieldChain chain(decimalSymbol, output);
        isd::ScanSource(source, state, chain, nullptr);
    }
};

}  // namespace tolvane::testing
