// Every text a front end shows of a finished run: the completion, the lines
// of tolvane-cli --verbose and of the page's status, the notes and the
// warnings. The front ends print them or hand them over as they are; where
// their words differ, they say so in the parameters.
#pragma once

#include <string>
#include <vector>

#include "run/run_outcome.h"

namespace tolvane::run {

// ---- The completion ---------------------------------------------------------

// The completion text for a count of lines.
std::string CompletionText(std::int64_t qsoCount);

// The completion shown at the end of a run: the count of lines, what the
// strict form changed (StrictFormSentence), a sentence when the log shrank
// while it was read, and one when parts of it could not be read
// (LostStretchesSentence).
std::string CompletionText(const RunOutcome& outcome);

// What the strict form changed, for a run of that form: "In the strict ADIF
// form, 300 of the 346 lines were changed: 86 modes mapped to ADIF's MODE
// and SUBMODE, 40 texts converted to ASCII from windows-1252, 12 values left
// out that their ADIF data type refuses, 3 values that ADIF does not list
// moved to APP_TOLVANE_ fields, 5 values put in ADIF's spelling; 400 empty
// fields left out." Empty for a run of the form as it was.
std::string StrictFormSentence(const RunOutcome& outcome);

// The sentence that says the log shrank while it was read.
inline constexpr const char* kSourceShrankText =
    "The log shrank while it was read: the QSOs past the point where it was cut are missing.";

// Sentences shown as one paragraph: joined by a blank.
std::string Paragraph(const std::vector<std::string>& sentences);

// ---- Progress -----------------------------------------------------------------

// The share of the log read, in whole per cent, as the bar shows it: the
// position over the maximum, never above 100; 100 for a log shorter than a unit.
int ProgressPercent(std::int64_t position, std::int64_t maximum);

// What a progress display says beside (or in place of) its bar: "42% - 1,234
// QSOs - 0:12 left". The time left is the time so far scaled by what remains,
// once a second has passed; before, and for a full bar, it is left out.
std::string ProgressText(std::int64_t position, std::int64_t maximum, std::int64_t qsos, double secondsElapsed);

// A length of time as a clock shows it: "0:07", "12:34", "1:02:03".
std::string ClockText(std::int64_t seconds);

// ---- The summary ------------------------------------------------------------

// A decimal symbol as the texts show it: in double quotes.
std::string QuotedSymbol(char symbol);

// How the record starts ended: "complete: 12, cut short: 3, dropped for their
// date: 1", and when some texts did not read with the run's decimal symbol,
// how many were read with the other: "; read with the other decimal symbol
// ",": 100 date texts, 40 TIME_OFF texts".
std::string CountsLine(const RunOutcome& outcome);

// Which decimal symbol the run read the date texts with, and why. `namedHow`
// says how a symbol named by the user was named, in the front end's words
// ("named with --decimal-symbol").
std::string SymbolLine(const DecimalSymbolChoice& choice, const std::string& namedHow);

// The summary of tolvane-cli --verbose: the counts, the symbol (`namedHow`
// as for SymbolLine), a line when the regional symbol was neither "." nor ","
// and "." stood in for it, then a line per stretch with no readable QSO and,
// in a carve, one per place on the image where QSOs were found.
std::vector<std::string> SummaryLines(const RunOutcome& outcome, const std::string& namedHow,
                                      bool regionalSymbolReplaced);

// What a carve left out: "3 copies of QSOs already saved were not written
// again; 2 records were rejected as no QSOs."
std::string CarveCountsLine(const RunOutcome& outcome);

// Where a run that set its suspect lines apart put them, in the file named
// `suspectName`: "12 suspect lines were written to log-suspect.adi
// instead.", or that none was and the file holds the header alone.
std::string SuspectApartLine(const RunOutcome& outcome, const std::string& suspectName);

// ---- Warnings: QSOs the run may have lost -------------------------------------

// A log that shrank while it was read, and parts of it that gave no QSO, each
// a line that begins with the source's name: "LOG: The log shrank ... It held
// 4096 bytes at the start, 2048 were read." The completion says both too,
// without the name and the sizes; these lines are for a front end that tells
// the count apart from what may be missing.
std::vector<std::string> LossWarnings(const RunOutcome& outcome, const std::string& sourceName);

// A report that could not be written to the end, without a full stop of its
// own: "REPORT: Disk full. The report stops after 12 rows, at the record
// start at offset 4711".
std::string ReportStopText(const std::string& reportName, const ReportStop& stop);

// The same as a warning of its own, for a run that went on: "...; the ADIF
// file is complete."
std::string ReportStopWarning(const std::string& reportName, const ReportStop& stop);

// ---- Notes: what the run could not save --------------------------------------

// How a front end words its notes where front ends differ.
struct NoteWords {
    std::string sourceName;  // the log, as the user named it
    std::string reportName;  // the report, as the user knows it; empty: none was written
    // How the user asks for a report, for a run without one ("--report FILE").
    std::string askForReport;
    // Each note follows the program's name and a colon, as a command-line
    // tool's messages do, and so begins in lower case ("no QSO records ...").
    bool afterProgramName = false;
    // An empty log is told as one. A batch run takes it as no surprise.
    bool tellEmptyLog = false;
    // The map, as the user knows it; empty: none was drawn. Only a window's
    // box names it (WindowRunText).
    std::string mapName = {};
    // The file the suspect lines were set apart in, as the user knows it.
    std::string suspectName = {};
};

// The notes of a run that was not stopped, in order: the lines cut short by
// damage and what lists them; in a carve that wrote QSOs, where on the image
// it found them (FoundLogsSentence); then a log or image that gave no QSO,
// or an empty log.
std::vector<std::string> RunNotes(const RunOutcome& outcome, const NoteWords& words);

// A run the user interrupted (by a signal), after the program's name: what
// the output, and the report named `reportName` (empty: none), hold.
std::string InterruptedRunNote(const RunOutcome& outcome, const std::string& reportName);

// The same for a run the user stopped from a window, as a sentence of its
// own: "Stopped after 12 QSOs; the ADIF file holds every line up to there."
std::string StoppedRunNote(const RunOutcome& outcome, const std::string& reportName);

// ---- The window's box ------------------------------------------------------------

// What a window's box says after a run: the completion's count on its first
// line, then what may be missing and each note (RunNotes), each a paragraph
// of its own, and where the report and the map are; for a stopped run, what
// the stop left.
std::string WindowRunText(const RunOutcome& outcome, const NoteWords& words);

}  // namespace tolvane::run
