// The source of a run: opened as a log or as a disk image, read a block at
// a time, and the decimal symbol and code page its texts are read with.
#pragma once

#include <optional>

#include "convert/code_page.h"
#include "isd/block_scanner.h"
#include "isd/piece_blocks.h"
#include "platform/platform.h"
#include "run/run_outcome.h"
#include "run/run_request.h"

namespace tolvane::run {

namespace detail {

// The source file as the scanner reads it.
class FileBlockSource final : public isd::BlockSource {
public:
    explicit FileBlockSource(platform::SourceFile& file) : file_(file) {}
    int ReadBlock(std::uint8_t* buffer, int max) override { return file_.Read(buffer, max); }

private:
    platform::SourceFile& file_;
};

}  // namespace detail

// The source as the scanner reads it: a log a block at a time; a disk image
// in large pieces, served in the same blocks.
class SourceBlocks final : public isd::BlockSource {
public:
    SourceBlocks(platform::SourceFile& file, bool inPieces) : file_(file) {
        if (inPieces) pieces_.emplace(file_);
    }
    int ReadBlock(std::uint8_t* buffer, int max) override {
        return pieces_ ? pieces_->ReadBlock(buffer, max) : file_.ReadBlock(buffer, max);
    }

private:
    detail::FileBlockSource file_;
    std::optional<isd::BlocksFromPieces> pieces_;
};

// A reading of the source stops when the user asked the program to stop.
// The reading that learns the decimal symbol shows no progress.
class StopCheck : public isd::ScanProgress {
public:
    void BytesScanned(std::int64_t /*total*/) override {}
    bool StopRequested() override { return platform::StopRequested() != platform::StopRequest::None; }
};

// A carve opens a disk too, where the system allows it.
void OpenSource(const RunRequest& request, platform::SourceFile& file);

// The named symbol; else the one most of the log's date texts read with;
// else, when they do not tell, the regional one, read from the start of
// the open source.
DecimalSymbolChoice ChooseDecimalSymbol(const RunRequest& request, platform::SourceFile& source);

// The code page of the strict form: the named one; else the system's ANSI
// code page where Tolvane knows it, else Windows-1252.
convert::CodePage CodePageOf(const RunRequest& request);

}  // namespace tolvane::run
