// ADIF's enumerations that the strict form writes: Mode and Submode and Band
// from the tables in adif/tables/ (made into C++ by the build), and the few
// short ones of the QSO's fields. Enumerated values compare without regard
// to case; each lookup gives the value in ADIF's own spelling.
#pragma once

#include <optional>
#include <string_view>

namespace tolvane::adif {

// One row of the Mode or Submode table: a mode has no `mode`; a submode
// names the mode it belongs to. An import-only value may be read, never
// written.
struct ModeRow {
    std::string_view name;
    std::string_view mode;
    bool importOnly;
};

struct BandRow {
    std::string_view name;
    std::string_view lowerMhz;
    std::string_view upperMhz;
};

#include "adif_tables.inc"

// ADIF's names and enumerated values compare without regard to the case of
// ASCII letters; no other byte has a case here, whatever the locale.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// The ADIF version whose tables the strict form follows ("3.1.6").
inline constexpr std::string_view kAdifVersion = kAdifTablesVersion;

// A mode as ADIF writes it: MODE, and SUBMODE when there is one.
struct AdifMode {
    std::string_view mode;
    std::string_view submode;  // empty: none
};

// The MODE (and SUBMODE) that ADIF writes for a mode name, in any case: a
// mode that may be written stands for itself; a submode, or an import-only
// mode that is also a submode, is written as that submode under its mode
// (PSK31: PSK and PSK31; USB: SSB and USB). None when ADIF lists no such
// mode or submode, or lists it as import-only with no submode to write.
std::optional<AdifMode> AdifModeOf(std::string_view name);

// The band of that name, in any case, in ADIF's spelling ("20m").
std::optional<std::string_view> AdifBandOf(std::string_view name);

// The short enumerations of the fields the salvage writes.
enum class Enumeration { Continent, QslSent, QslReceived, PropagationMode };

// The value in ADIF's spelling, in any case; none when it is not listed.
// An import-only value is not listed: it may not be written.
std::optional<std::string_view> ListedValue(Enumeration enumeration, std::string_view value);

}  // namespace tolvane::adif
