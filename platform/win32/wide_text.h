// Texts between UTF-8, the form every name and message has in Tolvane, and
// UTF-16, the form the Win32 API takes: converted here alone, for the
// platform layer and the Win32 window both.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::platform {

// The UTF-16 form of a UTF-8 text. A text that is not valid UTF-8 is taken
// in the system's ANSI code page instead, as a Windows program would read it.
std::wstring WideText(std::string_view text);

// The UTF-8 form of a UTF-16 text.
std::string Utf8Text(std::wstring_view text);

}  // namespace tolvane::platform
