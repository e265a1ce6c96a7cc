// The platform layer in a browser tab, built with emscripten for the page's
// worker. There is no file system to speak of: the source is the File the
// user chose, read by the worker in slices (app/web/worker.js), and each
// output is a stream of chunks that the worker keeps as Blobs for the page. So the memory a run
// needs stays the same whatever the size of the log: one slice of the source
// and one chunk per output.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/io_failure.h"
#include "platform/platform.h"
#include "platform/web/web_files.h"

// The worker's side (app/web/worker_library.js).
extern "C" {
// The chosen File's size in bytes, or a negative code of the failure.
double TolvaneSourceSize();
// Reads up to `size` bytes of the chosen File from `offset` into `buffer`:
// the count read (0 at the end), or a negative code of the failure.
int TolvaneReadSource(double offset, std::uint8_t* buffer, int size);
// The output `name` starts afresh: chunks handed over before are dropped.
void TolvaneOutputStarted(const char* name);
// Hands the page the next `size` bytes of the output `name`.
void TolvaneOutputChunk(const char* name, const char* data, std::size_t size);
// The decimal symbol of the browser's language, as a character code.
int TolvaneRegionalDecimalSymbol();
}

namespace tolvane::platform {
namespace {

// The failures the worker tells apart when it reads the File.
constexpr int kFileMissing = -1;     // the file is gone since it was chosen
constexpr int kFileUnreadable = -2;  // changed since it was chosen, or not to be read

// Large slices keep the calls into the worker few; large chunks keep the
// Blobs the worker makes of them few.
constexpr std::size_t kSliceSize = 4 << 20;
constexpr std::size_t kChunkSize = 1 << 20;

struct SourceSlice {
    std::string name;
    std::vector<std::uint8_t> bytes;
    double nextOffset = 0;  // where the next slice starts in the File
    std::size_t filled = 0;
    std::size_t used = 0;
};

struct OutputStream {
    std::string name;
    std::vector<char> pending;  // reserved to kChunkSize: appending never allocates
};

SourceSlice& Source() {
    static SourceSlice source;
    return source;
}

std::vector<OutputStream>& Outputs() {
    static std::vector<OutputStream> outputs;
    return outputs;
}

OutputStream* FindOutput(const std::string& name) {
    for (auto& output : Outputs()) {
        if (output.name == name) return &output;
    }
    return nullptr;
}

void CheckSourceName(const std::string& path) {
    if (path != Source().name) ThrowIoError(kFileMissing, path);
}

void Flush(OutputStream& output) {
    if (output.pending.empty()) return;
    TolvaneOutputChunk(output.name.c_str(), output.pending.data(), output.pending.size());
    output.pending.clear();
}

OutputStream& StartOutput(const std::string& name) {
    OutputStream* output = FindOutput(name);
    if (output == nullptr) {
        output = &Outputs().emplace_back();
        output->name = name;
        output->pending.reserve(kChunkSize);
    }
    output->pending.clear();
    TolvaneOutputStarted(name.c_str());
    return *output;
}

void Append(OutputStream& output, const char* data, std::size_t size) {
    if (output.pending.size() + size > kChunkSize) Flush(output);
    if (size >= kChunkSize) {
        TolvaneOutputChunk(output.name.c_str(), data, size);
        return;
    }
    output.pending.insert(output.pending.end(), data, data + size);
}

// Reads the next slice of the source; false at its end.
bool FillSlice() {
    SourceSlice& source = Source();
    const int got = TolvaneReadSource(source.nextOffset, source.bytes.data(), static_cast<int>(source.bytes.size()));
    if (got < 0) ThrowIoError(got, source.name);
    source.nextOffset += got;
    source.filled = static_cast<std::size_t>(got);
    source.used = 0;
    return got > 0;
}

}  // namespace

namespace web {

void BeginRun(const std::string& sourceName) {
    SourceSlice& source = Source();
    source.name = sourceName;
    source.bytes.resize(kSliceSize);
    Outputs().clear();
}

void FlushOutputs() {
    for (auto& output : Outputs()) Flush(output);
}

}  // namespace web

std::string IoErrorText(int code, const std::string& /*path*/) {
    switch (code) {
    case kFileMissing: return IoFailureText(IoFailure::FileNotFound, code);
    case kFileUnreadable: return IoFailureText(IoFailure::AccessDenied, code);
    default: return IoFailureText(IoFailure::Other, -code);
    }
}

void ThrowIoError(int code, const std::string& path) { throw RunError(IoErrorText(code, path), path); }

void ThrowAccessDenied(const std::string& path) { ThrowIoError(kFileUnreadable, path); }

EntryKind KindOf(const std::string& path) {
    if (path == Source().name || FindOutput(path) != nullptr) return EntryKind::RegularFile;
    return EntryKind::Missing;
}

// There are no handles of a system here: a FileHandle only marks a file as
// open, with a value that no system gives a handle (0 is standard input on
// POSIX, and -1 marks a closed FileHandle).
constexpr std::intptr_t kOpenMark = std::numeric_limits<std::intptr_t>::max();

void FileHandle::Close(const std::string& /*path*/) { value_ = kNone; }

void FileHandle::CloseQuietly() noexcept { value_ = kNone; }

void SourceFile::Open(const std::string& path) {
    path_ = path;
    CheckSourceName(path);
    SourceSlice& source = Source();
    source.nextOffset = 0;
    source.filled = 0;
    source.used = 0;
    handle_ = FileHandle(kOpenMark);
}

// The page carves nothing: an image is read as a log would be.
void SourceFile::OpenImage(const std::string& path) { Open(path); }

std::int64_t SourceFile::Size() {
    const double size = TolvaneSourceSize();
    if (size < 0) ThrowIoError(static_cast<int>(size), path_);
    return static_cast<std::int64_t>(size);
}

int SourceFile::Read(std::uint8_t* buffer, int max) {
    SourceSlice& source = Source();
    int delivered = 0;
    while (delivered < max) {
        if (source.used == source.filled && !FillSlice()) break;
        const std::size_t count = std::min(static_cast<std::size_t>(max - delivered), source.filled - source.used);
        std::memcpy(buffer + delivered, source.bytes.data() + source.used, count);
        source.used += count;
        delivered += static_cast<int>(count);
    }
    return delivered;
}

void SourceFile::Close() { handle_ = FileHandle(); }

void WrittenFile::Create(const std::string& path) {
    path_ = path;
    StartOutput(path);
    handle_ = FileHandle(kOpenMark);
}

void WrittenFile::Write(const char* data, std::size_t size) {
    OutputStream* output = FindOutput(path_);
    if (output == nullptr) ThrowIoError(kFileMissing, path_);
    Append(*output, data, size);
    size_ += static_cast<std::int64_t>(size);
}

void WrittenFile::Close() { handle_ = FileHandle(); }

SystemName::SystemName(std::string path) : path_(std::move(path)) {}

void ClaimGuard::Release() noexcept { held_ = 0; }  // no guard here: nothing else writes the page's outputs

void AppendAndClose(const SystemName& name, const char* data, std::size_t size) {
    const std::string& path = name.Path();
    // As elsewhere, an output that was never created is not made here.
    OutputStream* output = FindOutput(path);
    if (output == nullptr) ThrowIoError(kFileMissing, path);
    Append(*output, data, size);
}

// Only this run writes its outputs: they live in the page, not in a file
// system that another run could name, and there is no earlier file to keep.
// Nothing to lock, nothing to put in place, nothing to flush: the page holds
// every chunk handed to it.
OutputClaim::~OutputClaim() = default;
void OutputClaim::Take(const std::string& path, std::string_view mark) {
    path_ = path;
    Append(StartOutput(path), mark.data(), mark.size());
    created_ = true;
    handle_ = FileHandle(kOpenMark);
}
void OutputClaim::AppendUnderName(const SystemName& name, const char* data, std::size_t size) {
    AppendAndClose(name, data, size);
}
void OutputClaim::Write(const char* data, std::size_t size) {
    OutputStream* output = FindOutput(path_);
    if (output == nullptr) ThrowIoError(kFileMissing, path_);
    Append(*output, data, size);
}
void OutputClaim::Place() { placed_ = true; }
bool OutputClaim::StillUnderItsName() const { return FindOutput(path_) != nullptr; }
void OutputClaim::SyncToDevice() {}
void OutputClaim::Release() { handle_ = FileHandle(); }
void OutputClaim::Withdraw() noexcept {}

void WrittenFile::SyncToDevice() {}

bool DenotesStandardStream(const std::string& /*path*/) { return false; }

// Only the run's own source and outputs have names here, and an output is
// never there before its run makes it.
std::string ReadFileStart(const std::string& path, std::size_t /*max*/) { ThrowIoError(kFileMissing, path); }

// A run in a tab is stopped by the page ending its worker, which keeps what
// the run handed over; a request of the program's own is noted all the same.
namespace {
StopRequest gStopRequest = StopRequest::None;
}  // namespace
StopRequestWatch::StopRequestWatch() { gStopRequest = StopRequest::None; }
StopRequestWatch::~StopRequestWatch() = default;
StopRequest StopRequested() { return gStopRequest; }
void RequestStop() {
    if (gStopRequest == StopRequest::None) gStopRequest = StopRequest::Interrupt;
}

void ReportFileSizeLimitAsError() {}

void ReportClosedPipesAsErrors() {}

bool SameFile(const std::string& a, const std::string& b) { return a == b && KindOf(a) != EntryKind::Missing; }

RegionalSymbol ReadRegionalDecimalSymbol() {
    const int symbol = TolvaneRegionalDecimalSymbol();
    if (symbol == '.' || symbol == ',') return {static_cast<char>(symbol), false};
    return {'.', true};
}

bool IsPathSeparator(char c) { return c == '/'; }

bool IsSystemHelpSwitch(const std::string& /*argument*/) { return false; }

bool StderrIsTerminal() { return false; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void RestrictLibrarySearch() {}

int AnsiCodePage() { return 0; }  // no ANSI code page in a browser tab: the log's is named, or Windows-1252

}  // namespace tolvane::platform
