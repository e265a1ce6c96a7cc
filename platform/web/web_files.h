// The browser's side of the platform layer: a run there has one source, the
// File the user chose (read in slices by the page's worker), and outputs that
// are no files but streams of chunks, which the worker keeps as Blobs and
// hands to the page as its downloads at the end of the run. The names a run
// uses stand for these; the page's worker binds them before a run.
#pragma once

#include <string>

namespace tolvane::platform::web {

// The name the run's source goes by from now on; outputs of an earlier run
// are forgotten.
void BeginRun(const std::string& sourceName);

// Hands what each output still holds to the page. Called at the end of a
// run, whether it succeeded or not, so the lines written before a failure
// reach the page too.
void FlushOutputs();

}  // namespace tolvane::platform::web
