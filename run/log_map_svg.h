// The log's map as a picture (SVG 1.1): the log's bytes as a grid of cells
// coloured by what they gave, the QSO lines per month with the date range
// of every stretch with no readable QSO marked, and those stretches in
// words. The layout is whole numbers only, so the same log gives the same
// bytes on every CPU; its size is bounded whatever the log's.
#pragma once

#include <string>
#include <string_view>

#include "run/lost_stretches.h"

namespace tolvane::run {

// How every map begins, and its title's start: how a map Tolvane drew is
// told from other files.
inline constexpr std::string_view kLogMapStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
inline constexpr std::string_view kLogMapTitle = "<title id=\"title\">Map of ";

// The title names the log by its file name, without the folder of `logPath`.
std::string LogMapSvg(const LostStretches& stretches, const std::string& logPath);

}  // namespace tolvane::run
