#include "adif/adif_writer.h"

#include <cstdio>

#include "adif/adif_enumerations.h"

#include "platform/platform.h"
#include "tolvane_version.h"

namespace tolvane::adif {

// Constant: read by other files' constants as the program starts.
constexpr std::string_view kHeaderLines[kHeaderLineCount] = {
    kSalvageHeaderFirstLine,
    "Written by Tolvane " TOLVANE_VERSION_TEXT ", the ISD log salvager of the Tolvane developers.",
    "<EOH>",
};

std::string HeaderText() {
    std::string header;
    for (const std::string_view line : kHeaderLines) {
        header.append(line);
        header.append("\r\n");
    }
    return header;
}

namespace {

void AppendHeaderField(std::string& header, std::string_view name, std::string_view value) {
    header.append("<").append(name).append(":").append(std::to_string(value.size())).append(">");
    header.append(value).append("\r\n");
}

}  // namespace

std::string TimestampText(std::int64_t seconds) {
    // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
    const std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const std::int64_t secondOfDay = seconds - days * 86400;
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld%02lld%02lld %02lld%02lld%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

std::string StrictHeaderText(std::int64_t createdSeconds) {
    std::string header(kSalvageHeaderFirstLine);
    header.append("\r\n");
    AppendHeaderField(header, "ADIF_VER", kAdifVersion);
    AppendHeaderField(header, "PROGRAMID", "Tolvane");
    AppendHeaderField(header, "PROGRAMVERSION", TOLVANE_VERSION_TEXT);
    AppendHeaderField(header, "CREATED_TIMESTAMP", TimestampText(createdSeconds));
    header.append("<EOH>\r\n");
    return header;
}

}  // namespace tolvane::adif
