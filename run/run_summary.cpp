#include "run/run_summary.h"

#include <utility>

namespace tolvane::run {

std::string QuotedSymbol(char symbol) { return std::string("\"") + symbol + "\""; }

std::string CountsLine(const RunOutcome& outcome) {
    const isd::SalvageCounts& counts = outcome.counts;
    std::string line = "complete: " + std::to_string(counts.complete) +
                       ", cut short: " + std::to_string(counts.cutShort) +
                       ", dropped for their date: " + std::to_string(counts.dropped);
    const convert::OtherSymbolReadings& other = outcome.readWithOtherSymbol;
    if (other.dateTexts == 0 && other.timeOffTexts == 0) return line;
    return line + "; read with the other decimal symbol " +
           QuotedSymbol(convert::OtherDecimalSymbol(outcome.decimalSymbol.symbol)) + ": " +
           std::to_string(other.dateTexts) + " date texts, " + std::to_string(other.timeOffTexts) + " TIME_OFF texts";
}

std::string SymbolLine(const DecimalSymbolChoice& choice, const std::string& namedHow) {
    const std::string symbol = "decimal symbol: " + QuotedSymbol(choice.symbol);
    switch (choice.source) {
    case SymbolSource::Named: return symbol + " (" + namedHow + ")";
    case SymbolSource::FromLog: {
        const auto [used, other] = choice.symbol == ',' ? std::pair{choice.commaVotes, choice.pointVotes}
                                                        : std::pair{choice.pointVotes, choice.commaVotes};
        return symbol + " (learned from the log: " + std::to_string(used) + " date texts read only with it, " +
               std::to_string(other) + " only with " + QuotedSymbol(choice.symbol == ',' ? '.' : ',') + ")";
    }
    case SymbolSource::Regional: break;
    }
    return symbol + " (the regional setting: the log's date texts did not tell)";
}

}  // namespace tolvane::run
