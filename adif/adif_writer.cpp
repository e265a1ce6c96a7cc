#include "adif/adif_writer.h"

#include "platform/platform.h"
#include "tolvane_version.h"

namespace tolvane::adif {

// Constant: read by other files' constants as the program starts.
constexpr std::string_view kHeaderLines[kHeaderLineCount] = {
    kSalvageHeaderFirstLine,
    "Written by Tolvane " TOLVANE_VERSION_TEXT ", the ISD log salvager of the Tolvane developers.",
    "<EOH>",
};

void AdifFileSink::WriteLine(const char* bytes, std::size_t size) { platform::AppendAndClose(name_, bytes, size); }

std::string HeaderText() {
    std::string header;
    for (const std::string_view line : kHeaderLines) {
        header.append(line);
        header.append("\r\n");
    }
    return header;
}

void WriteAdifHeader(const std::string& outputName) {
    std::string header;
    std::size_t pieces[kHeaderLineCount];
    for (int i = 0; i < kHeaderLineCount; ++i) {
        header.append(kHeaderLines[i]);
        header.append("\r\n");
        pieces[i] = kHeaderLines[i].size() + 2;
    }
    platform::CreateAndWrite(outputName, header.data(), pieces, kHeaderLineCount);
}

}  // namespace tolvane::adif
