// What the main window decides, apart from any window toolkit: its layout,
// the file dialogs' filters, the names each "Browse" leaves in the two name
// boxes, and the request a "Recovery" click hands to the run. The Qt window
// (app/qt) and the Win32 window (app/win32) both draw on this.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recovery_run.h"
#include "tolvane_version.h"

namespace tolvane::app {

// ---- Layout ---------------------------------------------------------------

inline constexpr const char* kWindowCaption = "Tolvane for Logger32";
inline constexpr const char* kApplicationTitle = "Tolvane";  // also the caption of the error box
inline constexpr const char* kVersionText = "V. " TOLVANE_VERSION_TEXT;
inline constexpr int kClientWidth = 453;   // pixels at 96 dpi
inline constexpr int kClientHeight = 146;
inline constexpr int kProgressBarHeight = 10;  // along the bottom edge, full width
inline constexpr int kWindowFontPoints = 8;
inline constexpr int kVersionFontPixels = 9;   // bold italic blue
inline constexpr unsigned kVersionFontRgb = 0x0000FF;

enum class ControlKind { Label, Edit, Button, ProgressBar };

struct ControlLayout {
    const char* name;     // the member's name: Label1, Edit1, Button3, ...
    ControlKind kind;
    int left, top, width, height;  // pixels at 96 dpi, in the client area
    const char* caption;  // "" for the edit boxes and the bar
    int tabOrder;         // -1: the control takes no focus (labels)
};

// In the order the window lists them. ProgressBar1 is placed here as at the
// start; it follows the bottom edge and the width when the window is resized.
inline constexpr std::array<ControlLayout, 10> kControls{{
    {"Label1", ControlKind::Label, 16, 8, 71, 13, "Source ISD file", -1},
    {"Label2", ControlKind::Label, 328, 0, 118, 11, kVersionText, -1},
    {"Label3", ControlKind::Label, 16, 48, 75, 13, "Output ADIF file", -1},
    {"Edit1", ControlKind::Edit, 16, 24, 321, 21, "", 0},
    {"Button1", ControlKind::Button, 360, 24, 75, 25, "Browse", 1},
    {"Button2", ControlKind::Button, 360, 104, 75, 25, "End", 2},
    {"Button3", ControlKind::Button, 16, 104, 323, 25, "Recovery", 3},
    {"Edit2", ControlKind::Edit, 16, 64, 321, 21, "", 4},
    {"Button4", ControlKind::Button, 360, 64, 75, 25, "Browse", 5},
    {"ProgressBar1", ControlKind::ProgressBar, 0, 136, 453, 10, "", 6},
}};

// The control of that name; nullptr when there is none.
const ControlLayout* FindControl(std::string_view name);

// The controls in tab order (Edit1 first, ProgressBar1 last).
std::vector<const ControlLayout*> TabOrder();

// ---- File dialogs ---------------------------------------------------------

// Filters as "description|pattern|description|pattern".
inline constexpr const char* kSourceFilter = "Logger ISD file|*.isd|All files|*.*";
inline constexpr const char* kOutputFilter = "ADIF file|*.adi|All files|*.*";
inline constexpr int kFirstFilterEntry = 1;  // filter indexes count from 1

struct FilterEntry {
    std::string description;
    std::string pattern;
};

// The entries of a "description|pattern|..." filter; a trailing description
// without its pattern is dropped.
std::vector<FilterEntry> FilterEntries(std::string_view filter);

// The texts of the two name boxes: Edit1 the source, Edit2 the output.
struct NameBoxes {
    std::string Edit1;
    std::string Edit2;
};

// Button1Click after its open dialog: `chosen` is the confirmed name, or
// nothing when the dialog was cancelled. Whether confirmed or cancelled, a
// set source name gives the output name anew (derived from it).
NameBoxes AfterSourceDialog(const NameBoxes& boxes, const std::optional<std::string>& chosen);

// Button4Click before its save dialog: the dialog opens on Edit2's name when
// there is one, otherwise on the name last chosen in it.
std::string SaveDialogStartName(const std::string& Edit2, const std::string& lastDialogName);

// Button4Click after its save dialog: a confirmed name replaces Edit2, taken
// as it is (no extension added); a cancel leaves Edit2 as it was.
std::string AfterOutputDialog(const std::string& Edit2, const std::optional<std::string>& chosen);

// ---- Recovery -------------------------------------------------------------

// Button3Click: the names are taken unchanged (no trimming); RecoveryRun
// refuses an empty name or an output that is the source.
RunRequest MakeRunRequest(const NameBoxes& boxes, char DecimalSymbol);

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

}  // namespace tolvane::app
