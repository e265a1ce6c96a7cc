// A log laid by hand from rows of a table, one record after another: each
// row's date text, CALL and notes (the places a suspect line turns on), the
// rest of each record empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/record_builder.h"

namespace tolvane::testing {

// The records of `rows` (anything with `dateText`, `call` and `notes`), the
// first marker at offset 99 and each next one 5 bytes past the one before.
template <class Rows>
std::vector<std::uint8_t> LogOfDatesCallsAndNotes(const Rows& rows) {
    std::vector<std::uint8_t> file;
    std::size_t at = 99;
    for (const auto& row : rows) {
        tools::IsdRecord record;
        record.dateText = row.dateText;
        record.field[4] = row.call;
        record.field[20] = row.notes;
        tools::PlaceRecord(file, at, record);
        at = file.size() + 5;
    }
    return file;
}

}  // namespace tolvane::testing
