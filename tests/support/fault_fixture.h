// What the tests of faults share: a log of everyday records, earlier
// outputs for a run to replace, and the check that an output is as it was
// or whole lines of the new one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run/recovery_run.h"
#include "run/salvage_report.h"
#include "support/adif_check.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane::testing {

// A log of `count` well-formed records with everyday contents, many of them
// across block boundaries.
inline std::vector<std::uint8_t> SampleLog(int count) {
    std::vector<std::uint8_t> log;
    for (int i = 0; i < count; ++i) {
        tools::IsdRecord record;
        record.dateText = std::to_string(39000 + i) + "." + std::to_string(100 + i % 900);
        record.field[3] = i % 2 ? "20M" : "40M";
        record.field[4] = "DL" + std::to_string(i) + "ABC";
        record.field[5] = "NY,Kings";
        record.field[6] = std::string(static_cast<std::size_t>(i % 90), 'c');
        record.field[12] = "0014.025";
        record.field[18] = "CW";
        record.field[19] = "Name " + std::to_string(i);
        record.field[20] = std::string(static_cast<std::size_t>((i * 37) % 180), 'n');
        record.field[27] = i % 3 ? "Y" : "N";
        record.field[41] = "0.5";
        const std::vector<std::uint8_t> encoded = tools::EncodeRecord(record);
        log.insert(log.end(), encoded.begin(), encoded.end());
    }
    return log;
}

// An ADIF file and a report of an earlier run, for a run to replace.
inline const std::string kEarlierAdif = AdifHeaderText() + "<CALL:3>OLD <EOR>\r\n";
inline const std::string kEarlierReport =
    std::string(run::kReportHeader) + "\r\n7,complete,4,20061010,120000,OLD,,\r\n";

// The names in a folder, sorted.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An output is as it was (`earlier`, or missing when empty), or a new file of
// whole lines from its start: the ADIF header and whole expected lines, or
// the report's first rows.
inline void ExpectEarlierOrWholeLines(const std::string& path, const std::string& earlier, const std::string& whole) {
    if (!std::filesystem::exists(path)) {
        EXPECT_TRUE(earlier.empty()) << path << ": an existing file was removed";
        return;
    }
    const std::string written = ReadBytes(path);
    if (!earlier.empty() && written == earlier) return;
    ASSERT_GE(written.size(), whole.find("\r\n") + 2) << path << ": the new file lacks its header";
    EXPECT_EQ(whole.compare(0, written.size(), written), 0) << path << ": not the run's first lines";
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n") << path << ": ends in a torn line";
}

}  // namespace tolvane::testing
