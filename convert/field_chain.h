// The field chain: one record, from its date text through its 62 fields, into
// one ADIF line. One walk over the field table serves both forms, in place
// (from the block the marker was found in) and straddled (from the carry
// area), which differ only where the table says.
#pragma once

#include <cstdint>

#include "adif/adif_writer.h"
#include "isd/byte_area.h"
#include "isd/field_table.h"

namespace tolvane::convert {

enum class ChainEnd {
    Complete,    // every field read; the line written and counted
    CutShort,    // a length over its limit; the fields before it written and counted
    FailedDate,  // the date text gives no date; nothing written
};

struct ChainResult {
    ChainEnd end;
    // Where the chain stands: on the high byte of field 62's length word
    // (Complete), on the offending length word (CutShort: its low byte, its
    // high byte for places 49 to 56 in place), on the marker (FailedDate).
    std::int64_t position;
};

struct ChainContext {
    char DecimalSymbol;
    adif::AdifOutput& output;
};

// `marker` is the marker's position in `area`; `dateLengthByte` the byte in
// front of it (the block before's last byte for a marker at position 1).
ChainResult RunFieldChain(const isd::ByteArea& area, std::int64_t marker, std::uint8_t dateLengthByte,
                          isd::ChainForm form, ChainContext& context);

}  // namespace tolvane::convert
