// The names of a run's files: the checks each passes before anything is
// touched, and the output's name derived from the source's.
#pragma once

#include <string>

#include "run/run_request.h"

namespace tolvane::run {

// Every name passes its checks: the source and the output are set and are
// two files, the report, the map and the file of suspect lines are none of
// the run's other files (a
// refusal is shown to the front end, and the result is false); a name the
// run reads or writes is a file or nothing yet, a name it writes is not a
// log's, and an existing file under it is one Tolvane wrote or one the
// front end's AskToReplace lets go (else RunError, naming the file).
bool NamesPassTheirChecks(const RunRequest& request, RunFrontEnd& frontEnd);

// The refusal of a report name that denotes the source or the output, and
// of a map name that denotes any other file of the run; nullptr when the
// name is none, or unset. Asked again once the output exists: two spellings
// of one new file denote one file only then.
const char* ReportNameRefusal(const RunRequest& request);
const char* MapNameRefusal(const RunRequest& request);
const char* SuspectNameRefusal(const RunRequest& request);

// The output name derived from a source name: its folder, and its file name
// with the extension (from the last ".") replaced by ".adi".
std::string DeriveOutputName(const std::string& sourceName);

// The name of the file a run's suspect lines are set apart in, beside the
// output, as the report's and the map's are: its name without the
// extension (from the last "." of the file name, unless that begins it),
// then "-suspect.adi".
std::string DeriveSuspectName(const std::string& outputName);

}  // namespace tolvane::run
