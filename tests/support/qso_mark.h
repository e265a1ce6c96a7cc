// A stretch's neighbour as the tests write it: the mark of a line from its
// ADIF text, which begins with its QSO_DATE and TIME_ON fields, and its CALL.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "run/lost_stretches.h"

namespace tolvane::testing {

inline run::QsoMark MarkOfLine(std::string_view qsoLine, std::string_view call, std::int64_t adifLine) {
    run::QsoMark mark;
    mark.known = true;
    mark.adifLine = adifLine;
    // "<QSO_DATE:8>YYYYMMDD <TIME_ON:6>HHMMSS ...", as the date step begins
    // every line.
    const std::size_t dateAt = qsoLine.find('>');
    if (dateAt != std::string_view::npos) {
        const std::string_view rest = qsoLine.substr(dateAt + 1);
        const std::string_view date = rest.substr(0, std::min({rest.find(' '), rest.size(), sizeof mark.date}));
        mark.dateSize = static_cast<std::uint8_t>(date.size());
        std::memcpy(mark.date, date.data(), date.size());
        const std::size_t timeAt = rest.find('>');
        if (timeAt != std::string_view::npos && rest.size() - timeAt > sizeof mark.time)
            std::memcpy(mark.time, rest.data() + timeAt + 1, sizeof mark.time);
    }
    mark.callSize = static_cast<std::uint8_t>(std::min(call.size(), run::QsoMark::kCallRoom));
    std::memcpy(mark.call, call.data(), mark.callSize);
    return mark;
}

}  // namespace tolvane::testing
