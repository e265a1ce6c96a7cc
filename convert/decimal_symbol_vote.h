// Learns a log's decimal symbol from its own date texts. A log keeps its
// dates as decimal texts written with the decimal symbol of the machine that
// wrote it. The run reads every text with the symbol learnt here first and
// with the other only when it does not read with that, so this one choice
// is what the summary's counts of texts read with the other symbol are
// measured against (and fewer texts are read twice).
#pragma once

#include <cstdint>

#include "isd/block_scanner.h"

namespace tolvane::convert {

// Counts the date texts at record starts that read as a day value with "."
// but not with ",", and those that read with "," but not with ".". Decodes
// nothing else: every record start is passed over as a dropped one is.
class DecimalSymbolVote final : public isd::RecordDecoder {
public:
    // Enough decisive date texts to settle the question; no more are counted.
    static constexpr std::int64_t kEnough = 64;

    isd::RecordReport Decode(const isd::RecordStart& record) override;

    std::int64_t PointVotes() const { return pointVotes_; }
    std::int64_t CommaVotes() const { return commaVotes_; }
    bool Settled() const { return pointVotes_ + commaVotes_ >= kEnough; }

    // The symbol with more votes; `fallback` on a tie, none seen included.
    char Winner(char fallback) const;

private:
    std::int64_t pointVotes_ = 0;
    std::int64_t commaVotes_ = 0;
    isd::DateTextScratch scratch_ = {};
};

// Votes over the source from its start with the scanner's own record-start
// test, until the vote is settled or the source ends: a log whose first
// megabytes are destroyed still tells its symbol by the date texts after
// them. `progress` may ask it to stop early. Uses `state` as the scanner's
// state; a scan after it needs a fresh one.
void VoteOverLogStart(isd::BlockSource& source, isd::ScanState& state, DecimalSymbolVote& vote,
                      isd::ScanProgress* progress = nullptr);

}  // namespace tolvane::convert
