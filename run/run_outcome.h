// What a run did: the counts, the symbol it read the date texts with, what
// became of its files. Every text a front end shows of a run is made from it
// (run_summary.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/code_page.h"
#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"
#include "run/carve_lines.h"
#include "run/lost_stretches.h"
#include "run/run_request.h"
#include "run/salvage_report.h"

namespace tolvane::run {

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
    // They went to a file of their own (RunRequest::suspectName): qsoCount
    // is the output's lines, the others are suspect.Lines().
    bool suspectSetApart = false;
    bool carved = false;  // the run was a carve
    CarveCounts carve;    // a carve's: qsoCount is its lines written
    AdifForm form = AdifForm::AsItWas;
    convert::CodePage codePage = convert::kDefaultCodePage;  // the strict form's
    convert::StrictCounts strict;                            // what the strict form changed
};

}  // namespace tolvane::run
