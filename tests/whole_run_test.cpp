// The recovery run end to end on generated logs: what the front end is told,
// and the ADIF file it leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/recovery_run.h"
#include "support/adif_check.h"
#include "support/temp_dir.h"
#include "tools/log_generator.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

// Records everything the run asks of its front end.
class RecordingFrontEnd final : public app::RunFrontEnd {
public:
    void ShowErrorMessage(const std::string& text) override { errors.push_back(text); }
    void ShowCompletion(const std::string& text) override { completions.push_back(text); }
    void SetProgressMaximum(std::int64_t value) override { maximum = value; }
    void ShowProgress() override { visible = true; }
    void SetProgressPosition(std::int64_t value) override { positions.push_back(value); }
    void HideProgress() override { visible = false; }

    std::vector<std::string> errors, completions;
    std::vector<std::int64_t> positions;
    std::int64_t maximum = -1;
    bool visible = false;
};

TEST(WholeRun, DamagedLogGivesWellFormedLinesAndTheirCount) {
    testing::TempDir dir;
    tools::LogOptions options;
    options.seed = 7;
    options.kind = tools::LogKind::Damaged;
    options.targetBytes = 300 * 1000 + 77;  // a short last block
    options.damagePercent = 20;
    testing::WriteBytes(dir.File("log.isd"), tools::GenerateLog(options));

    RecordingFrontEnd frontEnd;
    const auto outcome = app::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", '.'}, frontEnd);

    ASSERT_TRUE(outcome.finished);
    EXPECT_GT(outcome.qsoCount, 500);
    EXPECT_EQ(outcome.qsoCount, outcome.counts.complete + outcome.counts.cutShort);
    EXPECT_GT(outcome.counts.cutShort, 0);
    EXPECT_GT(outcome.counts.dropped, 0);
    EXPECT_EQ(frontEnd.completions, std::vector<std::string>{std::to_string(outcome.qsoCount) +
                                                             " QSOs were recovered and saved in the ADIF file."});
    EXPECT_TRUE(frontEnd.errors.empty());

    // The bar counts bytes read and is full exactly at the end, then hidden.
    EXPECT_EQ(frontEnd.maximum, options.targetBytes / 128);
    ASSERT_FALSE(frontEnd.positions.empty());
    EXPECT_EQ(frontEnd.positions.back(), options.targetBytes / 128);
    EXPECT_FALSE(frontEnd.visible);

    const std::string adif = testing::ReadBytes(dir.File("log.adi"));
    const std::string header = testing::AdifHeaderText();
    ASSERT_EQ(adif.compare(0, header.size(), header), 0);
    std::size_t at = header.size();
    std::int32_t lines = 0;
    while (at < adif.size()) {
        const std::string fault = testing::ParseRecordLine(adif, at);
        ASSERT_EQ(fault, "") << "line " << lines + 1;
        ++lines;
    }
    EXPECT_EQ(lines, outcome.qsoCount);
}

// ---- The log's own decimal symbol ---------------------------------------

struct SymbolRun {
    app::DecimalSymbolChoice choice;
    std::string adif;
};

// A run over the log with no symbol named, under a regional setting.
SymbolRun RunLearningTheSymbol(const std::vector<std::uint8_t>& log, char regional) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), log);
    app::RunRequest request;
    request.sourceName = dir.File("log.isd");
    request.outputName = dir.File("log.adi");
    request.regionalDecimalSymbol = regional;
    RecordingFrontEnd frontEnd;
    const auto outcome = app::RecoveryRun(request, frontEnd);
    EXPECT_TRUE(outcome.finished);
    return {outcome.decimalSymbol, testing::ReadBytes(dir.File("log.adi"))};
}

// The same log with the symbol named.
std::string RunNamingTheSymbol(const std::vector<std::uint8_t>& log, char symbol) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), log);
    RecordingFrontEnd frontEnd;
    app::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", symbol}, frontEnd);
    return testing::ReadBytes(dir.File("log.adi"));
}

