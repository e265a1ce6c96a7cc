// What the main window decides, apart from any window toolkit: its layout,
// the file dialogs' filters, the names each "Browse" (or a dropped file, or
// the command line) leaves in the two name boxes, the request a "Recovery"
// click hands to the run, and the bookkeeping of a run in a window. The Qt
// window (app/qt) and the Win32 window (app/win32) both draw on this.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/recovery_run.h"
#include "run/run_summary.h"
#include "tolvane_version.h"

namespace tolvane::app {

// ---- Layout ---------------------------------------------------------------

inline constexpr const char* kWindowCaption = "Tolvane for Logger32";
inline constexpr const char* kApplicationTitle = "Tolvane";  // also the caption of the error box
// The captions of the run's two boxes: a refusal, and the completion.
inline constexpr const char* kRefusalBoxCaption = "Error";
inline constexpr const char* kCompletionBoxCaption = "Information";
inline constexpr const char* kQuestionBoxCaption = "Confirm";  // a question before a run touches a file
inline constexpr const char* kVersionText = "V. " TOLVANE_VERSION_TEXT;
// The caption "Recovery" gives way to while a run lasts.
inline constexpr const char* kStopCaption = "Stop";
// The completion box's buttons beside OK, with their access keys: the map
// with the system's own viewer, and the folder that holds it.
inline constexpr const char* kShowMapCaption = "Show the &map";
inline constexpr const char* kOpenFolderCaption = "Open the &folder";
inline constexpr int kDesignDpi = 96;  // the sizes below are pixels at this resolution
inline constexpr int kClientWidth = 453;
inline constexpr int kClientHeight = 146;
inline constexpr int kProgressBarHeight = 10;  // along the bottom edge, full width
inline constexpr int kWindowFontPoints = 8;
inline constexpr int kVersionFontPixels = 9;  // bold italic blue
inline constexpr unsigned kVersionFontRgb = 0x0000FF;

enum class ControlKind { Label, Edit, Button, ProgressBar };

struct ControlLayout {
    const char* name;  // the control's name in both windows: sourceEdit, recoveryButton, ...
    ControlKind kind;
    int left, top, width, height;  // pixels at 96 dpi, in the client area
    const char* caption;           // "" for the edit boxes and the bar
    int tabOrder;                  // -1: the control takes no focus (labels)
};

// In the order the window lists them. The progress bar is placed here as at
// the start; it follows the bottom edge and the width when the window is
// resized.
inline constexpr std::array<ControlLayout, 10> kControls{{
    {"sourceLabel", ControlKind::Label, 16, 8, 71, 13, "Source ISD file", -1},
    {"versionLabel", ControlKind::Label, 328, 0, 118, 11, kVersionText, -1},
    {"outputLabel", ControlKind::Label, 16, 48, 75, 13, "Output ADIF file", -1},
    {"sourceEdit", ControlKind::Edit, 16, 24, 321, 21, "", 0},
    {"browseSourceButton", ControlKind::Button, 360, 24, 75, 25, "Browse", 1},
    {"endButton", ControlKind::Button, 360, 104, 75, 25, "End", 2},
    {"recoveryButton", ControlKind::Button, 16, 104, 323, 25, "Recovery", 3},
    {"outputEdit", ControlKind::Edit, 16, 64, 321, 21, "", 4},
    {"browseOutputButton", ControlKind::Button, 360, 64, 75, 25, "Browse", 5},
    {"progressBar", ControlKind::ProgressBar, 0, 136, 453, 10, "", 6},
}};

// What a screen reader is told beyond the captions: the edit boxes are named
// by their labels; the two "Browse" buttons, whose captions are the same,
// say what they browse for; the progress bar has a name of its own.
inline constexpr const char* kBrowseSourceDescription = "Browse for the source ISD file";
inline constexpr const char* kBrowseOutputDescription = "Browse for the output ADIF file";
inline constexpr const char* kProgressBarAccessibleName = "Recovery progress";

// A control's caption as the window shows it, its access key marked with
// "&" (Alt and the key presses the button, or moves to the box the label
// names): "&Recovery", "&End", "&Browse" and "Bro&wse", "&Source ISD file",
// "&Output ADIF file". A caption without a key is shown as it is.
std::string ShownCaption(const ControlLayout& control);

// The control of that name; nullptr when there is none.
const ControlLayout* FindControl(std::string_view name);

// The controls in tab order (sourceEdit first, progressBar last).
std::vector<const ControlLayout*> TabOrder();

// A length of the layout (pixels at 96 dpi) at another resolution, rounded
// to the nearest pixel.
int ScaledToDpi(int designPixels, int dpi);

// ---- File names -----------------------------------------------------------

// Filters as "description|pattern|description|pattern".
inline constexpr const char* kSourceFilter = "Logger ISD file|*.isd|All files|*.*";
// The output's two file types choose the ADIF form: Logger32's, as it has
// always been, or the strict ADIF 3 form for another logger or LoTW.
inline constexpr const char* kOutputFilter =
    "ADIF file for Logger32, as it was|*.adi|ADIF file for another logger or LoTW|*.adi|All files|*.*";
inline constexpr int kFirstFilterEntry = 1;   // filter indexes count from 1
inline constexpr int kStrictFilterEntry = 2;  // the output's file type of the strict form

struct FilterEntry {
    std::string description;
    std::string pattern;
};

// The entries of a "description|pattern|..." filter; a trailing description
// without its pattern is dropped.
std::vector<FilterEntry> FilterEntries(std::string_view filter);

// The texts of the two name boxes.
struct NameBoxes {
    std::string source;
    std::string output;
    // The form of the output, as the save dialog's file type last chose it.
    run::AdifForm form = run::AdifForm::AsItWas;
};

// The source "Browse" after its open dialog: `chosen` is the confirmed name,
// or nothing when the dialog was cancelled. Whether confirmed or cancelled,
// a set source name gives the output name anew (derived from it).
NameBoxes AfterSourceDialog(const NameBoxes& boxes, const std::optional<std::string>& chosen);

// Files dropped onto the window: the first one is taken as the source "Browse"
// takes a chosen name; none leaves the boxes as they are.
NameBoxes AfterDroppedFiles(const NameBoxes& boxes, const std::vector<std::string>& files);

// The program's arguments (its name first): `tolvane LOG.isd` starts with
// LOG.isd as the source and the output derived from it. Without an argument
// both boxes start empty; of several, the first is taken.
NameBoxes FromCommandLine(const std::vector<std::string>& arguments);

// The output "Browse" before its save dialog: the dialog opens on the output
// name when there is one, otherwise on the name last chosen in it.
std::string SaveDialogStartName(const std::string& output, const std::string& lastDialogName);

// The output "Browse" after its save dialog: a confirmed name replaces the
// output name, taken as it is (no extension added); a cancel leaves it.
std::string AfterOutputDialog(const std::string& output, const std::optional<std::string>& chosen);

// The file type the save dialog opens on: that of the form in effect.
int OutputFilterEntry(run::AdifForm form);

// The form after the save dialog: a confirmed name takes the form of the
// file type chosen with it; "All files" and a cancel leave the form as it was.
run::AdifForm AfterOutputDialogForm(run::AdifForm form, bool confirmed, int filterIndex);

// ---- Recovery -------------------------------------------------------------

// "Recovery": the names are taken unchanged (no trimming), with the form the
// save dialog chose; RecoveryRun refuses an empty name or an output that is
// the source. The salvage report and the map of the log go beside the ADIF
// file (BesideOutput), as the page names its downloads, under the run's guard
// as the ADIF file is.
run::RunRequest MakeRunRequest(const NameBoxes& boxes, char regionalDecimalSymbol);

// The report's and the map's names beside an output: its name without its
// extension (from the last "." of the file name), then "-report.csv" and
// "-map.svg"; empty for an empty output name.
struct BesideOutput {
    std::string report;
    std::string map;
};
BesideOutput FilesBesideOutput(const std::string& output);

// Lets a window hand paint and timer events to its toolkit during a run, at
// most once per interval, so the run stays fast and the window still paints.
class PaintPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDefaultInterval{30};

