#include "app/recovery_run.h"

#include <memory>

#include "adif/adif_writer.h"
#include "platform/platform.h"

namespace tolvane::app {
namespace {

constexpr std::int64_t kProgressUnit = 128;

// The source file as the scanner reads it.
class FileBlockSource final : public isd::BlockSource {
public:
    explicit FileBlockSource(platform::SourceFile& file) : file_(file) {}
    int ReadBlock(std::uint8_t* buffer, int max) override { return file_.Read(buffer, max); }

private:
    platform::SourceFile& file_;
};

// The bar counts the bytes read so far in units of 128 bytes, so it is full
// exactly when the whole file has been read.
class BarProgress final : public isd::ScanProgress {
public:
    explicit BarProgress(RunFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    void BytesScanned(std::int64_t total) override { frontEnd_.SetProgressPosition(total / kProgressUnit); }

private:
    RunFrontEnd& frontEnd_;
};

}  // namespace

std::string CompletionText(std::int32_t QsoCount) {
    return std::to_string(QsoCount) + " QSOs were recovered and saved in the ADIF file.";
}

std::string ShownErrorText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
    return text;
}

std::string DeriveOutputName(const std::string& sourceName) {
    std::size_t nameStart = sourceName.size();
    while (nameStart > 0 && !platform::IsPathSeparator(sourceName[nameStart - 1])) --nameStart;
    const std::size_t dot = sourceName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? sourceName.substr(0, dot) : sourceName) + ".adi";
}

RunOutcome RecoveryRun(const RunRequest& request, RunFrontEnd& frontEnd) {
    RunOutcome outcome;
    // 1-2. Both names must be set.
    if (request.sourceName.empty()) {
        frontEnd.ShowErrorMessage("No source file set!");
        return outcome;
    }
    if (request.outputName.empty()) {
        frontEnd.ShowErrorMessage("No output file set!");
        return outcome;
    }
    // Writing the output would empty the source: refuse before touching either.
    if (platform::SameFile(request.sourceName, request.outputName)) {
        frontEnd.ShowErrorMessage("The output file must not be the source file!");
        return outcome;
    }

    // 3-4. The source is only ever read; it is made writable as the log's
    // owner program expects, without checking the outcome.
    platform::ClearReadOnly(request.sourceName);

    // 5. Size the source for the progress bar.
    platform::SourceFile SourceFile;
    SourceFile.Open(request.sourceName);
    frontEnd.SetProgressMaximum(SourceFile.Size() / kProgressUnit);
    SourceFile.Close();

    // 6-7. Show the bar; write the header.
    frontEnd.ShowProgress();
    adif::WriteAdifHeader(request.outputName);

    // 8-9. Open the source for the scan; the counters start at zero.
    SourceFile.Open(request.sourceName);
    adif::AdifFileSink OutFile(request.outputName);
    adif::AdifOutput output(OutFile);
    auto state = std::make_unique<isd::ScanState>();

    // 10. Scan the whole source.
    FileBlockSource blocks(SourceFile);
    BarProgress progress(frontEnd);
    convert::ChainContext chain{request.DecimalSymbol, output};
    isd::ScanSource(blocks, *state, chain, &progress);

    // 11-13. Close the source, hide the bar, report the count.
    SourceFile.Close();
    frontEnd.HideProgress();
    outcome.finished = true;
    outcome.QsoCount = output.QsoCount;
    outcome.counts = state->counts;
    frontEnd.ShowCompletion(CompletionText(output.QsoCount));
    return outcome;
}

}  // namespace tolvane::app
