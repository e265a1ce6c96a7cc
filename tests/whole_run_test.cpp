// The recovery run end to end on generated logs: what the front end is told,
// and the ADIF file it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/recovery_run.h"
#include "support/adif_check.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/log_generator.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using testing::RecordingFrontEnd;

// Records everything the run asks of its front end.

TEST(WholeRun, DamagedLogGivesWellFormedLinesAndTheirCount) {
    testing::TempDir dir;
    tools::LogOptions options;
    options.seed = 7;
    options.kind = tools::LogKind::Damaged;
    options.targetBytes = 300 * 1000 + 77;  // a short last block
    options.damagePercent = 20;
    testing::WriteBytes(dir.File("log.isd"), tools::GenerateLog(options));

    RecordingFrontEnd frontEnd;
    const auto outcome = run::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", '.'}, frontEnd);

    ASSERT_TRUE(outcome.finished);
    EXPECT_GT(outcome.qsoCount, 500);
    EXPECT_EQ(outcome.qsoCount, outcome.counts.complete + outcome.counts.cutShort);
    EXPECT_GT(outcome.counts.cutShort, 0);
    EXPECT_GT(outcome.counts.dropped, 0);
    EXPECT_EQ(frontEnd.completions, std::vector<std::string>{std::to_string(outcome.qsoCount) +
                                                             " QSOs were recovered and saved in the ADIF file."});
    EXPECT_TRUE(frontEnd.errors.empty());

    // The bar counts bytes read and is full exactly at the end, then hidden.
    EXPECT_EQ(frontEnd.maximum, options.targetBytes / run::RunFrontEnd::kProgressUnit);
    ASSERT_FALSE(frontEnd.positions.empty());
    EXPECT_EQ(frontEnd.positions.back(), options.targetBytes / run::RunFrontEnd::kProgressUnit);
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
    run::RunOutcome outcome;
    std::string adif;
};

// A run over the log, the symbol named or not, under a regional setting.
SymbolRun RunChoosingTheSymbol(const std::vector<std::uint8_t>& log, std::optional<char> named, char regional) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), log);
    run::RunRequest request;
    request.sourceName = dir.File("log.isd");
    request.outputName = dir.File("log.adi");
    request.namedDecimalSymbol = named;
    request.regionalDecimalSymbol = regional;
    RecordingFrontEnd frontEnd;
    const auto outcome = run::RecoveryRun(request, frontEnd);
    EXPECT_TRUE(outcome.finished);
    return {outcome, testing::ReadBytes(dir.File("log.adi"))};
}

// The same log with the symbol named.
std::string RunNamingTheSymbol(const std::vector<std::uint8_t>& log, char symbol) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), log);
    RecordingFrontEnd frontEnd;
    run::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", symbol}, frontEnd);
    return testing::ReadBytes(dir.File("log.adi"));
}

// Seed 11 is fixed, so callers vary only symbol, size and kind. Without a kind the log is a
// damaged one; tests that depend on its date texts being whole ask for Realistic.
std::vector<std::uint8_t> Log(char decimalSymbol, std::int64_t bytes, tools::LogKind kind = tools::LogKind::Damaged) {
    tools::LogOptions options;
    options.seed = 11;
    options.kind = kind;
    options.targetBytes = bytes;
    options.decimalSymbol = decimalSymbol;
    return tools::GenerateLog(options);
}

// Records with these date texts, one after another.
std::vector<std::uint8_t> LogOfDateTexts(const std::vector<std::string>& dateTexts) {
    std::vector<std::uint8_t> log;
    for (const std::string& text : dateTexts) {
        tools::IsdRecord record;
        record.dateText = text;
        const auto bytes = tools::EncodeRecord(record);
        log.insert(log.end(), bytes.begin(), bytes.end());
    }
    return log;
}

