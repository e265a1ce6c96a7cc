// Texts as a CSV cell or a line of words shows them: any bytes in
// printable ASCII, a cell quoted where it must be, and the line breaks an
// editor counts in a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::run {

// The bytes as printable ASCII: every byte outside 0x20..0x7E as \x and two
// uppercase hex digits, and a backslash as two, so that the text reads back
// exactly.
void AppendPrintable(std::string& out, std::string_view bytes);

// One CSV field: the words, the bytes as AppendPrintable gives them, the
// tail; quoted, its quotes doubled, when the bytes hold a comma or a double
// quote (the words and the tail hold neither). A field that a spreadsheet
// would take for a formula (it begins with "=", "+", "-", "@", a tab or a
// CR), or that begins with a single quote, is quoted after a single quote.
void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail = {});

// The line breaks an editor shows in a text: every LF, and every CR that no
// LF follows.
std::int64_t LineBreaksIn(std::string_view text);

}  // namespace tolvane::run
