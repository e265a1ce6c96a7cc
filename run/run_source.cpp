#include "run/run_source.h"

#include <memory>

#include "convert/decimal_symbol_vote.h"

namespace tolvane::run {

DecimalSymbolChoice ChooseDecimalSymbol(const RunRequest& request, platform::SourceFile& source) {
    if (request.namedDecimalSymbol) return {*request.namedDecimalSymbol, SymbolSource::Named};
    const auto state = std::make_unique<isd::ScanState>();
    convert::DecimalSymbolVote vote;
    SourceBlocks blocks(source, request.carve);
    StopCheck stopCheck;
    convert::VoteOverLogStart(blocks, *state, vote, &stopCheck);
    const bool told = vote.PointVotes() != vote.CommaVotes();
    return {vote.Winner(request.regionalDecimalSymbol), told ? SymbolSource::FromLog : SymbolSource::Regional,
            vote.PointVotes(), vote.CommaVotes()};
}

void OpenSource(const RunRequest& request, platform::SourceFile& file) {
    if (request.carve) file.OpenImage(request.sourceName);
    else file.Open(request.sourceName);
}

convert::CodePage CodePageOf(const RunRequest& request) {
    if (request.codePage) return *request.codePage;
    return convert::CodePageOfNumber(platform::AnsiCodePage()).value_or(convert::kDefaultCodePage);
}

}  // namespace tolvane::run