// The symbol the run reads dates with first: the one named; else the one
// more of the log's date texts read with; else, when they do not tell, the
// regional one. Whichever it is, the ADIF is what a run naming the log's own
// symbol writes, since a date text that does not read with the one is read
// with the other.
TEST(WholeRun, TheDecimalSymbolIsNamedLearnedFromTheLogOrRegional) {
    constexpr std::int64_t kSome = -1;  // votes: more than none
    const std::vector<std::uint8_t> wholeDays =
        LogOfDateTexts({"39000", "39001", "39002", "39003", "39004"});  // read alike with either symbol
    const std::vector<std::uint8_t> noRecords(3000, 0x41);
    const std::vector<std::uint8_t> aTie =
        LogOfDateTexts({"39000.5", "39001.5", "39002.5", "39000,5", "39001,5", "39002,5"});
    const struct {
        std::vector<std::uint8_t> log;
        char writtenWith;  // the log's own symbol, or the regional one when its dates do not tell
        std::optional<char> named;
        char regional;
        char used;
        run::SymbolSource source;
        std::int64_t pointVotes, commaVotes;
        const char* why;
    } cases[] = {
        {Log(',', 100 * 1000), ',', '.', ',', '.', run::SymbolSource::Named, 0, 0,
         "a named symbol is tried first, even against the log and the regional setting"},
        {Log(',', 400 * 1000, tools::LogKind::Realistic), ',', std::nullopt, '.', ',', run::SymbolSource::FromLog, 0,
         kSome, "a comma log on a machine of the point"},
        {Log('.', 400 * 1000, tools::LogKind::Realistic), '.', std::nullopt, ',', '.', run::SymbolSource::FromLog,
         kSome, 0, "a point log on a machine of the comma"},
        {Log(',', 1500, tools::LogKind::Realistic), ',', std::nullopt, '.', ',', run::SymbolSource::FromLog, 0, kSome,
         "a log that ends inside the first block"},
        {wholeDays, '.', std::nullopt, '.', '.', run::SymbolSource::Regional, 0, 0, "whole days do not tell"},
        {wholeDays, ',', std::nullopt, ',', ',', run::SymbolSource::Regional, 0, 0, ""},
        {noRecords, '.', std::nullopt, '.', '.', run::SymbolSource::Regional, 0, 0, "a log of no records"},
        {noRecords, ',', std::nullopt, ',', ',', run::SymbolSource::Regional, 0, 0, ""},
        {aTie, ',', std::nullopt, ',', ',', run::SymbolSource::Regional, 3, 3, "a tie does not tell either"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const SymbolRun run = RunChoosingTheSymbol(c.log, c.named, c.regional);
        const run::DecimalSymbolChoice& choice = run.outcome.decimalSymbol;
        EXPECT_EQ(choice.symbol, c.used);
        EXPECT_EQ(choice.source, c.source);
        if (c.pointVotes == kSome) EXPECT_GT(choice.pointVotes, 0);
        else EXPECT_EQ(choice.pointVotes, c.pointVotes);
        if (c.commaVotes == kSome) EXPECT_GT(choice.commaVotes, 0);
        else EXPECT_EQ(choice.commaVotes, c.commaVotes);
        EXPECT_LE(choice.pointVotes + choice.commaVotes, 64) << "no vote is counted once it is settled";
        EXPECT_EQ(run.adif, RunNamingTheSymbol(c.log, c.writtenWith)) << "byte for byte the run naming it";
        if (c.used != c.writtenWith) {
            EXPECT_GT(run.outcome.readWithOtherSymbol.dateTexts, run.outcome.qsoCount / 2)
                << "most dates do not read with the symbol used, and are read with the other";
        }
        if (c.source != run::SymbolSource::Regional) {
            EXPECT_GT(run.adif.size(), testing::AdifHeaderText().size() + 100);
        }
    }
}

// A log whose first megabytes are destroyed still tells its symbol by the
// date texts after them; whichever symbol is tried first, every record is
// read.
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
        char used;
    } cases[] = {
        {std::nullopt, '.', '.'},
        {std::nullopt, ',', '.'},
        {'.', ',', '.'},
        {',', '.', ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named ? "named " : "regional ") + (c.named ? *c.named : c.regional));
        run::RunRequest request;
        request.sourceName = dir.File("log.isd");
        request.outputName = dir.File("log.adi");
        request.namedDecimalSymbol = c.named;
        request.regionalDecimalSymbol = c.regional;
        RecordingFrontEnd frontEnd;
        const auto outcome = run::RecoveryRun(request, frontEnd);
        EXPECT_EQ(outcome.decimalSymbol.symbol, c.used);
        EXPECT_EQ(testing::ReadBytes(dir.File("log.adi")), alone);
    }
}