    explicit PaintPacer(std::chrono::milliseconds interval = kDefaultInterval) : interval_(interval) {}

    // True when the window should process its pending events now.
    bool Due(Clock::time_point now = Clock::now());
    void Restart(Clock::time_point now = Clock::now()) { last_ = now; }

private:
    std::chrono::milliseconds interval_;
    Clock::time_point last_{};
};

// What a window does for a run, each in its own toolkit.
class RunWindow {
public:
    virtual ~RunWindow() = default;
    virtual void ShowErrorBox(const std::string& text) = 0;        // kRefusalBoxCaption: a refusal
    virtual void ShowInformationBox(const std::string& text) = 0;  // kCompletionBoxCaption: the completion
    // The completion of a whole run that drew the map `mapName`: the same
    // box, which may also offer to show the map, or the folder that holds
    // it, with the system's own viewer.
    virtual void ShowCompletionBox(const std::string& text, const std::string& /*mapName*/) {
        ShowInformationBox(text);
    }
    // kQuestionBoxCaption: Yes and No, No the default (Enter, Escape and
    // closing the box all answer No). True for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void SetBarMaximum(int maximum) = 0;
    virtual void SetBarPosition(int position) = 0;
    virtual void SetBarVisible(bool visible) = 0;
    // While a run lasts "Recovery" says kStopCaption, and stops the run.
    virtual void ShowRunning(bool running) = 0;
    // The window's title: WindowTitle(progressText); kWindowCaption alone
    // when the text is empty.
    virtual void SetTitle(const std::string& title) = 0;
    // Hands paint, timer and window frame events (moving, minimising) to the
    // toolkit; keyboard and mouse input that arrived meanwhile is dropped.
    virtual void ProcessPendingEvents() = 0;
    // Drops the keyboard and mouse input still queued, so that the box shown
    // next waits for a fresh answer.
    virtual void DiscardInput() = 0;
};

