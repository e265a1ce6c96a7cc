#include "run/report_text.h"

#include <cstring>

namespace tolvane::run {
namespace {

// The first `byte` in [from, end), or nullptr.
const char* Find(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

// A spreadsheet that opens the report takes a cell that begins with one of
// "=+-@", a tab or a CR for a formula, and may run it (a CALL of
// "=HYPERLINK(...)"). As OWASP advises against CSV injection, such a cell is
// written quoted, after a single quote, which a spreadsheet shows as text. A
// cell that begins with that quote gets one too, so that every cell reads
// back exactly: a reader drops the first quote of a cell that begins with
// one.
constexpr char kFormulaGuard = '\'';

bool OpensLikeAFormula(char first) {
    return first != '\0' && std::string_view("=+-@\t\r'").find(first) != std::string_view::npos;
}

// The first character of the cell AppendPrintableField writes; 0 for an
// empty cell.
char FirstCharacter(std::string_view words, std::string_view bytes, std::string_view tail) {
    if (!words.empty()) return words.front();
    if (!bytes.empty()) {
        const auto byte = static_cast<unsigned char>(bytes.front());
        return byte >= 0x20 && byte <= 0x7E ? bytes.front() : '\\';  // an escaped byte begins with its backslash
    }
    return tail.empty() ? '\0' : tail.front();
}

}  // namespace

void AppendPrintable(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out.append("\\\\");  // so that a backslash of the log before "x41" is not taken for an escape
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.push_back(c);
        } else {
            const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
            out.append(escape, sizeof escape);
        }
    }
}

void AppendPrintableField(std::string& out, std::string_view words, std::string_view bytes, std::string_view tail) {
    // Escaping leaves no CR or LF, so only a comma or a quote calls for
    // quoting, or a cell a spreadsheet would take for a formula.
    const bool guarded = OpensLikeAFormula(FirstCharacter(words, bytes, tail));
    const bool quoted = guarded || bytes.find_first_of(",\"") != std::string_view::npos;
    if (!quoted) {
        out.append(words);
        AppendPrintable(out, bytes);
        out.append(tail);
        return;
    }
    out.push_back('"');
    if (guarded) out.push_back(kFormulaGuard);
    out.append(words);
    for (const char c : bytes) {
        if (c == '"') out.push_back('"');
        AppendPrintable(out, {&c, 1});
    }
    out.append(tail);
    out.push_back('"');
}

std::int64_t LineBreaksIn(std::string_view text) {
    // Nearly every line holds none: two searches the library makes fast
    // instead of a test of every byte.
    const char* const end = text.data() + text.size();
    std::int64_t breaks = 0;
    for (const char* at = text.data(); (at = Find(at, end, '\n')) != nullptr; ++at) ++breaks;
    for (const char* at = text.data(); (at = Find(at, end, '\r')) != nullptr; ++at)
        if (at + 1 == end || at[1] != '\n') ++breaks;
    return breaks;
}

}  // namespace tolvane::run
