// What the benchmarks read from and write to instead of files: a log held in
// memory, handed out as a file's reads hand it out, and a sink that keeps
// only the size of the lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "adif/adif_writer.h"
#include "isd/block_scanner.h"

namespace tolvane::bench {

// Gives the bytes as the system gives a file's: copied into the reader's
// piece, without a copy of the whole log first.
class ViewSource final : public isd::BlockSource {
public:
    explicit ViewSource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    int ReadBlock(std::uint8_t* buffer, int max) override {
        const std::size_t count = std::min(bytes_.size() - offset_, static_cast<std::size_t>(max));
        std::memcpy(buffer, bytes_.data() + offset_, count);
        offset_ += count;
        return static_cast<int>(count);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t offset_ = 0;
};

// Takes each line as the file would, and keeps only its size.
class CountingSink final : public adif::LineSink {
public:
    void WriteLine(const char* /*bytes*/, std::size_t size) override { bytes += size; }
    std::size_t bytes = 0;
};

}  // namespace tolvane::bench
