// The recovery run: one source log in, one ADIF file out, and on request a
// salvage report. The window and the command-line tool are thin front ends
// over this one run; what they show of it is composed in run_summary.h.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "convert/code_page.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"
#include "run/carve_lines.h"
#include "run/lost_stretches.h"
#include "run/salvage_report.h"

namespace tolvane::run {

// What a run asks of its front end.
class RunFrontEnd {
public:
    // The bar's maximum and its positions count the source's bytes in units
    // of this many: the maximum is the size at the start / kProgressUnit,
    // each position the bytes read so far / kProgressUnit.
    static constexpr std::int64_t kProgressUnit = 128;

    virtual ~RunFrontEnd() = default;
    virtual void ShowErrorMessage(const std::string& text) = 0;  // a refusal, before anything is touched
    virtual void ShowCompletion(const std::string& text) = 0;    // the count of lines written
    virtual void SetProgressMaximum(std::int64_t maximum) = 0;
    virtual void ShowProgress() = 0;
    virtual void SetProgressPosition(std::int64_t position) = 0;
    virtual void HideProgress() = 0;
    // An existing file under an output's name that Tolvane did not write:
    // replace it? `question` names it. A front end that cannot ask (a batch
    // run) says no, as it does by default; the run is then refused.
    virtual bool AskToReplace(const std::string& /*question*/) { return false; }
    // The QSO lines written so far, told just before each SetProgressPosition.
    virtual void SetQsosFound(std::int64_t /*count*/) {}
};

// The form of the ADIF file: the salvage's own, byte for byte as it has
// always been (for going back into Logger32), or the strict ADIF 3 form
// that other loggers and LoTW's signing tool take whole (convert/strict_line.h).
enum class AdifForm { AsItWas, Strict };

struct RunRequest {
    std::string sourceName;
    std::string outputName;
    std::string reportName;                  // empty: no report
    std::optional<char> namedDecimalSymbol;  // none: the run learns it from the log
    char regionalDecimalSymbol = '.';        // kept when the log does not tell
    // Name the ADIF lines of the QSOs around each stretch with no readable
    // QSO (for the map and a verbose summary), which costs a look at every
    // line's bytes; a report names them in any case.
    bool nameAdifLines = false;
    // A carve: the source is a disk image or a disk, read in large pieces;
    // each QSO is written once, and lines that are no QSOs are rejected.
    bool carve = false;
    std::string mapName{};  // empty: no map of the log
    AdifForm form = AdifForm::AsItWas;
    // The code page the log's 8-bit text is read in for the strict form;
    // none: the system's ANSI code page where it has one Tolvane knows, else
    // Windows-1252.
    std::optional<convert::CodePage> codePage = std::nullopt;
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
    // The date and TIME_OFF texts that did not read with the run's decimal
    // symbol and were read with the other.
    convert::OtherSymbolReadings readWithOtherSymbol;
    // Set when the user asked the program to stop: the scan ended after the
    // line in hand, with every line written so far whole in the output and
    // the report; or, asked before the first line, nothing was replaced.
    platform::StopRequest stopRequest = platform::StopRequest::None;
    // The new output took the output's name (a run stopped before its first
    // line leaves an existing output, and report, as they were).
    bool outputWritten = false;
    ReportStop report;  // a report that could not be written to the end
    // What of the files it replaced the new ones could not be given:
    // "NAME: its owner and group could not be kept".
    std::vector<std::string> notKept;
    // The stretches with no readable QSO, and what the log's map is drawn
    // from. Complete only when the run was not stopped.
    LostStretches lost;
    // A normal run's lines that a carve would reject, or with a control byte
    // in a value: written all the same, and marked in the report.
    SuspectCounts suspect;
    bool carved = false;  // the run was a carve
    CarveCounts carve;    // a carve's: qsoCount is its lines written
    AdifForm form = AdifForm::AsItWas;
    convert::CodePage codePage = convert::kDefaultCodePage;  // the strict form's
    convert::StrictCounts strict;                            // what the strict form changed
};

// Runs one recovery. A failed file operation throws RunError with the text to
// show (so does a lack of memory, "Out of memory"); the lines (and report
// rows) written before it stay in their files, each file ends with a whole
// line, and no file is left open. A run that ends before its first line
// (failed, refused or stopped) leaves an existing output, report and map as
// they were, and makes no new one. Only a file Tolvane wrote is replaced
// without a question: an output that is empty or blank or begins with the
// salvage header's first line, a report that is empty or begins with the
// report's header row, a map that is empty or one Tolvane drew; anything
// else only when the front end's AskToReplace says yes. A name ending in
// ".isd" is never written. A report that cannot be written any more does
// not end the run: RunOutcome::report says where it stopped. A map that
// cannot be written fails the run after the ADIF file is complete, and the
// error says both. Nothing is touched before every name has passed its
// checks, and the source is only ever read.
RunOutcome RecoveryRun(const RunRequest& request, RunFrontEnd& frontEnd);

// The text of an error as it is shown: a full stop is added when the last
// character sorts after ".".
std::string ShownErrorText(const std::string& text);

// A failed run's error as a line of text: "FILE: Reason.", and what else is
// known of the cause.
std::string ErrorLineWithFile(const std::exception& error);

// A failed run's error as a window's box shows it: the text as shown, what
// else is known of the cause, and the file's name on a line of its own.
std::string ErrorBoxText(const std::exception& error);

// The output name derived from a source name: its folder, and its file name
// with the extension (from the last ".") replaced by ".adi".
std::string DeriveOutputName(const std::string& sourceName);

}  // namespace tolvane::run
