#include "app/window_logic.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/platform.h"

namespace tolvane::app {

const ControlLayout* FindControl(std::string_view name) {
    for (const ControlLayout& control : kControls) {
        if (name == control.name) return &control;
    }
    return nullptr;
}

std::string ShownCaption(const ControlLayout& control) {
    // The key's place in each caption; the two "Browse" buttons differ.
    static constexpr std::pair<std::string_view, std::size_t> kAccessKeys[] = {
        {"sourceLabel", 0}, {"outputLabel", 0},    {"browseSourceButton", 0},
        {"endButton", 0},   {"recoveryButton", 0}, {"browseOutputButton", 3},
    };
    std::string caption = control.caption;
    for (const auto& [name, at] : kAccessKeys) {
        if (name == control.name && at < caption.size()) return caption.insert(at, 1, '&');
    }
    return caption;
}

std::vector<const ControlLayout*> TabOrder() {
    std::vector<const ControlLayout*> order;
    for (const ControlLayout& control : kControls) {
        if (control.tabOrder >= 0) order.push_back(&control);
    }
    std::sort(order.begin(), order.end(),
              [](const ControlLayout* a, const ControlLayout* b) { return a->tabOrder < b->tabOrder; });
    return order;
}

int ScaledToDpi(int designPixels, int dpi) {
    const long long scaled = static_cast<long long>(designPixels) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kDesignDpi : -((-scaled + half) / kDesignDpi));
}

std::vector<FilterEntry> FilterEntries(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = std::min(filter.find('|', start), filter.size());
        parts.emplace_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<FilterEntry> entries;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
    return entries;
}

NameBoxes AfterSourceDialog(const NameBoxes& boxes, const std::optional<std::string>& chosen) {
    NameBoxes result = boxes;
    if (chosen) result.source = *chosen;
    if (!result.source.empty()) result.output = run::DeriveOutputName(result.source);
    return result;
}

NameBoxes AfterDroppedFiles(const NameBoxes& boxes, const std::vector<std::string>& files) {
    if (files.empty() || files.front().empty()) return boxes;
    return AfterSourceDialog(boxes, files.front());
}

NameBoxes FromCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return {};
    return AfterDroppedFiles({}, {arguments[1]});
}

std::string SaveDialogStartName(const std::string& output, const std::string& lastDialogName) {
    return output.empty() ? lastDialogName : output;
}

std::string AfterOutputDialog(const std::string& output, const std::optional<std::string>& chosen) {
    return chosen ? *chosen : output;
}

int OutputFilterEntry(run::AdifForm form) {
    return form == run::AdifForm::Strict ? kStrictFilterEntry : kFirstFilterEntry;
}

run::AdifForm AfterOutputDialogForm(run::AdifForm form, bool confirmed, int filterIndex) {
    if (!confirmed) return form;
    if (filterIndex == kStrictFilterEntry) return run::AdifForm::Strict;
    if (filterIndex == kFirstFilterEntry) return run::AdifForm::AsItWas;
    return form;
}

run::RunRequest MakeRunRequest(const NameBoxes& boxes, char regionalDecimalSymbol) {
    run::RunRequest request;
    request.sourceName = boxes.source;
    request.outputName = boxes.output;
    request.form = boxes.form;
    // The window names no symbol: the run learns it from the log, and keeps
    // the regional one when the log does not tell.
    request.regionalDecimalSymbol = regionalDecimalSymbol;
    const BesideOutput beside = FilesBesideOutput(boxes.output);
    request.reportName = beside.report;
    request.mapName = beside.map;
    return request;
}

BesideOutput FilesBesideOutput(const std::string& output) {
    if (output.empty()) return {};
    std::size_t nameStart = output.size();
    while (nameStart > 0 && !platform::IsPathSeparator(output[nameStart - 1])) --nameStart;
    const std::size_t dot = output.find_last_of('.');
    const std::string base = dot != std::string::npos && dot > nameStart ? output.substr(0, dot) : output;
    return {base + "-report.csv", base + "-map.svg"};
}

namespace {

// A path's file name: what follows its last separator.
std::string FileNameOf(const std::string& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !platform::IsPathSeparator(path[nameStart - 1])) --nameStart;
    return path.substr(nameStart);
}

}  // namespace

bool PaintPacer::Due(Clock::time_point now) {
    if (now - last_ < interval_) return false;
    last_ = now;
    return true;
}

// ---- WindowRun --------------------------------------------------------------

