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
#include "support/straightforward.h"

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

// Hands each record on without the zeros known after its area, so that the
// decoder checks every byte it reads: the way that reading a record straight
// from memory must agree with.
class EveryReadChecked final : public isd::RecordDecoder {
public:
    explicit EveryReadChecked(isd::RecordDecoder& decoder) : decoder_(decoder) {}
    isd::RecordReport Decode(const isd::RecordStart& record) override {
        isd::RecordStart checked = record;
        checked.area = record.area.WithoutZerosAfter();
        return decoder_.Decode(checked);
    }

private:
    isd::RecordDecoder& decoder_;
};

// How the records of a salvage are decoded: by the field chain as a run
// decodes them, by the chain with every byte checked, or by the chain done
// the straightforward way (testing::StraightforwardChain), which every fast
// path of the chain must agree with.
enum class RecordReads { AsTheRunReadsThem, EveryReadChecked, Straightforward };

// Everything one in-memory salvage needs, and its outcome.
struct MemorySalvage {
    MemorySink sink;
    adif::AdifOutput output{sink};
    isd::ScanState state;
    int sourceReads = 0;  // the one that delivers nothing included

    void Run(std::vector<std::uint8_t> bytes, char decimalSymbol = '.',
             RecordReads reads = RecordReads::AsTheRunReadsThem) {
        MemorySource source(std::move(bytes));
        convert::FieldChain chain(decimalSymbol, output);
        EveryReadChecked checked(chain);
        StraightforwardChain straightforward(decimalSymbol, sink);
        isd::RecordDecoder* decoder = &chain;
        if (reads == RecordReads::EveryReadChecked) decoder = &checked;
        if (reads == RecordReads::Straightforward) decoder = &straightforward;
        isd::ScanSource(source, state, *decoder, nullptr);
        sourceReads = source.reads();
    }
};

}  // namespace tolvane::testing
