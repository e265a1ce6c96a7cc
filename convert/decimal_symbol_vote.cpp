#include "convert/decimal_symbol_vote.h"

#include <algorithm>
#include <string_view>

#include "convert/day_value.h"

namespace tolvane::convert {
namespace {

// The start of a source: it ends at kMostBytesRead, or as soon as the vote
// is settled.
class LogStart final : public isd::BlockSource {
public:
    LogStart(isd::BlockSource& source, const DecimalSymbolVote& vote) : source_(source), vote_(vote) {}
    int ReadBlock(std::uint8_t* buffer, int max) override {
        if (vote_.Settled() || delivered_ >= DecimalSymbolVote::kMostBytesRead) return 0;
        const auto request =
            static_cast<int>(std::min<std::int64_t>(max, DecimalSymbolVote::kMostBytesRead - delivered_));
        const int got = source_.ReadBlock(buffer, request);
        delivered_ += got;
        return got;
    }

private:
    isd::BlockSource& source_;
    const DecimalSymbolVote& vote_;
    std::int64_t delivered_ = 0;
};

}  // namespace

isd::RecordReport DecimalSymbolVote::Decode(const isd::RecordStart& record) {
    const std::string_view text = record.DateText(scratch_);
    const bool readsWithPoint = ParseDayValue(text, '.').status == DayValueStatus::Ok;
    const bool readsWithComma = ParseDayValue(text, ',').status == DayValueStatus::Ok;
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

void VoteOverLogStart(isd::BlockSource& source, isd::ScanState& state, DecimalSymbolVote& vote) {
    LogStart start(source, vote);
    isd::ScanSource(start, state, vote, nullptr);
}

}  // namespace tolvane::convert
