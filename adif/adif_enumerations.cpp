#include "adif/adif_enumerations.h"

#include <array>

namespace tolvane::adif {

namespace {

// clang-format off
constexpr std::array<std::string_view, 7> kContinents = {"NA", "SA", "EU", "AF", "OC", "AS", "AN"};
// QSL_SENT, EQSL_QSL_SENT, LOTW_QSL_SENT.
constexpr std::array<std::string_view, 5> kQslSent = {"Y", "N", "R", "Q", "I"};
// QSL_RCVD, EQSL_QSL_RCVD, LOTW_QSL_RCVD; V is import-only.
constexpr std::array<std::string_view, 4> kQslReceived = {"Y", "N", "R", "I"};
constexpr std::array<std::string_view, 21> kPropagationModes = {
    "AS", "AUE", "AUR", "BS", "ECH", "EME", "ES", "F2", "FAI", "GWAVE", "INTERNET", "ION", "IRL", "IRLP",
    "LOS", "MS", "RPT", "RS", "SAT", "TEP", "TR"};
// clang-format on

template <std::size_t N>
std::optional<std::string_view> Find(const std::array<std::string_view, N>& values, std::string_view value) {
    for (const std::string_view listed : values)
        if (SameIgnoringCase(listed, value)) return listed;
    return std::nullopt;
}

}  // namespace

std::optional<AdifMode> AdifModeOf(std::string_view name) {
    const ModeRow* asMode = nullptr;
    const ModeRow* asSubmode = nullptr;
    for (const ModeRow& row : kModeRows) {
        if (!SameIgnoringCase(row.name, name)) continue;
        if (row.mode.empty()) asMode = &row;
        else asSubmode = &row;
    }
    if (asMode != nullptr && !asMode->importOnly) return AdifMode{asMode->name, {}};
    if (asSubmode != nullptr && !asSubmode->importOnly) return AdifMode{asSubmode->mode, asSubmode->name};
    return std::nullopt;
}

std::optional<std::string_view> AdifBandOf(std::string_view name) {
    for (const BandRow& row : kBandRows)
        if (SameIgnoringCase(row.name, name)) return row.name;
    return std::nullopt;
}

std::optional<std::string_view> ListedValue(Enumeration enumeration, std::string_view value) {
    switch (enumeration) {
    case Enumeration::Continent: return Find(kContinents, value);
    case Enumeration::QslSent: return Find(kQslSent, value);
    case Enumeration::QslReceived: return Find(kQslReceived, value);
    case Enumeration::PropagationMode: return Find(kPropagationModes, value);
    }
    return std::nullopt;
}

}  // namespace tolvane::adif
