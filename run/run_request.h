// What a run is asked to do, and what it asks of the front end that asks:
// the one request every step of the run reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/code_page.h"

namespace tolvane::run {

// What a run asks of its front end.
class RunFrontEnd {
public:
    // The bar's maximum and its positions count the source's bytes in units
    // of this many: the maximum is the size at the start / kProgressUnit,
    // each position the bytes read so far / kProgressUnit.
    static constexpr std::int64_t kProgressUnit = 128;

    virtual ~RunFrontEnd() = default;
    virtual void ShowErrorMessage(const std::string& text) = 0;  // a refusal, before anything is touched
    virtual void ShowCompletion(const std::string& text) = 0;    // the count of lines written
    virtual void SetProgressMaximum(std::int64_t maximum) = 0;
    virtual void ShowProgress() = 0;
    virtual void SetProgressPosition(std::int64_t position) = 0;
    virtual void HideProgress() = 0;
    // An existing file under an output's name that Tolvane did not write:
    // replace it? `question` names it. A front end that cannot ask (a batch
    // run) says no, as it does by default; the run is then refused.
    virtual bool AskToReplace(const std::string& /*question*/) { return false; }
    // The QSO lines written so far (to both files where suspect lines are
    // set apart), told just before each SetProgressPosition.
    virtual void SetQsosFound(std::int64_t /*count*/) {}
};

// The form of the ADIF file: the salvage's own, byte for byte as it has
// always been (for going back into Logger32), or the strict ADIF 3 form
// that other loggers and LoTW's signing tool take whole (convert/strict_line.h).
enum class AdifForm { AsItWas, Strict };

struct RunRequest {
    std::string sourceName;
    std::string outputName;
    std::string reportName;                  // empty: no report
    std::optional<char> namedDecimalSymbol;  // none: the run learns it from the log
    char regionalDecimalSymbol = '.';        // kept when the log does not tell
    // Name the ADIF lines of the QSOs around each stretch with no readable
    // QSO (for the map and a verbose summary), which costs a look at every
    // line's bytes; a report names them in any case.
    bool nameAdifLines = false;
    // A carve: the source is a disk image or a disk, read in large pieces;
    // each QSO is written once, and lines that are no QSOs are rejected.
    bool carve = false;
    std::string mapName{};  // empty: no map of the log
    AdifForm form = AdifForm::AsItWas;
    // The code page the log's 8-bit text is read in for the strict form;
    // none: the system's ANSI code page where it has one Tolvane knows, else
    // Windows-1252.
    std::optional<convert::CodePage> codePage = std::nullopt;
    // A normal run's suspect lines (carve_lines.h) go to an ADIF file of
    // their own under this name, with the output's header, so that the
    // output holds the others only; empty: they stay in the output.
    std::string suspectName{};
};

}  // namespace tolvane::run