std::vector<std::uint8_t> Log(char decimalSymbol, std::int64_t bytes, tools::LogKind kind = tools::LogKind::Damaged) {
    tools::LogOptions options;
    options.seed = 11;
    options.kind = kind;
    options.targetBytes = bytes;
    options.decimalSymbol = decimalSymbol;
    return tools::GenerateLog(options);
}

TEST(WholeRun, TheLogsOwnDecimalSymbolWinsOverTheRegionalOne) {
    const struct {
        char written, regional;
        std::int64_t bytes;
        const char* why;
    } cases[] = {
        {',', '.', 400 * 1000, "a comma log on a machine of the point"},
        {'.', ',', 400 * 1000, "a point log on a machine of the comma"},
        {',', '.', 1500, "a log that ends inside the first block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto log = Log(c.written, c.bytes, tools::LogKind::Realistic);
        const SymbolRun run = RunLearningTheSymbol(log, c.regional);
        EXPECT_EQ(run.choice.symbol, c.written);
        EXPECT_EQ(run.choice.source, app::SymbolSource::FromLog);
        EXPECT_GT(c.written == ',' ? run.choice.commaVotes : run.choice.pointVotes, 0);
        EXPECT_LE(run.choice.pointVotes + run.choice.commaVotes, 64) << "no vote is counted once it is settled";
        EXPECT_EQ(run.adif, RunNamingTheSymbol(log, c.written)) << "byte for byte the run with the symbol named";
        EXPECT_GT(run.adif.size(), testing::AdifHeaderText().size() + 100);
    }
}

// A log whose first megabytes are destroyed still tells its symbol by the
// date texts after them; a symbol that drops many records that the other
// reads is found out, whoever chose it.
TEST(WholeRun, ADestroyedHeadStillTellsTheSymbol) {
    tools::LogOptions noise;
    noise.seed = 5;
    noise.kind = tools::LogKind::Noise;
    noise.targetBytes = 5 * 1024 * 1024;
    std::vector<std::uint8_t> log = tools::GenerateLog(noise);
    const std::vector<std::uint8_t> rest = Log('.', 300 * 1000, tools::LogKind::Realistic);
    log.insert(log.end(), rest.begin(), rest.end());
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), log);
    const std::string alone = RunNamingTheSymbol(log, '.');
    const struct {
        std::optional<char> named;
        char regional;
        bool allSaved;  // else: the note names "."
    } cases[] = {
        {std::nullopt, '.', true},
        {std::nullopt, ',', true},
        {'.', ',', true},
        {',', '.', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named ? "named " : "regional ") + (c.named ? *c.named : c.regional));
        app::RunRequest request;
        request.sourceName = dir.File("log.isd");
        request.outputName = dir.File("log.adi");
        request.namedDecimalSymbol = c.named;
        request.regionalDecimalSymbol = c.regional;
        RecordingFrontEnd frontEnd;
        const auto outcome = app::RecoveryRun(request, frontEnd);
        if (c.allSaved) {
            EXPECT_EQ(outcome.decimalSymbol.symbol, '.');
            EXPECT_EQ(testing::ReadBytes(dir.File("log.adi")), alone);
            EXPECT_EQ(app::SymbolThatWouldSaveMore(outcome), std::nullopt);
        } else {
            EXPECT_GE(outcome.droppedReadableWithOtherSymbol, 10);
            EXPECT_EQ(app::SymbolThatWouldSaveMore(outcome), '.');
        }
    }
}

