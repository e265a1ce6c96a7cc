// The hidden name of a new output file made beside the one it replaces, the
// same on every system.
#include "platform/platform.h"

namespace tolvane::platform {
namespace {

constexpr std::string_view kStagedInfix = ".tolvane-";
constexpr std::size_t kSuffixLength = 8;

// The longest start of `name` that fits in `room` bytes and ends at a whole
// UTF-8 character (a continuation byte is never the first one left out).
std::string_view CutToFit(std::string_view name, std::size_t room) {
    if (name.size() <= room) return name;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::size_t RoomForName(std::size_t nameLimit) { return nameLimit - 1 - kStagedInfix.size() - kSuffixLength; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string StagedFileName(const std::string& fileName, const std::string& suffix, std::size_t nameLimit) {
    std::string name = ".";
    name += CutToFit(fileName, RoomForName(nameLimit));
    name += kStagedInfix;
    name += suffix;
    return name;
}

bool IsStagedFileNameOf(const std::string& fileName, const std::string& outputFileName, std::size_t nameLimit) {
    const std::string start = StagedFileName(outputFileName, "", nameLimit);
    if (fileName.size() != start.size() + kSuffixLength || fileName.compare(0, start.size(), start) != 0) return false;
    for (std::size_t i = start.size(); i < fileName.size(); ++i)
        if (!IsHexDigit(fileName[i])) return false;
    return true;
}

}  // namespace tolvane::platform
