// The moment a file is said to be made: the same on every system, through
// the standard library.
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tolvane::platform {

std::int64_t CreationSeconds() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once per run, nothing sets the environment meanwhile
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        std::int64_t seconds = 0;
        const char* end = epoch + std::strlen(epoch);
        const auto [stop, error] = std::from_chars(epoch, end, seconds);
        if (error == std::errc() && stop == end && seconds >= 0) return seconds;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace tolvane::platform