// The note on the other symbol needs both: at least 10 records, and at
// least 5% of the lines written.
TEST(WholeRun, TheOtherSymbolIsNamedOnlyWhenItWouldSaveMany) {
    const struct {
        std::int64_t readableWithOther, qsoCount;
        bool named;
    } cases[] = {
        {10, 200, true}, {9, 0, false}, {10, 0, true}, {10, 201, false}, {1000, 20000, true},
    };
    for (const auto& c : cases) {
        app::RunOutcome outcome;
        outcome.droppedReadableWithOtherSymbol = c.readableWithOther;
        outcome.qsoCount = c.qsoCount;
        outcome.decimalSymbol.symbol = ',';
        EXPECT_EQ(app::SymbolThatWouldSaveMore(outcome).has_value(), c.named)
            << c.readableWithOther << " of " << c.qsoCount;
    }
}

TEST(WholeRun, ALogWhoseDatesDoNotTellKeepsTheRegionalSymbol) {
    // Whole days read alike with either symbol; so does a log of no records.
    std::vector<std::uint8_t> wholeDays;
    for (int i = 0; i < 5; ++i) {
        tools::IsdRecord record;
        record.dateText = std::to_string(39000 + i);
        const auto bytes = tools::EncodeRecord(record);
        wholeDays.insert(wholeDays.end(), bytes.begin(), bytes.end());
    }
    for (const auto& log : {wholeDays, std::vector<std::uint8_t>(3000, 0x41)}) {
        for (const char regional : {'.', ','}) {
            const SymbolRun run = RunLearningTheSymbol(log, regional);
            EXPECT_EQ(run.choice.symbol, regional);
            EXPECT_EQ(run.choice.source, app::SymbolSource::Regional);
            EXPECT_EQ(run.choice.pointVotes + run.choice.commaVotes, 0);
        }
    }
}

TEST(WholeRun, ANamedSymbolIsNeverOverridden) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), Log(',', 100 * 1000));
    app::RunRequest request;
    request.sourceName = dir.File("log.isd");
    request.outputName = dir.File("log.adi");
    request.namedDecimalSymbol = '.';
    request.regionalDecimalSymbol = ',';
    RecordingFrontEnd frontEnd;
    const auto outcome = app::RecoveryRun(request, frontEnd);
    EXPECT_EQ(outcome.decimalSymbol.symbol, '.');
    EXPECT_EQ(outcome.decimalSymbol.source, app::SymbolSource::Named);
    EXPECT_LT(outcome.qsoCount, outcome.counts.dropped) << "most dates do not read with the named symbol";
}

TEST(WholeRun, RefusalsTouchNothing) {
    testing::TempDir dir;
    const struct {
        std::string source, output, message;
    } cases[] = {
        {"", "", "No source file set!"},
        {"x.isd", "", "No output file set!"},
        {dir.File("x.isd"), dir.File("x.isd"), "The output file must not be the source file!"},
    };
    testing::WriteBytes(dir.File("x.isd"), std::string("\xFE\xFE", 2));
    for (const auto& c : cases) {
        RecordingFrontEnd frontEnd;
        const auto outcome = app::RecoveryRun({c.source, c.output, "", '.'}, frontEnd);
        EXPECT_FALSE(outcome.finished);
        EXPECT_EQ(frontEnd.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(frontEnd.maximum, -1) << "the bar is not touched";
        EXPECT_TRUE(frontEnd.completions.empty());
    }
    EXPECT_EQ(testing::ReadBytes(dir.File("x.isd")), std::string("\xFE\xFE", 2));
}

TEST(WholeRun, ShownErrorTextAddsAFullStopAfterLettersAndDigits) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},
        {"Disk full.", "Disk full."},
        {"No source file set!", "No source file set!"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(app::ShownErrorText(c.text), c.shown);
}

TEST(WholeRun, DerivedOutputNames) {
    const struct {
        const char* source;
        const char* output;
    } cases[] = {
        {"/logs/my.log.isd", "/logs/my.log.adi"},
        {"/logs/LOG", "/logs/LOG.adi"},
        {"/logs.d/LOG", "/logs.d/LOG.adi"},
        {"log.isd", "log.adi"},
        {"/logs/.isd", "/logs/.adi"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::DeriveOutputName(c.source), c.output);
}

}  // namespace
}  // namespace tolvane
