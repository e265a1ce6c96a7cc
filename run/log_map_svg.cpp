#include "run/log_map_svg.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "run/report_text.h"

namespace tolvane::run {
namespace {

// Layout in whole pixels.
constexpr std::int64_t kWidth = 816;
constexpr std::int64_t kMargin = 16;
constexpr std::int64_t kGridLeft = 104;  // room for the byte scale on the left
constexpr std::int64_t kColumns = 64;
constexpr std::int64_t kCellSize = 11;
constexpr std::int64_t kChartHeight = 120;
constexpr std::int64_t kLineHeight = 16;
constexpr std::int64_t kMostBars = 180;        // months of 15 years
constexpr std::size_t kStretchesInWords = 40;  // the rest are in the report
constexpr std::int64_t kYearsByMonth = 15;     // longer logs are drawn by year
constexpr std::int64_t kChartWidth = kColumns * kCellSize;

// Colours that people with any common colour vision deficiency tell apart
// (the Okabe-Ito set); "no readable QSO" is hatched as well.
struct KindLook {
    CellKind kind;
    const char* fill;
    const char* words;
};
constexpr KindLook kLooks[] = {
    {CellKind::Complete, "#0072B2", "complete QSOs"},        {CellKind::CutShort, "#F0E442", "QSOs cut short"},
    {CellKind::Dropped, "#CC79A7", "record starts dropped"}, {CellKind::Lost, "url(#lost)", "no readable QSO"},
    {CellKind::Unscanned, "#DDDDDD", "between records"},
};

const char* FillOf(CellKind kind) {
    for (const KindLook& look : kLooks)
        if (look.kind == kind) return look.fill;
    return "#DDDDDD";
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// Any bytes as printable ASCII, escaped for XML.
std::string Shown(std::string_view bytes) {
    std::string printable;
    AppendPrintable(printable, bytes);
    std::string out;
    AppendEscaped(out, printable);
    return out;
}

std::string N(std::int64_t number) { return std::to_string(number); }

// A byte count in the unit that keeps it short: "512 B", "64 KB", "3 MB".
std::string Bytes(std::int64_t bytes) {
    if (bytes >= std::int64_t{1} << 30 && bytes % (std::int64_t{1} << 30) == 0) return N(bytes >> 30) + " GB";
    if (bytes >= std::int64_t{1} << 20 && bytes % (std::int64_t{1} << 20) == 0) return N(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return N(bytes >> 10) + " KB";
    return N(bytes) + " B";
}

void Rect(std::string& out, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const char* fill) {
    out += "<rect x=\"" + N(x) + "\" y=\"" + N(y) + "\" width=\"" + N(w) + "\" height=\"" + N(h) + "\" fill=\"" + fill +
           "\"/>\n";
}

void Text(std::string& out, std::int64_t x, std::int64_t y, const std::string& escaped, const char* extra = "") {
    out += "<text x=\"" + N(x) + "\" y=\"" + N(y) + "\"" + extra + ">" + escaped + "</text>\n";
}

std::int64_t UsedCells(const LostStretches& stretches) {
    const std::int64_t width = stretches.Cells().Width();
    return std::min<std::int64_t>(LogCells::kCells, (stretches.LogBytes() + width - 1) / width);
}

// The grid, a row of 64 cells per line, runs of one kind drawn as one
// rectangle; the byte scale on its left. Returns the height used.
std::int64_t DrawGrid(std::string& out, const LostStretches& stretches, std::int64_t top) {
    const LogCells& cells = stretches.Cells();
    const std::int64_t used = UsedCells(stretches);
    const std::int64_t rows = (used + kColumns - 1) / kColumns;
    const std::int64_t rowBytes = cells.Width() * kColumns;
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t y = top + row * kCellSize;
        const std::int64_t rowEnd = std::min(used, (row + 1) * kColumns);
        for (std::int64_t run = row * kColumns; run < rowEnd;) {
            const CellKind kind = cells.What(static_cast<int>(run));
            std::int64_t next = run + 1;
            while (next < rowEnd && cells.What(static_cast<int>(next)) == kind) ++next;
            Rect(out, kGridLeft + (run - row * kColumns) * kCellSize, y, (next - run) * kCellSize, kCellSize,
                 FillOf(kind));
            run = next;
        }
        if (row % 4 == 0) Text(out, kGridLeft - 6, y + 9, Bytes(row * rowBytes), " text-anchor=\"end\"");
    }
    std::int64_t y = top + rows * kCellSize + 14;
    Text(out, kGridLeft, y,
         "Byte scale: one cell is " + Bytes(cells.Width()) + ", one row " + Bytes(rowBytes) +
             (stretches.Carve() ? "; the image holds " : "; the log holds ") + N(stretches.LogBytes()) + " bytes.");
    y += 8;
    std::int64_t x = kGridLeft;
    for (const KindLook& look : kLooks) {
        Rect(out, x, y, kCellSize, kCellSize, look.fill);
        out += "<rect x=\"" + N(x) + "\" y=\"" + N(y) + "\" width=\"" + N(kCellSize) + "\" height=\"" + N(kCellSize) +
               "\" fill=\"none\" stroke=\"#000000\"/>\n";
        Text(out, x + kCellSize + 4, y + 10, look.words);
        x += 140;
    }
    return y + kCellSize + 8 - top;
}

// The chart's periods: months, or years, or runs of years for a log whose
// dates span centuries (a damaged date may lie far off).
struct Periods {
    std::int64_t first = 0;   // in months since year 0
    std::int64_t months = 1;  // per bar
    std::int64_t bars = 0;
};

Periods PeriodsOf(const MonthCounts& months) {
    const std::int64_t years = months.LastYear() - months.FirstYear() + 1;
    if (years <= kYearsByMonth) return {std::int64_t{months.FirstYear()} * 12, 1, years * 12};
    const std::int64_t yearsPerBar = (years + kMostBars - 1) / kMostBars;
    return {std::int64_t{months.FirstYear()} * 12, yearsPerBar * 12, (years + yearsPerBar - 1) / yearsPerBar};
}

std::string PeriodName(const Periods& periods, std::int64_t bar) {
    const std::int64_t month = periods.first + bar * periods.months;
    std::string name = N(month / 12);
    if (periods.months == 1) {
        name += '-';
        if (month % 12 < 9) name += '0';
        name += N(month % 12 + 1);
    }
    return name;
}

std::int64_t BarCount(const MonthCounts& months, const Periods& periods, std::int64_t bar) {
    std::int64_t count = 0;
    const std::int64_t from = periods.first + bar * periods.months;
    for (std::int64_t m = from; m < from + periods.months && m < std::int64_t{MonthCounts::kYears} * 12; ++m)
        count += months.At(static_cast<int>(m / 12), static_cast<int>(m % 12 + 1));
    return count;
}

// The bar a date's digits fall in (its month as the chart counts it), or
// -1 / bars when outside.
std::int64_t BarOf(const Periods& periods, std::string_view digits) {
    const int month = MonthIndex(digits);
    if (month < 0) return -1;
    return std::clamp<std::int64_t>((month - periods.first) / periods.months, 0, periods.bars - 1);
}

// A year's label under each bar that begins a year, between the two end
// labels and never closer than kYearLabelRoom to another, so that the chart
// reads without counting bars.
constexpr std::int64_t kYearLabelRoom = 48;

void DrawYearLabels(std::string& out, const Periods& periods, std::int64_t pitch, std::int64_t y) {
    std::int64_t lastLabel = kGridLeft;  // the first end label's place
    for (std::int64_t bar = 1; bar + 1 < periods.bars; ++bar) {
        const std::int64_t month = periods.first + bar * periods.months;
        const std::int64_t x = kGridLeft + bar * pitch;
        if (month % 12 != 0 || x - lastLabel < kYearLabelRoom + 16 || kGridLeft + kChartWidth - x < kYearLabelRoom + 16)
            continue;
        Text(out, x, y, N(month / 12), " text-anchor=\"middle\"");
        lastLabel = x;
    }
}

std::int64_t DrawChart(std::string& out, const LostStretches& stretches, std::int64_t top) {
    const MonthCounts& months = stretches.Months();
    if (months.FirstYear() < 0) return 0;
    const Periods periods = PeriodsOf(months);
    const std::int64_t pitch = std::max<std::int64_t>(1, kChartWidth / periods.bars);
    const char* unit = periods.months == 1 ? "month" : periods.months == 12 ? "year" : "period";
    Text(out, kGridLeft, top + 12, std::string("QSO lines written per ") + unit + " of their date");
    const std::int64_t base = top + 20 + kChartHeight;
    std::int64_t most = 1;
    for (std::int64_t bar = 0; bar < periods.bars; ++bar) most = std::max(most, BarCount(months, periods, bar));
    // Each stretch's date range, behind the bars.
    for (const LostStretch& stretch : stretches.Kept()) {
        if (!stretch.before.Known() && !stretch.after.Known()) continue;
        const std::int64_t from = stretch.before.Known() ? BarOf(periods, stretch.before.Date()) : 0;
        const std::int64_t to = stretch.after.Known() ? BarOf(periods, stretch.after.Date()) : periods.bars - 1;
        const std::int64_t left = std::min(from, to);
        const std::int64_t right = std::max(from, to);
        Rect(out, kGridLeft + left * pitch, top + 20, (right - left + 1) * pitch, kChartHeight, "url(#lost)");
    }
    for (std::int64_t bar = 0; bar < periods.bars; ++bar) {
        const std::int64_t count = BarCount(months, periods, bar);
        if (count == 0) continue;
        const std::int64_t height = std::max<std::int64_t>(1, count * kChartHeight / most);
        Rect(out, kGridLeft + bar * pitch, base - height, std::max<std::int64_t>(1, pitch - 1), height, "#0072B2");
    }
    out += "<line x1=\"" + N(kGridLeft) + "\" y1=\"" + N(base) + "\" x2=\"" + N(kGridLeft + kChartWidth) + "\" y2=\"" +
           N(base) + "\" stroke=\"#000000\"/>\n";
    Text(out, kGridLeft - 6, top + 30, N(most), " text-anchor=\"end\"");
    Text(out, kGridLeft - 6, base, "0", " text-anchor=\"end\"");
    Text(out, kGridLeft, base + 14, PeriodName(periods, 0));
    Text(out, kGridLeft + kChartWidth, base + 14, PeriodName(periods, periods.bars - 1), " text-anchor=\"end\"");
    DrawYearLabels(out, periods, pitch, base + 14);
    Text(out, kGridLeft, base + 30, "hatched: dates of QSOs that may be missing");
    return base + 40 - top;
}

std::string StretchWords(const LostStretches& stretches, const LostStretch& stretch) {
    std::string text = StretchDetail(stretch, stretches.RoomFor(stretch)) + ", from byte " + N(stretch.firstByte);
    if (stretch.droppedStarts > 0) text += "; " + N(stretch.droppedStarts) + " record starts in it dropped";
    return text;
}

std::string NeighbourWords(const LostStretch& stretch) {
    std::string text = stretch.before.Known() ? "after " + QsoMarkText(stretch.before) : "at the log's start";
    text += stretch.after.Known() ? ", before " + QsoMarkText(stretch.after) : ", up to the log's end";
    return text;
}

std::int64_t DrawWords(std::string& out, const LostStretches& stretches, std::int64_t top) {
    std::int64_t y = top + 12;
    if (stretches.Count() == 0) {
        Text(out, kGridLeft, y,
             stretches.Carve()
                 ? "Every part of the places found gave QSOs: no stretch of 2048 bytes or more without one."
                 : "Every part of the log gave QSOs: no stretch of 2048 bytes or more without one.");
        return kLineHeight;
    }
    const std::string what = stretches.Count() == 1 ? " stretch" : " stretches";
    Text(out, kGridLeft, y, N(stretches.Count()) + what + " with no readable QSO (room: an estimate):");
    std::size_t number = 0;
    for (const LostStretch& stretch : stretches.Kept()) {
        if (number == kStretchesInWords) break;
        ++number;
        y += kLineHeight;
        Text(out, kMargin + 8, y,
             N(static_cast<std::int64_t>(number)) + ". " + Shown(StretchWords(stretches, stretch)));
        y += kLineHeight;
        Text(out, kMargin + 24, y, Shown(NeighbourWords(stretch)));
    }
    if (stretches.Count() > static_cast<std::int64_t>(number)) {
        y += kLineHeight;
        Text(out, kMargin + 8, y,
             "and " + N(stretches.Count() - static_cast<std::int64_t>(number)) + " more, each a row of the report");
    }
    return y + 8 - top;
}

// A carve's found logs: a band for the whole image with a mark at each
// place where QSOs were found, at least three pixels wide so that a log is
// seen on an image of any size, then each in words.
std::int64_t DrawFoundLogs(std::string& out, const LostStretches& stretches, std::int64_t top) {
    const std::vector<FoundLog> logs = FoundLogsOf(stretches);
    std::int64_t y = top + 12;
    if (logs.empty()) {
        Text(out, kGridLeft, y, "No QSO was found on the image.");
        return kLineHeight;
    }
    Text(out, kGridLeft, y, "Where QSOs were found on the image (" + N(stretches.FoundLogCount()) + "):");
    y += 6;
    Rect(out, kGridLeft, y, kChartWidth, kCellSize, "#DDDDDD");
    const std::int64_t imageBytes = std::max<std::int64_t>(1, stretches.LogBytes());
    for (const FoundLog& log : logs) {
        const std::int64_t left = log.firstByte * kChartWidth / imageBytes;
        const std::int64_t right = std::max(left + 3, log.endByte * kChartWidth / imageBytes);
        const std::int64_t x = std::min(left, kChartWidth - 3);
        Rect(out, kGridLeft + x, y, std::min(right, kChartWidth) - x, kCellSize, "#0072B2");
    }
    y += kCellSize + 4;
    std::size_t number = 0;
    for (const FoundLog& log : logs) {
        if (number == kStretchesInWords) break;
        ++number;
        y += kLineHeight;
        Text(out, kMargin + 8, y, N(static_cast<std::int64_t>(number)) + ". " + Shown(FoundLogDetail(log)));
    }
    if (stretches.FoundLogCount() > static_cast<std::int64_t>(number)) {
        y += kLineHeight;
        Text(out, kMargin + 8, y,
             "and " + N(stretches.FoundLogCount() - static_cast<std::int64_t>(number)) +
                 " more, each a row of the report");
    }
    return y + 8 - top;
}

std::string Summary(const LostStretches& stretches, const std::string& logName) {
    std::string text = "Map of the " + std::string(stretches.Carve() ? "image " : "log ") + Shown(logName) + ", " +
                       N(stretches.LogBytes()) + " bytes: " + N(stretches.Lines()) + " QSO lines written, " +
                       N(stretches.Count()) + " stretches with no readable QSO";
    if (stretches.Carve())
        text +=
            ", QSOs found in " + N(stretches.FoundLogCount()) + (stretches.FoundLogCount() == 1 ? " place" : " places");
    return text + ". " + Shown(LostStretchesSentence(stretches));
}

}  // namespace

std::string LogMapSvg(const LostStretches& stretches, const std::string& logPath) {
    // Without its folder: the same picture for the same log wherever it lies
    // and whichever front end drew it.
    const std::string logName = platform::FileNameOf(logPath);
    std::string body;
    std::int64_t y = kMargin;
    Text(body, kMargin, y + 14, "Map of " + Shown(logName), " font-size=\"16\" font-weight=\"bold\"");
    y += 30;
    y += DrawGrid(body, stretches, y);
    if (stretches.Carve()) y += DrawFoundLogs(body, stretches, y + 8) + 8;
    y += DrawChart(body, stretches, y + 8) + 8;
    y += DrawWords(body, stretches, y + 8) + 8;
    const std::int64_t height = y + kMargin;

    std::string svg = std::string(kLogMapStart) + N(kWidth) + "\" height=\"" + N(height) + "\" viewBox=\"0 0 " +
                      N(kWidth) + " " + N(height) +
                      "\" role=\"img\" aria-labelledby=\"title desc\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += std::string(kLogMapTitle) + Shown(logName) + "</title>\n";
    svg += "<desc id=\"desc\">" + Summary(stretches, logName) + "</desc>\n";
    svg +=
        "<defs><pattern id=\"lost\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
        "<rect width=\"6\" height=\"6\" fill=\"#D55E00\"/><path d=\"M0,6 L6,0\" stroke=\"#FFFFFF\" "
        "stroke-width=\"2\"/></pattern></defs>\n";
    Rect(svg, 0, 0, kWidth, height, "#FFFFFF");
    svg += body;
    svg += "</svg>\n";
    return svg;
}

}  // namespace tolvane::run
