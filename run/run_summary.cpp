#include "run/run_summary.h"

#include <cmath>
#include <utility>

#include "run/plain_numbers.h"
#include "run/shown_errors.h"

namespace tolvane::run {

std::string CompletionText(std::int64_t qsoCount) {
    return std::to_string(qsoCount) + " QSOs were recovered and saved in the ADIF file.";
}

namespace {

// What the completion says after the count: the strict form's changes, a
// log that shrank, the parts that could not be read, what was not kept.
std::vector<std::string> SentencesAfterTheCount(const RunOutcome& outcome) {
    std::vector<std::string> sentences;
    std::string strict = StrictFormSentence(outcome);
    if (!strict.empty()) sentences.push_back(std::move(strict));
    if (outcome.sourceShrank) sentences.emplace_back(kSourceShrankText);
    std::string lost = LostStretchesSentence(outcome.lost);
    if (!lost.empty()) sentences.push_back(std::move(lost));
    for (const std::string& notKept : outcome.notKept) sentences.push_back(notKept + ".");
    return sentences;
}

}  // namespace

std::string CompletionText(const RunOutcome& outcome) {
    std::vector<std::string> sentences{CompletionText(outcome.qsoCount)};
    for (std::string& sentence : SentencesAfterTheCount(outcome)) sentences.push_back(std::move(sentence));
    return Paragraph(sentences);
}

std::string StrictFormSentence(const RunOutcome& outcome) {
    if (outcome.form != AdifForm::Strict) return {};
    const convert::StrictCounts& counts = outcome.strict;
    std::vector<std::string> how;
    if (counts.modesMapped > 0)
        how.push_back(CountOf(counts.modesMapped, "mode", "modes") + " mapped to ADIF's MODE and SUBMODE");
    if (counts.textsConverted > 0)
        how.push_back(CountOf(counts.textsConverted, "text", "texts") + " converted to ASCII from " +
                      std::string(convert::NameOf(outcome.codePage)));
    if (counts.valuesLeftOut > 0)
        how.push_back(CountOf(counts.valuesLeftOut, "value", "values") + " left out that their ADIF data type refuses");
    if (counts.valuesMoved > 0)
        how.push_back(CountOf(counts.valuesMoved, "value", "values") +
                      " that ADIF does not list moved to APP_TOLVANE_ fields");
    if (counts.valuesNormalised > 0)
        how.push_back(CountOf(counts.valuesNormalised, "value", "values") + " put in ADIF's spelling");
    std::string sentence = "In the strict ADIF form, " + std::to_string(counts.linesChanged) + " of the " +
                           std::to_string(counts.lines) + " lines were changed";
    for (std::size_t i = 0; i < how.size(); ++i) sentence += (i == 0 ? ": " : ", ") + how[i];
    if (counts.emptyFieldsLeftOut > 0)
        sentence += "; " + CountOf(counts.emptyFieldsLeftOut, "empty field", "empty fields") + " left out";
    return sentence + ".";
}

std::string Paragraph(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& sentence : sentences) {
        if (!text.empty()) text += ' ';
        text += sentence;
    }
    return text;
}

int ProgressPercent(std::int64_t position, std::int64_t maximum) {
    if (maximum <= 0 || position >= maximum) return 100;
    if (position <= 0) return 0;
    // Positions count 128-byte units: position * 100 stays far from overflow.
    return static_cast<int>(position * 100 / maximum);
}

