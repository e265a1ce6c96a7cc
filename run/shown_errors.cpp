#include "run/shown_errors.h"

#include "platform/platform.h"

namespace tolvane::run {

std::string ShownErrorText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
    return text;
}

std::string ErrorLineWithFile(const std::exception& error) {
    std::string text = ShownErrorText(error.what());
    if (const auto* runError = dynamic_cast<const RunError*>(&error)) {
        if (!runError->Path().empty()) text = runError->Path() + ": " + text;
        if (runError->FileInUse()) text += " The file is in use by another program.";
    }
    return text;
}

std::string ErrorBoxText(const std::exception& error) {
    std::string text = ShownErrorText(error.what());
    if (const auto* runError = dynamic_cast<const RunError*>(&error)) {
        if (runError->FileInUse()) text += " The file is in use by another program.";
        if (!runError->Path().empty()) text += "\n" + runError->Path();
    }
    return text;
}

}  // namespace tolvane::run
