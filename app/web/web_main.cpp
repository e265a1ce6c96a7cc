// Tolvane in a browser tab: the page's worker (app/web/worker.js) calls
// TolvaneWebRun for every "Recovery". It is the window's run, with the same
// texts; the source is the File the user chose, and the ADIF file, the
// salvage report and the log's map go to the page in chunks that become its
// three downloads (the page shows the map as well), and the suspect lines'
// file a fourth when they are set apart.
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "convert/code_page.h"
#include "platform/platform.h"
#include "platform/web/web_files.h"
#include "run/recovery_run.h"
#include "run/run_summary.h"

// The worker's side (app/web/worker_library.js).
extern "C" {
// The bar: `position` of `maximum`, both in the run's units of the log's
// bytes, with the `qsos` written so far; `text` what the page shows with it, `stopNote` what the page says
// should it stop the run now. Every line counted so far has reached the page
// before it.
void TolvaneShowProgress(double position, double maximum, double qsos, const char* text, const char* stopNote);
// The run's end: each text empty when it has nothing to say; `stretches` the
// lines of the stretches with no readable QSO, one a line.
void TolvaneRunEnded(const char* completion, const char* symbolLine, const char* countsLine, const char* note,
                     const char* stretches, const char* error);
// One run over the chosen File, whose name is `sourceName`; `decimalSymbol`
// is the chosen symbol's character code, 0 to learn it from the log;
// `strictAdif` 1 for the strict ADIF form, whose log is read in the Windows
// code page numbered `codePage` (0: Windows-1252); `suspectApart` 1 to write
// the suspect lines to NAME-suspect.adi instead of the ADIF file.
void TolvaneWebRun(const char* sourceName, int decimalSymbol, int strictAdif, int codePage, int suspectApart);
}

namespace {

// The outputs go by names no File can have (a "/" in them), so they can
// never be taken for the source, whatever the log is called.
constexpr const char* kDownloadFolder = "downloads/";

// The page's bar is moved some hundred times a run, not at every block: each
// move is a message to the page, and hands it the lines written so far, so
// that a stop (the page ends the worker) loses none of them.
constexpr std::int64_t kProgressSteps = 200;

class PageFrontEnd final : public tolvane::run::RunFrontEnd {
public:
    void ShowErrorMessage(const std::string& text) override { refusal_ = text; }
    void ShowCompletion(const std::string& text) override { completion_ = text; }
    void SetProgressMaximum(std::int64_t maximum) override {
        maximum_ = maximum;
        step_ = maximum / kProgressSteps + 1;
    }
    void ShowProgress() override {
        nextShown_ = 0;
        startedAt_ = Clock::now();
        SetProgressPosition(0);
    }
    void SetProgressPosition(std::int64_t position) override {
        if (position < nextShown_) return;
        nextShown_ = position + step_;
        tolvane::platform::web::FlushOutputs();
        const std::chrono::duration<double> elapsed = Clock::now() - startedAt_;
        const std::string text = tolvane::run::ProgressText(position, maximum_, qsosFound_, elapsed.count());
        tolvane::run::RunOutcome soFar;
        soFar.qsoCount = qsosFound_;
        soFar.outputWritten = qsosFound_ > 0;
        const std::string stopNote = tolvane::run::StoppedRunNote(soFar, "");
        TolvaneShowProgress(static_cast<double>(position), static_cast<double>(maximum_),
                            static_cast<double>(qsosFound_), text.c_str(), stopNote.c_str());
    }
    void HideProgress() override {}
    void SetQsosFound(std::int64_t count) override { qsosFound_ = count; }

    const std::string& Refusal() const { return refusal_; }
    const std::string& Completion() const { return completion_; }

private:
    std::string refusal_;
    std::string completion_;
    std::int64_t maximum_ = 0;
    std::int64_t step_ = 1;
    std::int64_t nextShown_ = 0;
    std::int64_t qsosFound_ = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point startedAt_;
};

// The log's name without its extension: the downloads are NAME.adi, NAME-report.csv, NAME-map.svg (and
// NAME-suspect.adi).
std::string NameWithoutExtension(const std::string& sourceName) {
    const std::string adifName = tolvane::run::DeriveOutputName(sourceName);
    return adifName.substr(0, adifName.size() - 4);
}

// The page's words for its notes: a chosen log that is empty is said to be
// one, and the cut-short lines are listed by the report the page offers.
tolvane::run::NoteWords PageNoteWords(const std::string& sourceName, const std::string& baseName) {
    tolvane::run::NoteWords words;
    words.sourceName = sourceName;
    words.reportName = baseName + "-report.csv";
    words.suspectName = baseName + "-suspect.adi";
    words.tellEmptyLog = true;
    return words;
}

// The notes of a finished run, and a download of suspect lines that holds
// the header alone told as such.
std::vector<std::string> PageNotes(const tolvane::run::RunOutcome& outcome, const std::string& sourceName,
                                   const std::string& baseName) {
    const tolvane::run::NoteWords words = PageNoteWords(sourceName, baseName);
    std::vector<std::string> notes = tolvane::run::RunNotes(outcome, words);
    if (outcome.suspectSetApart && outcome.suspect.Lines() == 0)
        notes.push_back(tolvane::run::SuspectApartLine(outcome, words.suspectName));
    // A report that stopped is offered all the same, so the page says where it stops.
    if (!outcome.report.error.empty())
        notes.push_back(tolvane::run::ReportStopWarning(words.reportName, outcome.report));
    return notes;
}

}  // namespace

void TolvaneWebRun(const char* sourceName, int decimalSymbol, int strictAdif, int codePage, int suspectApart) {
    const std::string name = sourceName;
    const std::string baseName = NameWithoutExtension(name);
    tolvane::run::RunRequest request;
    request.sourceName = name;
    request.outputName = kDownloadFolder + baseName + ".adi";
    request.reportName = kDownloadFolder + baseName + "-report.csv";
    request.mapName = kDownloadFolder + baseName + "-map.svg";
    request.nameAdifLines = true;  // the map names them (the report counts them anyway)
    if (decimalSymbol != 0) request.namedDecimalSymbol = static_cast<char>(decimalSymbol);
    if (strictAdif != 0) request.form = tolvane::run::AdifForm::Strict;
    request.codePage = tolvane::convert::CodePageOfNumber(codePage);
    if (suspectApart != 0) request.suspectName = tolvane::run::DeriveSuspectName(request.outputName);
    PageFrontEnd frontEnd;
    std::string error;
    std::string symbolLine;
    std::string countsLine;
    std::string note;
    std::string stretches;
    try {
        request.regionalDecimalSymbol = tolvane::platform::RegionalDecimalSymbol();
        tolvane::platform::web::BeginRun(name);
        const auto outcome = tolvane::run::RecoveryRun(request, frontEnd);
        if (outcome.finished) {
            symbolLine = tolvane::run::SymbolLine(outcome.decimalSymbol, "chosen under \"Decimal symbol\"");
            countsLine = tolvane::run::CountsLine(outcome);
            note = tolvane::run::Paragraph(PageNotes(outcome, name, baseName));
            for (const std::string& line : tolvane::run::StretchLines(outcome.lost)) stretches += line + "\n";
        } else {
            error = frontEnd.Refusal();
        }
    } catch (const std::exception& failure) {
        error = tolvane::run::ErrorLineWithFile(failure);
    }
    // The lines written before a failure reach the page as well.
    tolvane::platform::web::FlushOutputs();
    TolvaneRunEnded(frontEnd.Completion().c_str(), symbolLine.c_str(), countsLine.c_str(), note.c_str(),
                    stretches.c_str(), error.c_str());
}