std::string ClockText(std::int64_t seconds) {
    const auto twoDigits = [](std::int64_t value) {
        std::string digits = value < 10 ? "0" : "";
        return digits.append(std::to_string(value));
    };
    if (seconds < 3600) return std::to_string(seconds / 60) + ":" + twoDigits(seconds % 60);
    return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

std::string ProgressText(std::int64_t position, std::int64_t maximum, std::int64_t qsos, double secondsElapsed) {
    const int percent = ProgressPercent(position, maximum);
    std::string text = std::to_string(percent) + "% - " + CountOf(qsos, "QSO", "QSOs");
    // The first second's speed says little of what is to come.
    if (percent < 100 && secondsElapsed >= 1 && position > 0) {
        const double left = secondsElapsed * static_cast<double>(maximum - position) / static_cast<double>(position);
        text += " - " + ClockText(std::llround(left)) + " left";
    }
    return text;
}

std::string QuotedSymbol(char symbol) { return std::string("\"") + symbol + "\""; }

std::string CountsLine(const RunOutcome& outcome) {
    const isd::SalvageCounts& counts = outcome.counts;
    std::string line = "complete: " + std::to_string(counts.complete) +
                       ", cut short: " + std::to_string(counts.cutShort) +
                       ", dropped for their date: " + std::to_string(counts.dropped);
    const convert::OtherSymbolReadings& other = outcome.readWithOtherSymbol;
    if (other.dateTexts == 0 && other.timeOffTexts == 0) return line;
    return line + "; read with the other decimal symbol " +
           QuotedSymbol(convert::OtherDecimalSymbol(outcome.decimalSymbol.symbol)) + ": " +
           std::to_string(other.dateTexts) + " date texts, " + std::to_string(other.timeOffTexts) + " TIME_OFF texts";
}

std::string SymbolLine(const DecimalSymbolChoice& choice, const std::string& namedHow) {
    const std::string symbol = "decimal symbol: " + QuotedSymbol(choice.symbol);
    switch (choice.source) {
    case SymbolSource::Named: return symbol + " (" + namedHow + ")";
    case SymbolSource::FromLog: {
        const auto [used, other] = choice.symbol == ',' ? std::pair{choice.commaVotes, choice.pointVotes}
                                                        : std::pair{choice.pointVotes, choice.commaVotes};
        return symbol + " (learned from the log: " + std::to_string(used) + " date texts read only with it, " +
               std::to_string(other) + " only with " + QuotedSymbol(convert::OtherDecimalSymbol(choice.symbol)) + ")";
    }
    case SymbolSource::Regional: break;
    }
    return symbol + " (the regional setting: the log's date texts did not tell)";
}

std::vector<std::string> SummaryLines(const RunOutcome& outcome, const std::string& namedHow,
                                      bool regionalSymbolReplaced) {
    std::vector<std::string> lines{CountsLine(outcome), SymbolLine(outcome.decimalSymbol, namedHow)};
    if (regionalSymbolReplaced)
        lines.emplace_back("the regional decimal symbol is neither \".\" nor \",\": \".\" stands in its place");
    for (std::string& line : StretchLines(outcome.lost)) lines.push_back(std::move(line));
    for (std::string& line : FoundLogLines(outcome.lost)) lines.push_back(std::move(line));
    return lines;
}

std::string CarveCountsLine(const RunOutcome& outcome) {
    return std::to_string(outcome.carve.copies) + " copies of QSOs already saved were not written again; " +
           std::to_string(outcome.carve.rejected) + " records were rejected as no QSOs.";
}

std::string SuspectApartLine(const RunOutcome& outcome, const std::string& suspectName) {
    const std::int64_t lines = outcome.suspect.Lines();
    if (lines == 0) return "No line was suspect; " + suspectName + " holds the ADIF header alone.";
    return CountOf(lines, "suspect line was", "suspect lines were") + " written to " + suspectName + " instead.";
}

std::vector<std::string> LossWarnings(const RunOutcome& outcome, const std::string& sourceName) {
    std::vector<std::string> warnings;
    if (outcome.sourceShrank) {
        warnings.push_back(sourceName + ": " + kSourceShrankText + " It held " +
                           CountOf(outcome.sourceSizeAtStart, "byte", "bytes") + " at the start, " +
                           GroupedNumber(outcome.sourceBytes) + (outcome.sourceBytes == 1 ? " was" : " were") +
                           " read.");
    }
    const std::string lost = LostStretchesSentence(outcome.lost);
    if (!lost.empty()) warnings.push_back(sourceName + ": " + lost);
    return warnings;
}

std::string ReportStopText(const std::string& reportName, const ReportStop& stop) {
    return reportName + ": " + ShownErrorText(stop.error) + " " + ReportStopSentence(stop);
}

std::string ReportStopWarning(const std::string& reportName, const ReportStop& stop) {
    return ReportStopText(reportName, stop) + "; the ADIF file is complete.";
}

namespace {

// A note's first word: in lower case after the program's name.
const char* NoWord(const NoteWords& words) { return words.afterProgramName ? "no" : "No"; }

// The QSO lines written, to the ADIF file and to the file of suspect lines
// set apart.
std::int64_t LinesWritten(const RunOutcome& outcome) {
    return outcome.qsoCount + (outcome.suspectSetApart ? outcome.suspect.Lines() : 0);
}

// The QSO lines written that were cut short: in a carve, those of the lines
// it wrote, not of every record start the scan met (copies and rejections).
std::int64_t CutShortLines(const RunOutcome& outcome) {
    return outcome.carved ? outcome.carve.writtenCutShort : outcome.counts.cutShort;
}

// What lists the lines cut short: the report, or how to ask for one; for a
// front end that offers neither, nothing.
std::string ListedBy(const NoteWords& words, std::int64_t lines) {
    const std::string them = lines == 1 ? "it" : "them";
    if (!words.reportName.empty()) return "; the report " + words.reportName + " lists " + them;
    if (!words.askForReport.empty())
        return "; " + words.askForReport + " lists " + them + " with where " +
               (lines == 1 ? "it stands" : "they stand") + " in the log";
    return {};
}

std::string CutShortNote(const RunOutcome& outcome, const NoteWords& words) {
    const std::int64_t cutShort = CutShortLines(outcome);
    const std::int64_t written = LinesWritten(outcome);
    const std::string lines = written == 1
                                  ? std::string(words.afterProgramName ? "the" : "The") + " one QSO line"
                                  : GroupedNumber(cutShort) + " of the " + GroupedNumber(written) + " QSO lines";
    return lines + (cutShort == 1 ? " was cut short by damage and holds" : " were cut short by damage and hold") +
           " only the fields read before it" + ListedBy(words, cutShort) + ".";
}

// What marks the suspect lines: the report, or how to ask for one.
std::string MarkedBy(const NoteWords& words, std::int64_t lines) {
    const std::string marks = lines == 1 ? " marks it with the reason" : " marks each with the reason";
    if (!words.reportName.empty()) return "; the report " + words.reportName + marks;
    if (!words.askForReport.empty()) return "; " + words.askForReport + marks;
    return {};
}

// The lines a normal run wrote that may be no QSOs, in one sentence.
std::string SuspectNote(const RunOutcome& outcome, const NoteWords& words) {
    const SuspectCounts& suspect = outcome.suspect;
    std::vector<std::string> kinds;
    if (suspect.noQso > 0) {
        kinds.push_back(GroupedNumber(suspect.noQso) + (suspect.noQso == 1 ? " has" : " have") +
                        " no call sign shaped like one or a date outside 1930-2099 (a carve leaves such lines out)");
    }
    if (suspect.controlByte > 0) {
        kinds.push_back(GroupedNumber(suspect.controlByte) + (suspect.controlByte == 1 ? " holds" : " hold") +
                        " a control byte in a value");
    }
    const std::int64_t written = LinesWritten(outcome);
    std::string text = suspect.Lines() == written && written == 1
                           ? std::string(words.afterProgramName ? "the" : "The") + " one QSO line looks suspect: it"
                           : GroupedNumber(suspect.Lines()) + " of the " + GroupedNumber(written) + " QSO lines " +
                                 (suspect.Lines() == 1 ? "looks" : "look") + " suspect: ";
    if (written == 1) kinds.front().erase(0, kinds.front().find(' '));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) text += " and ";
        text += kinds[i];
    }
    if (outcome.suspectSetApart) {
        text += std::string("; ") + (suspect.Lines() == 1 ? "it was" : "they were") + " written to " +
                words.suspectName + " instead of the ADIF file";
    }
    return text + MarkedBy(words, suspect.Lines()) + ".";
}

}  // namespace

