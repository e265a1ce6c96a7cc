#include "app/window_logic.h"

#include <algorithm>

namespace tolvane::app {

const ControlLayout* FindControl(std::string_view name) {
    for (const ControlLayout& control : kControls) {
        if (name == control.name) return &control;
    }
    return nullptr;
}

std::vector<const ControlLayout*> TabOrder() {
    std::vector<const ControlLayout*> order;
    for (const ControlLayout& control : kControls) {
        if (control.tabOrder >= 0) order.push_back(&control);
    }
    std::sort(order.begin(), order.end(),
              [](const ControlLayout* a, const ControlLayout* b) { return a->tabOrder < b->tabOrder; });
    return order;
}

std::vector<FilterEntry> FilterEntries(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = std::min(filter.find('|', start), filter.size());
        parts.emplace_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<FilterEntry> entries;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
    return entries;
}

NameBoxes AfterSourceDialog(const NameBoxes& boxes, const std::optional<std::string>& chosen) {
    NameBoxes result = boxes;
    if (chosen) result.Edit1 = *chosen;
    if (!result.Edit1.empty()) result.Edit2 = DeriveOutputName(result.Edit1);
    return result;
}

std::string SaveDialogStartName(const std::string& Edit2, const std::string& lastDialogName) {
    return Edit2.empty() ? lastDialogName : Edit2;
}

std::string AfterOutputDialog(const std::string& Edit2, const std::optional<std::string>& chosen) {
    return chosen ? *chosen : Edit2;
}

RunRequest MakeRunRequest(const NameBoxes& boxes, char DecimalSymbol) {
    RunRequest request;
    request.sourceName = boxes.Edit1;
    request.outputName = boxes.Edit2;
    // The window names no symbol: the run learns it from the log, and keeps
    // the regional one when the log does not tell.
    request.regionalDecimalSymbol = DecimalSymbol;
    return request;
}

bool PaintPacer::Due(Clock::time_point now) {
    if (now - last_ < interval_) return false;
    last_ = now;
    return true;
}

}  // namespace tolvane::app
