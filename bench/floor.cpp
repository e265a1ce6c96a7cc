// floor: the least a recovery run with durable, line-by-line output must do,
// and nothing more. It reads SOURCE in requests of 2048 bytes, writes the
// header of ADIF (its first three lines) to OUTPUT in one open, and then, for
// each record line of ADIF, opens OUTPUT for appending, writes the line with
// one request and closes it; each line's end is found by a plain search for
// " <EOR>" and CR LF. At the end it flushes OUTPUT to the device once, as a
// run does before it reports completion. tolvane-cli is measured against it,
// so the ratio of the two is all that Tolvane adds.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadSource(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char block[2048];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0) {
    }
    return ::close(fd) == 0 && got == 0;
}

// The end of the record line that starts at `at`: just past its " <EOR>"
// and CR LF, found by a plain search, as a run need do no more to end a line.
std::size_t LineEnd(std::string_view text, std::size_t at) {
    constexpr std::string_view kEnd = " <EOR>\r\n";
    const std::size_t end = text.find(kEnd, at);
    return end == std::string_view::npos ? text.size() : end + kEnd.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor SOURCE ADIF OUTPUT\n");
        return 2;
    }
    if (!ReadSource(argv[1])) return std::perror(argv[1]), 1;

    const int adif = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (adif < 0 || ::fstat(adif, &info) != 0) return std::perror(argv[2]), 1;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, adif, 0) : nullptr;
    if (mapped == MAP_FAILED) return std::perror(argv[2]), 1;
    const std::string_view text(static_cast<const char*>(mapped), size);

    std::size_t at = 0;
    for (int line = 0; line < 3 && at < text.size(); ++line) at = text.find('\n', at) + 1;
    const int header = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (header < 0 || !WriteAll(header, text.data(), at) || ::close(header) != 0) return std::perror(argv[3]), 1;

    while (at < text.size()) {
        const std::size_t end = LineEnd(text, at);
        const int out = ::open(argv[3], O_WRONLY | O_APPEND | O_CLOEXEC);
        if (out < 0 || !WriteAll(out, text.data() + at, end - at) || ::close(out) != 0) return std::perror(argv[3]), 1;
        at = end;
    }
    const int synced = ::open(argv[3], O_WRONLY | O_CLOEXEC);
    if (synced < 0 || ::fsync(synced) != 0 || ::close(synced) != 0) return std::perror(argv[3]), 1;
    return 0;
}
