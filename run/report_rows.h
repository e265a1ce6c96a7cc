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

// The QSO columns of a row that names a line: its date, time and CALL, each
// followed by its comma.
void AppendQsoColumns(std::string& out, const convert::RecordDetail& detail);

// What the strict form changed in a line, for a row's detail, after
// `separator` when the detail holds something already: "strict ADIF: MODE
// mapped; NAME converted; QSLRDATE left out; BAND moved to APP_TOLVANE_BAND".
void AppendStrictNote(std::string& out, const convert::StrictLineChanges& changes, std::string_view separator);

// Where a cut-short record was cut: its place, a comma, and "length N is over
// the limit of M".
void AppendCutPlace(std::string& out, const isd::RecordReport& report, const convert::RecordDetail& detail);

// The row of one record start, with its CR LF. `adifLine` is the number of
// the line the record's QSO starts on in the ADIF file, as an editor counts
// lines (unused for a dropped record).
// A `suspect` line (its words not empty) has why in its detail, after what
// the detail holds besides: "suspect: the line has no CALL".
void AppendReportRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                     const convert::RecordDetail& detail, std::int64_t adifLine, const Rejection& suspect = {});

// The row of a stretch with no readable QSO, with its CR LF.
void AppendStretchRow(std::string& out, const LostStretch& stretch, std::int64_t room);

// The row of a found log of a carve, where on the image it lies, with its
// first line.
void AppendFoundLogRow(std::string& out, const FoundLog& log);

// The salvage report's row of a record in a carve run: a copy's row has the
// outcome "copy" and the line of the QSO it repeats; a rejected record's has
// "rejected" and why in its detail; the others are the rows of a normal run.
void AppendCarvedRecordRow(std::string& out, const isd::RecordStart& record, const isd::RecordReport& report,
                           const convert::RecordDetail& detail, const CarvedLine& carved);

}  // namespace tolvane::run
