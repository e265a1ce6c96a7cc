// The recovery run: one source log in, one ADIF file out, and on request a
// salvage report. The window and the command-line tool are thin front ends
// over this one run.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/carve_lines.h"
#include "app/salvage_report.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"

namespace tolvane::app {

// What a run asks of its front end.
class RunFrontEnd {
public:
    virtual ~RunFrontEnd() = default;
    virtual void ShowErrorMessage(const std::string& text) = 0;  // a refusal, before anything is touched
    virtual void ShowCompletion(const std::string& text) = 0;    // the count of lines written
    virtual void SetProgressMaximum(std::int64_t maximum) = 0;
    virtual void ShowProgress() = 0;
    virtual void SetProgressPosition(std::int64_t position) = 0;
    virtual void HideProgress() = 0;
};

struct RunRequest {
    std::string sourceName;
    std::string outputName;
    std::string reportName;                  // empty: no report
    std::optional<char> namedDecimalSymbol;  // none: the run learns it from the log
    char regionalDecimalSymbol = '.';        // kept when the log does not tell
    // A carve: the source is a disk image or a disk, read in large pieces;
    // each QSO is written once, and lines that are no QSOs are rejected.
    bool carve = false;
};

// Where the decimal symbol of a run's date texts came from.
enum class SymbolSource {
    Named,     // the request named it
    FromLog,   // more of the log's date texts read with it than with the other
    Regional,  // the log did not tell: the regional setting
};

struct DecimalSymbolChoice {
    char symbol = '.';
    SymbolSource source = SymbolSource::Regional;
    // Date texts that read as a day value with "." only, and with "," only.
    std::int64_t pointVotes = 0;
    std::int64_t commaVotes = 0;
};

struct RunOutcome {
    bool finished = false;  // false when the run was refused at its start
    std::int64_t qsoCount = 0;
    isd::SalvageCounts counts;
    std::int64_t sourceBytes = 0;        // read by the scan
    std::int64_t sourceSizeAtStart = 0;  // measured before it
    // The scan read fewer bytes than the log held at the start: another
    // program cut it short meanwhile, and the QSOs past the cut are missing.
    bool sourceShrank = false;
    DecimalSymbolChoice decimalSymbol;
    // Records dropped for their date that the other decimal symbol reads.
    std::int64_t droppedReadableWithOtherSymbol = 0;
    // Set when the user asked the program to stop: the scan ended after the
    // line in hand, with every line written so far whole in the output and
    // the report.
    platform::StopRequest stopRequest = platform::StopRequest::None;
    ReportStop report;  // a report that could not be written to the end
    CarveCounts carve;  // a carve's: qsoCount is its lines written
};

// The completion text for a count of lines.
std::string CompletionText(std::int64_t qsoCount);

// The completion shown at the end of a run: the count of lines, and a second
// sentence when the log shrank while it was read.
std::string CompletionText(const RunOutcome& outcome);

// The sentence that says the log shrank while it was read.
inline constexpr const char* kSourceShrankText =
    "The log shrank while it was read: the QSOs past the point where it was cut are missing.";

// The symbol that would have saved the records dropped for their date, when
// they are too many to be chance: at least 10, and at least 5% of the lines
// written. None otherwise.
std::optional<char> SymbolThatWouldSaveMore(const RunOutcome& outcome);

// Runs one recovery. A failed file operation throws RunError with the text to
// show; the lines (and report rows) written before it stay in their files,
// each file ends with a whole line, and no file is left open. A report that
// cannot be written any more does not end the run: RunOutcome::report says
// where it stopped. Nothing is touched before every name has passed its
// checks, and the source is only ever read.
RunOutcome RecoveryRun(const RunRequest& request, RunFrontEnd& frontEnd);

// The text of an error as it is shown: a full stop is added when the last
// character sorts after ".".
std::string ShownErrorText(const std::string& text);

// A failed run's error as a line of text: "FILE: Reason.", and what else is
// known of the cause.
std::string ErrorLineWithFile(const std::exception& error);

// The output name derived from a source name: its folder, and its file name
// with the extension (from the last ".") replaced by ".adi".
std::string DeriveOutputName(const std::string& sourceName);

}  // namespace tolvane::app