namespace {

int BarValue(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

}  // namespace

WindowRun::WindowRun(RunWindow& window) : WindowRun(window, platform::RegionalDecimalSymbol) {}

WindowRun::WindowRun(RunWindow& window, char (*readRegionalSymbol)())
    : window_(window), readRegionalSymbol_(readRegionalSymbol) {
    ReadRegionalSettings();
}

std::string WindowTitle(const std::string& progressText) {
    return progressText.empty() ? kWindowCaption : progressText + " - " + kWindowCaption;
}

run::NoteWords WindowNoteWords(const NameBoxes& boxes) {
    run::NoteWords words;
    words.sourceName = boxes.source;
    const BesideOutput beside = FilesBesideOutput(boxes.output);
    words.reportName = FileNameOf(beside.report);
    words.mapName = FileNameOf(beside.map);
    words.tellEmptyLog = true;
    return words;
}

void WindowRun::Recover(const NameBoxes& boxes) {
    if (running_) {
        RequestStop();
        return;
    }
    const run::RunRequest request = MakeRunRequest(boxes, regionalDecimalSymbol);
    // A stop of the window's own, or Ctrl+C where it was started from a
    // terminal: either ends the run in order, with every line whole.
    const platform::StopRequestWatch stopRequests;
    running_ = true;
    boxShown_ = false;
    closeRequested_ = false;
    pacer_.Restart();
    // Closes the run however it ends, before an error reaches the window's
    // error box.
    struct RunEnd {
        WindowRun& run;
        ~RunEnd() { run.EndRun(); }
    } runEnd{*this};
    const run::RunOutcome outcome = run::RecoveryRun(request, *this);
    // A window closed during the run closes without a word.
    if (!outcome.finished || closeRequested_) return;
    const std::string text = run::WindowRunText(outcome, WindowNoteWords(boxes));
    if (outcome.stopRequest != platform::StopRequest::None) {
        ShowBox([&] { window_.ShowInformationBox(text); });
        return;
    }
    ShowBox([&] { window_.ShowCompletionBox(text, request.mapName); });
}

void WindowRun::RequestStop() const {
    if (running_) platform::RequestStop();
}

bool WindowRun::StopAndClose() {
    if (!running_) return false;
    closeRequested_ = true;
    RequestStop();
    return true;
}

void WindowRun::EndRun() {
    MoveBar();   // a failed run leaves the bar where the run got to
    ShowIdle();  // a failed run never hid its bar
    // Keys pressed during the run would otherwise answer the error box that
    // a failure shows next.
    window_.DiscardInput();
    running_ = false;
    if (regionalSettingsChangedDuringRun_) ReadRegionalSettings();
}

void WindowRun::RegionalSettingsChanged() {
    if (running_) regionalSettingsChangedDuringRun_ = true;
    else ReadRegionalSettings();
}

void WindowRun::ReadRegionalSettings() {
    regionalDecimalSymbol = readRegionalSymbol_();
    regionalSettingsChangedDuringRun_ = false;
}

template <typename Show>
void WindowRun::ShowBox(Show show) {
    window_.DiscardInput();
    boxShown_ = true;  // the box takes input: its answer is fresh
    struct BoxEnd {
        bool& shown;
        ~BoxEnd() { shown = false; }
    } boxEnd{boxShown_};
    show();
}

void WindowRun::ShowErrorMessage(const std::string& text) {
    ShowBox([&] { window_.ShowErrorBox(text); });
}

void WindowRun::ShowCompletion(const std::string& /*text*/) {
    // Shown once the run has returned, with the notes the outcome gives.
}

bool WindowRun::AskToReplace(const std::string& question) {
    bool yes = false;
    ShowBox([&] { yes = window_.AskYesNo(question); });
    return yes;
}

void WindowRun::SetProgressMaximum(std::int64_t maximum) {
    // A bar whose maximum equals its minimum shows as busy or not at all; a
    // source shorter than one unit keeps an empty bar instead.
    barMaximum_ = std::max(1, BarValue(maximum));
    window_.SetBarMaximum(barMaximum_);
}

void WindowRun::ShowProgress() {
    // The scan begins: from here on the run can be stopped.
    window_.SetBarVisible(true);
    window_.ShowRunning(true);
    stopShown_ = true;
    qsosFound_ = 0;
    scanStarted_ = PaintPacer::Clock::now();
}

void WindowRun::SetProgressPosition(std::int64_t position) {
    // Past its maximum the bar shows full: the log may grow while it is
    // read, and a toolkit may ignore a value above the maximum.
    barPosition_ = std::min(BarValue(position), barMaximum_);
    // The bar is only seen when paint events go through, so it is moved
    // then; moving it at every block would cost the run several per cent.
    if (!pacer_.Due()) return;
    // The title's figures from the same position as the bar, so they agree.
    const std::chrono::duration<double> elapsed = PaintPacer::Clock::now() - scanStarted_;
    window_.SetTitle(WindowTitle(run::ProgressText(barPosition_, barMaximum_, qsosFound_, elapsed.count())));
    MoveBar();
    window_.ProcessPendingEvents();
}

void WindowRun::MoveBar() {
    if (barPosition_ >= 0) window_.SetBarPosition(barPosition_);
    barPosition_ = -1;
}

void WindowRun::HideProgress() {
    MoveBar();
    window_.SetBarVisible(false);
    // The box that follows is read with "Recovery" back in its place.
    ShowIdle();
}

void WindowRun::ShowIdle() {
    if (!stopShown_) return;
    window_.ShowRunning(false);
    window_.SetTitle(WindowTitle(""));
    stopShown_ = false;
}

}  // namespace tolvane::app
