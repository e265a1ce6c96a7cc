// A failed run's error as the front ends show it.
#pragma once

#include <exception>
#include <string>

namespace tolvane::run {

// The text of an error as it is shown: a full stop is added when the last
// character sorts after ".".
std::string ShownErrorText(const std::string& text);

// A failed run's error as a line of text: "FILE: Reason.", and what else is
// known of the cause.
std::string ErrorLineWithFile(const std::exception& error);

// A failed run's error as a window's box shows it: the text as shown, what
// else is known of the cause, and the file's name on a line of its own.
std::string ErrorBoxText(const std::exception& error);

}  // namespace tolvane::run
