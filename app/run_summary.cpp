#include "app/run_summary.h"

#include <utility>

namespace tolvane::app {

std::string QuotedSymbol(char symbol) { return std::string("\"") + symbol + "\""; }

std::string CountsLine(const isd::SalvageCounts& counts) {
    return "complete: " + std::to_string(counts.complete) + ", cut short: " + std::to_string(counts.cutShort) +
           ", dropped for their date: " + std::to_string(counts.dropped);
}

std::string SymbolLine(const DecimalSymbolChoice& choice, const std::string& namedHow) {
    const std::string symbol = "decimal symbol: " + QuotedSymbol(choice.symbol);
    switch (choice.source) {
    // A named symbol skips the vote, so both vote counts are still 0 and are left out.
    case SymbolSource::Named: return symbol + " (" + namedHow + ")";
    case SymbolSource::FromLog: {
        // Puts the chosen symbol's votes first: with ',' chosen, 40 comma votes and 3 point votes
        // read as 40 "only with it" and 3 only with ".".
        const auto [used, other] = choice.symbol == ',' ? std::pair{choice.commaVotes, choice.pointVotes}
                                                        : std::pair{choice.pointVotes, choice.commaVotes};
        return symbol + " (learned from the log: " + std::to_string(used) + " date texts read only with it, " +
               std::to_string(other) + " only with " + QuotedSymbol(choice.symbol == ',' ? '.' : ',') + ")";
    }
    // Equal votes end here too, 5 against 5 as well as 0 against 0.
    case SymbolSource::Regional: break;
    }
    return symbol + " (the regional setting: the log's date texts did not tell)";
}

}  // namespace tolvane::app
