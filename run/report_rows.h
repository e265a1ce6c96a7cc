// The rows of the salvage report: its header row, the row of each record
// start as a normal run or a carve saw it, and the row of a stretch with no
// readable QSO, each with its CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "run/carve_lines.h"
#include "run/lost_stretches.h"

namespace tolvane::run {

// The header row, without its line end.
inline constexpr std::string_view kReportHeader = "offset,outcome,adif_line,qso_date,time_on,call,field,detail";

// The header row with its CR LF: the report's first bytes.
inline std::string ReportHeaderRow() { return std::string(kReportHeader) + "\r\n"; }

// What the row of a line says of it besides its QSO, at the end of its
// detail: why it is suspect ("suspect: the line has no CALL"), and what the
// strict form changed in it.
struct LineNotes {
    Rejection suspect = {};                              // words empty: not suspect
    const convert::StrictLineChanges* strict = nullptr;  // none: the form as it was
    // The file the suspect line was set apart in, whose line the row names
    // ("suspect: ...; set apart in out-suspect.adi"); empty: the ADIF file.
    std::string_view apartIn = {};
};

// The row of a record start that wrote a line, complete or cut short.
// `adifLine` is the number of the line the record's QSO starts on in the
// ADIF file, as an editor counts lines.
void AppendLineRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                   const convert::RecordDetail& detail, std::int64_t adifLine, const LineNotes& notes = {});

// The row of a record start dropped for its date: why the date text gave no
// date, and the start of the text.
void AppendDroppedRow(std::string& out, const isd::RecordStart& record, const convert::RecordDetail& detail);

// The row of a stretch with no readable QSO, with its CR LF.
void AppendStretchRow(std::string& out, const LostStretch& stretch, std::int64_t room);

// The row of a found log of a carve, where on the image it lies, with its
// first line.
void AppendFoundLogRow(std::string& out, const FoundLog& log);

// A carve's row of a line it did not write: a copy's row has the outcome
// "copy" and the line of the QSO it repeats; a rejected line's has
// "rejected" and why in its detail. (A line it wrote has a line's row.)
void AppendCarvedRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, const CarvedLine& carved);

}  // namespace tolvane::run
