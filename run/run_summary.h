// The lines that tell how a run went, as tolvane-cli --verbose prints them
// and the page in a browser tab shows them.
#pragma once

#include <string>

#include "run/recovery_run.h"

namespace tolvane::run {

// A decimal symbol as the texts show it: in double quotes.
std::string QuotedSymbol(char symbol);

// How the record starts ended: "complete: 12, cut short: 3, dropped for their
// date: 1", and when some texts did not read with the run's decimal symbol,
// how many were read with the other: "; read with the other decimal symbol
// ",": 100 date texts, 40 TIME_OFF texts".
std::string CountsLine(const RunOutcome& outcome);

// Which decimal symbol the run read the date texts with, and why. `namedHow`
// says how a symbol named by the user was named, in the front end's words
// ("named with --decimal-symbol").
std::string SymbolLine(const DecimalSymbolChoice& choice, const std::string& namedHow);

}  // namespace tolvane::run