// A log written with "." and then, moved to a machine of the other symbol,
// with "," (or the reverse): every record is read, whichever symbol the run
// tries first, and the ADIF is what each part gives alone, one after the
// other.
TEST(WholeRun, ALogOfBothSymbolsGivesEveryQso) {
    // Whole blocks each, ending in zeros: each part's records lie in the
    // same places of their blocks in the joined log as alone.
    constexpr std::int64_t kBlocks = 2048;
    const auto part = [](char symbol, std::uint64_t seed, std::int64_t bytes, tools::LogSummary& summary) {
        tools::LogOptions options;
        options.seed = seed;
        options.targetBytes = bytes;
        options.decimalSymbol = symbol;
        return tools::GenerateLog(options, summary);
    };
    tools::LogSummary pointSummary, commaSummary;
    const auto pointPart = part('.', 31, 100 * kBlocks, pointSummary);
    const auto commaPart = part(',', 32, 30 * kBlocks, commaSummary);
    const std::string pointAlone = RunNamingTheSymbol(pointPart, '.');
    const std::string commaAlone = RunNamingTheSymbol(commaPart, ',');
    const std::size_t header = testing::AdifHeaderText().size();
    ASSERT_GT(pointAlone.size(), header);
    ASSERT_GT(commaAlone.size(), header);

    const struct {
        bool pointFirst;
        std::optional<char> named;
        char regional;
    } cases[] = {
        {true, std::nullopt, '.'},  {true, std::nullopt, ','},  {true, '.', ','},  {true, ',', '.'},
        {false, std::nullopt, '.'}, {false, std::nullopt, ','}, {false, '.', ','}, {false, ',', '.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pointFirst ? "\".\" first, " : "\",\" first, ") +
                     (c.named ? std::string("named ") + *c.named : std::string("regional ") + c.regional));
        std::vector<std::uint8_t> log = c.pointFirst ? pointPart : commaPart;
        const auto& second = c.pointFirst ? commaPart : pointPart;
        log.insert(log.end(), second.begin(), second.end());
        testing::TempDir dir;
        testing::WriteBytes(dir.File("log.isd"), log);
        run::RunRequest request;
        request.sourceName = dir.File("log.isd");
        request.outputName = dir.File("log.adi");
        request.namedDecimalSymbol = c.named;
        request.regionalDecimalSymbol = c.regional;
        RecordingFrontEnd frontEnd;
        const auto outcome = run::RecoveryRun(request, frontEnd);

        const std::string& firstAlone = c.pointFirst ? pointAlone : commaAlone;
        const std::string& secondAlone = c.pointFirst ? commaAlone : pointAlone;
        EXPECT_EQ(testing::ReadBytes(dir.File("log.adi")), firstAlone + secondAlone.substr(header));
        EXPECT_EQ(outcome.qsoCount, pointSummary.records + commaSummary.records);
        EXPECT_EQ(outcome.counts.dropped, 0);
        // Unnamed, the vote over the log's start picks the first part's symbol.
        const char used = c.named ? *c.named : c.pointFirst ? '.' : ',';
        EXPECT_EQ(outcome.decimalSymbol.symbol, used);
        const std::int64_t otherRecords = used == '.' ? commaSummary.records : pointSummary.records;
        EXPECT_GT(outcome.readWithOtherSymbol.dateTexts, otherRecords / 2);
        EXPECT_LE(outcome.readWithOtherSymbol.dateTexts, otherRecords);
        EXPECT_GT(outcome.readWithOtherSymbol.timeOffTexts, 0);
    }
}

// What the run refuses before it touches anything: a name missing, a name of
// one of its files given to another, a source that is a folder. A refusal of
// the names is shown to the front end; what the system tells is thrown for
// the front end's one catch.
TEST(WholeRun, RefusalsTouchNothing) {
    testing::TempDir dir;
    tools::IsdRecord record;
    record.field[4] = "DL1ABC";
    const auto log = tools::EncodeRecord(record);
    testing::WriteBytes(dir.File("log.isd"), log);
    testing::WriteBytes(dir.File("old.adi"), std::string("kept"));
    std::filesystem::create_directory(dir.File("folder.isd"));
    std::error_code noLinks;  // a system without symbolic links skips that case
    std::filesystem::create_symlink(dir.File("log.isd"), dir.File("link.csv"), noLinks);
    const std::string kReportIsAnother = "The report file must not be the source file or the output file!";
    const struct {
        std::string source, output, report;
        std::string message;
        bool shown;  // false: thrown
        const char* why;
    } cases[] = {
        {"", "", "", "No source file set!", true, ""},
        {"x.isd", "", "", "No output file set!", true, ""},
        {dir.File("log.isd"), dir.File("log.isd"), "", "The output file must not be the source file!", true, ""},
        {dir.File("log.isd"), dir.File("new.adi"), dir.File("log.isd"), kReportIsAnother, true,
         "a report named as the source"},
        {dir.File("log.isd"), dir.File("new.adi"), noLinks ? dir.File("log.isd") : dir.File("link.csv"),
         kReportIsAnother, true, "a report named as the source through a link"},
        {dir.File("log.isd"), dir.File("old.adi"), dir.File("old.adi"), kReportIsAnother, true,
         "a report named as an existing output"},
        {dir.File("log.isd"), dir.path().string() + "/./new.adi", dir.File("new.adi"), kReportIsAnother, true,
         "a report named as an output that does not exist yet, spelled otherwise"},
        {dir.File("folder.isd"), dir.File("new.adi"), "", "Is a folder, not a file", false,
         "a source that is a folder, before the output is made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " " + c.why);
        RecordingFrontEnd frontEnd;
        try {
            const auto outcome = run::RecoveryRun({c.source, c.output, c.report, '.'}, frontEnd);
            EXPECT_TRUE(c.shown) << "not thrown";
            EXPECT_FALSE(outcome.finished);
            EXPECT_EQ(frontEnd.errors, std::vector<std::string>{c.message});
        } catch (const RunError& error) {
            EXPECT_FALSE(c.shown) << "thrown";
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(frontEnd.maximum, -1) << "the bar is not touched";
        EXPECT_FALSE(frontEnd.visible);
        EXPECT_TRUE(frontEnd.completions.empty());
        EXPECT_EQ(testing::ReadBytes(dir.File("log.isd")), std::string(log.begin(), log.end()));
        EXPECT_EQ(testing::ReadBytes(dir.File("old.adi")), "kept");
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.isd")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("new.adi")));
    }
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
    for (const auto& c : cases) EXPECT_EQ(run::ShownErrorText(c.text), c.shown);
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
    for (const auto& c : cases) EXPECT_EQ(run::DeriveOutputName(c.source), c.output);
}

}  // namespace
}  // namespace tolvane
