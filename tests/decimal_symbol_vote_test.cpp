// The vote that learns a log's decimal symbol from its own date texts, over
// logs laid out record by record in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/decimal_symbol_vote.h"
#include "support/memory_io.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

// Stands for two blocks of zeros between records: the records after it are
// read in a later block than those before.
const std::string kGap = "(gap)";

// A log of records with these date texts, one after another.
std::vector<std::uint8_t> LogOf(const std::vector<std::string>& dateTexts) {
    std::vector<std::uint8_t> log;
    for (const std::string& text : dateTexts) {
        if (text == kGap) {
            log.resize(log.size() + 2 * isd::kBlockSize, 0);
            continue;
        }
        tools::IsdRecord record;
        record.dateText = text;
        const auto bytes = tools::EncodeRecord(record);
        log.insert(log.end(), bytes.begin(), bytes.end());
    }
    return log;
}

std::vector<std::string> Times(int count, const std::string& text) {
    return std::vector<std::string>(static_cast<std::size_t>(count), text);
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(DecimalSymbolVote, TheSymbolMoreTextsReadWithWins) {
    constexpr auto kEnough = static_cast<int>(convert::DecimalSymbolVote::kEnough);
    const struct {
        std::vector<std::string> dateTexts;
        char winner;  // with '?' as the fallback
        const char* why;
    } cases[] = {
        {Times(5, "39000.5"), '.', ""},
        {Times(5, "39000,5"), ',', ""},
        {Joined(Times(3, "39000.5"), Times(2, "39000,5")), '.', "the majority"},
        {Joined(Times(3, "39000.5"), Times(3, "39000,5")), '?', "a tie between counts that are not zero: the fallback"},
        {Times(5, "39000"), '?', "texts that read with either symbol do not tell"},
        {Times(5, "abc"), '?', "texts that read with neither do not tell"},
        {{}, '?', "an empty log"},
        // The vote looks whether it is settled before each read of a block.
        {Joined(Times(kEnough, "39000.5"), Joined({kGap}, Times(kEnough + 1, "39000,5"))), '.',
         "settled after enough decisive texts: the blocks after them are not read"},
        {Joined(Joined(Times(kEnough / 2, "39000.5"), Times(kEnough / 2, "39000,5")),
                Joined({kGap}, Times(5, "39000,5"))),
         '?', "enough in a tie: settled, the fallback"},
        {Joined(Joined(Times(kEnough / 2 - 2, "39000.5"), Times(kEnough / 2 + 1, "39000,5")),
                Joined({kGap}, Times(5, "39000.5"))),
         ',', "one short of enough: the first text of the next block settles it, and no text after it counts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testing::MemorySource source(LogOf(c.dateTexts));
        auto state = std::make_unique<isd::ScanState>();
        convert::DecimalSymbolVote vote;
        convert::VoteOverLogStart(source, *state, vote);
        EXPECT_EQ(vote.Winner('?'), c.winner);
        EXPECT_LE(vote.PointVotes() + vote.CommaVotes(), kEnough) << "no vote counts once it is settled";
    }
}

}  // namespace
}  // namespace tolvane
