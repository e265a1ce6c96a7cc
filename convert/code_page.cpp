#include "convert/code_page.h"

#include "adif/adif_enumerations.h"

namespace tolvane::convert {

std::optional<CodePage> CodePageNamed(std::string_view name) {
    for (const CodePageName& known : kCodePageNames) {
        const std::string_view digits = known.name.substr(known.name.find('-') + 1);
        if (adif::SameIgnoringCase(name, known.name) || name == digits ||
            (name.size() == 6 && adif::SameIgnoringCase(name.substr(0, 2), "cp") && name.substr(2) == digits))
            return known.codePage;
    }
    return std::nullopt;
}

std::optional<CodePage> CodePageOfNumber(int number) {
    for (const CodePageName& known : kCodePageNames)
        if (known.number == number) return known.codePage;
    return std::nullopt;
}

std::string_view NameOf(CodePage codePage) {
    for (const CodePageName& known : kCodePageNames)
        if (known.codePage == codePage) return known.name;
    return "windows-1252";
}

std::string_view AsciiOfHighByte(CodePage codePage, unsigned char byte) {
    const std::size_t index = static_cast<std::size_t>(byte & 0x7F);
    switch (codePage) {
    case CodePage::Windows1250: return internal::kWindows1250[index];
    case CodePage::Windows1251: return internal::kWindows1251[index];
    case CodePage::Windows1252: return internal::kWindows1252[index];
    case CodePage::Windows1253: return internal::kWindows1253[index];
    case CodePage::Windows1254: return internal::kWindows1254[index];
    case CodePage::Windows1257: return internal::kWindows1257[index];
    }
    return "?";
}

}  // namespace tolvane::convert
