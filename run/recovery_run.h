// The recovery run: one source log in, one ADIF file out, and on request a
// salvage report and a map. The window and the command-line tool are thin
// front ends over this one run; what they show of it is composed in
// run_summary.h, its errors in shown_errors.h.
#pragma once

#include "run/run_names.h"
#include "run/run_outcome.h"
#include "run/run_request.h"
#include "run/shown_errors.h"

namespace tolvane::run {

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

}  // namespace tolvane::run