// The bookkeeping of a run that both windows share: one run at a time,
// input dropped while it lasts (but not while one of its boxes is up) save
// the stop, the bar moved only when the window paints and never past its
// maximum, what the run left told in one box, and a change of the regional
// settings taken up between runs only, since a run reads dates with one
// decimal symbol from start to end.
class WindowRun final : private run::RunFrontEnd {
public:
    explicit WindowRun(RunWindow& window);
    // Reading the regional decimal symbol with `readRegionalSymbol`, where
    // a test stands in for the system's settings.
    WindowRun(RunWindow& window, char (*readRegionalSymbol)());

    // The regional decimal symbol as last read.
    char regionalDecimalSymbol = '.';

    bool Running() const { return running_; }
    // True while keyboard and mouse input must be dropped.
    bool DropsInput() const { return running_ && !boxShown_; }

    // "Recovery": one run over the names; during a run, where the button
    // says "Stop", the stop. An error that ends the run leaves it here,
    // after the bookkeeping has closed the run and dropped the input that
    // was queued during it. The run ends with one box: the count and every
    // note, or what a stop left.
    void Recover(const NameBoxes& boxes);

    // "Stop" or Esc during a run: the run ends after the line in hand, as
    // Ctrl+C ends tolvane-cli's. Nothing between runs.
    void RequestStop() const;

    // Closing the window or "End": during a run the run is stopped and true
    // returned, and the window closes once Recover has returned
    // (CloseRequested), with no box; between runs false, and it closes now.
    bool StopAndClose();
    bool CloseRequested() const { return closeRequested_; }

    // The system announced a change of the regional settings.
    void RegionalSettingsChanged();

    // How often a run lets paint and timer events through.
    void SetPaintInterval(std::chrono::milliseconds interval) { pacer_ = PaintPacer(interval); }

private:
    void ReadRegionalSettings();
    void MoveBar();
    void EndRun();
    void ShowIdle();
    template <typename Show>
    void ShowBox(Show show);

    // The run's view of the window.
    void ShowErrorMessage(const std::string& text) override;
    void ShowCompletion(const std::string& text) override;
    bool AskToReplace(const std::string& question) override;
    void SetProgressMaximum(std::int64_t maximum) override;
    void ShowProgress() override;
    void SetProgressPosition(std::int64_t position) override;
    void HideProgress() override;
    void SetQsosFound(std::int64_t count) override { qsosFound_ = count; }

    RunWindow& window_;
    char (*readRegionalSymbol_)();
    PaintPacer pacer_;
    int barMaximum_ = 100;
    int barPosition_ = -1;  // where the run has got to, until the bar is moved there
    bool running_ = false;
    bool boxShown_ = false;
    bool regionalSettingsChangedDuringRun_ = false;
    bool closeRequested_ = false;
    bool stopShown_ = false;
    std::int64_t qsosFound_ = 0;
    PaintPacer::Clock::time_point scanStarted_{};
};

// The window's title during a run: its progress, then the caption, so that a
// task bar that cuts the title short still shows the progress; the caption
// alone without one.
std::string WindowTitle(const std::string& progressText);

// The words of a window's notes: the log as the user named it, the report
// and the map by their file names; an empty log is told as one, as the user
// chose it.
run::NoteWords WindowNoteWords(const NameBoxes& boxes);

}  // namespace tolvane::app
