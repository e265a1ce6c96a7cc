// The log's map as a picture (SVG 1.1): the log's bytes as a grid of cells
// coloured by what they gave, the QSO lines per month with the date range
// of every stretch with no readable QSO marked, and those stretches in
// words. The layout is whole numbers only, so the same log gives the same
// bytes on every CPU; its size is bounded whatever the log's.
#pragma once

#include <string>

#include "run/lost_stretches.h"

namespace tolvane::run {

// The title names the log by its file name, without the folder of `logPath`.
std::string LogMapSvg(const LostStretches& stretches, const std::string& logPath);

// Writes the map to the file `path` (created or emptied). A failed write
// throws RunError.
void WriteLogMap(const LostStretches& stretches, const std::string& logPath, const std::string& path);

}  // namespace tolvane::run
