// The front end the tests give a run: it records what the run shows, and
// runs a test's own step where one is set (when the bar's maximum is set,
// at each position), to stop a run or change its files part-way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/recovery_run.h"

namespace tolvane::testing {

class RecordingFrontEnd final : public run::RunFrontEnd {
public:
    void ShowErrorMessage(const std::string& text) override { errors.push_back(text); }
    void ShowCompletion(const std::string& text) override { completions.push_back(text); }
    void SetProgressMaximum(std::int64_t value) override {
        maximum = value;
        if (onMaximum) onMaximum(value);
    }
    void ShowProgress() override { visible = true; }
    void SetProgressPosition(std::int64_t value) override {
        positions.push_back(value);
        if (onProgress) onProgress(value);
    }
    void HideProgress() override { visible = false; }

    // The last completion shown, "" when none was.
    std::string Completion() const { return completions.empty() ? "" : completions.back(); }
    // The refusal shown, "" when none was.
    std::string Refusal() const { return errors.empty() ? "" : errors.back(); }

    std::function<void(std::int64_t)> onMaximum;
    std::function<void(std::int64_t)> onProgress;

    std::vector<std::string> errors;  // refusals, before anything is touched
    std::vector<std::string> completions;
    std::vector<std::int64_t> positions;
    std::int64_t maximum = -1;  // -1: never set
    bool visible = false;
};

}  // namespace tolvane::testing
