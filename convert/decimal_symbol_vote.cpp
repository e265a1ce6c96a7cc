/*
 * Tries each record's date text with both symbols and counts it only when exactly one reading
 * succeeds, while a wrapper around the source ends the scan once enough such texts are counted.
 */
#include "convert/decimal_symbol_vote.h"

#include <string_view>

#include "convert/day_value.h"

namespace tolvane::convert {
namespace {

// A source that ends as soon as the vote is settled.
class UntilSettled final : public isd::BlockSource {
public:
    UntilSettled(isd::BlockSource& source, const DecimalSymbolVote& vote) : source_(source), vote_(vote) {}
    int ReadBlock(std::uint8_t* buffer, int max) override {
        if (vote_.Settled()) return 0;
        return source_.ReadBlock(buffer, max);
    }

private:
    isd::BlockSource& source_;
    // A reference, so each block request sees the votes Decode has added since the last one.
    const DecimalSymbolVote& vote_;
};

}  // namespace

isd::RecordReport DecimalSymbolVote::Decode(const isd::RecordStart& record) {
    // A block already read may hold more record starts after the deciding one; returning here
    // keeps the total at exactly kEnough.
    if (Settled()) return {isd::RecordEnd::Dropped};
    const std::string_view text = record.DateText(scratch_);
    const bool readsWithPoint = ParseDayValue(text, '.').status == DayValueStatus::Ok;
    const bool readsWithComma = ParseDayValue(text, ',').status == DayValueStatus::Ok;
    // "45000.5" reads only with the point and votes for it; "45000" reads with both and votes for
    // neither.
    if (readsWithPoint && !readsWithComma) ++pointVotes_;
    if (readsWithComma && !readsWithPoint) ++commaVotes_;
    return {isd::RecordEnd::Dropped};
}

char DecimalSymbolVote::Winner(char fallback) const {
    if (pointVotes_ > commaVotes_) return '.';
    if (commaVotes_ > pointVotes_) return ',';
    return fallback;
}

}  // namespace tolvane::convert

namespace tolvane::convert {

void VoteOverLogStart(isd::BlockSource& source, isd::ScanState& state, DecimalSymbolVote& vote,
                      isd::ScanProgress* progress) {
    // The same vote must be the wrapper's stop condition and the scan's decoder, or the source
    // would not end early.
    UntilSettled untilSettled(source, vote);
    isd::ScanSource(untilSettled, state, vote, progress);
}

}  // namespace tolvane::convert