std::vector<std::string> RunNotes(const RunOutcome& outcome, const NoteWords& words) {
    constexpr const char* kLogHint = " Is it a Logger32 log (.isd)?";
    std::vector<std::string> notes;
    if (CutShortLines(outcome) > 0) notes.push_back(CutShortNote(outcome, words));
    if (!outcome.carved && outcome.suspect.Lines() > 0) notes.push_back(SuspectNote(outcome, words));
    if (outcome.carved && outcome.qsoCount > 0) {
        std::string found = FoundLogsSentence(outcome.lost, words.sourceName);
        if (!found.empty()) notes.push_back(std::move(found));
    }
    if (LinesWritten(outcome) > 0) return notes;
    if (outcome.carved) {
        // An image holds much besides a log: no hint at what it might be.
        notes.push_back(std::string(NoWord(words)) + " QSOs were found on " + words.sourceName + ".");
    } else if (outcome.sourceBytes > 0) {
        notes.push_back(std::string(NoWord(words)) + " QSO records were found in " + words.sourceName + "." + kLogHint);
    } else if (words.tellEmptyLog) {
        notes.push_back(words.sourceName + " is empty: it holds no QSO records." + kLogHint);
    }
    return notes;
}

namespace {

// What a stopped run left, after its first word ("interrupted", "Stopped").
std::string StopNote(const RunOutcome& outcome, const std::string& reportName, const std::string& stoppedWord) {
    if (!outcome.outputWritten) {
        return stoppedWord + " before the first QSO; " +
               (reportName.empty() ? "the ADIF file was left as it was"
                                   : "the ADIF file and the report were left as they were") +
               ".";
    }
    const std::string after = stoppedWord + " after " + CountOf(outcome.qsoCount, "QSO", "QSOs") + "; ";
    if (reportName.empty() || outcome.report.error.empty()) {
        return after + (reportName.empty() ? "the ADIF file holds" : "the ADIF file and the report hold") +
               " every line up to there.";
    }
    return after + "the ADIF file holds every line up to there. " + ReportStopText(reportName, outcome.report) + ".";
}

}  // namespace

std::string InterruptedRunNote(const RunOutcome& outcome, const std::string& reportName) {
    return StopNote(outcome, reportName, "interrupted");
}

std::string StoppedRunNote(const RunOutcome& outcome, const std::string& reportName) {
    return StopNote(outcome, reportName, "Stopped");
}

std::string WindowRunText(const RunOutcome& outcome, const NoteWords& words) {
    if (outcome.stopRequest != platform::StopRequest::None) return StoppedRunNote(outcome, words.reportName);
    std::vector<std::string> paragraphs{CompletionText(outcome.qsoCount)};
    if (const std::vector<std::string> after = SentencesAfterTheCount(outcome); !after.empty())
        paragraphs.push_back(Paragraph(after));
    for (std::string& note : RunNotes(outcome, words)) paragraphs.push_back(std::move(note));
    if (!words.reportName.empty() && !words.mapName.empty()) {
        paragraphs.push_back("The salvage report " + words.reportName + " and the map of the log " + words.mapName +
                             " are beside the ADIF file.");
    }
    std::string text;
    for (const std::string& paragraph : paragraphs) {
        if (!text.empty()) text += "\n\n";
        text += paragraph;
    }
    return text;
}

}  // namespace tolvane::run
