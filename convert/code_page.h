// The log's 8-bit text read in its Windows code page and written as ASCII
// 32 to 126 by one fixed transliteration, the same on every platform: the
// tables are the program's own (convert/code_page_tables.cpp, written by
// scripts/make-code-page-tables; docs/transliteration.md lists them), not
// the system's character-set library.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tolvane::convert {

enum class CodePage { Windows1250, Windows1251, Windows1252, Windows1253, Windows1254, Windows1257 };

inline constexpr CodePage kDefaultCodePage = CodePage::Windows1252;

// The code pages a user may name, as "windows-1252" names them.
struct CodePageName {
    CodePage codePage;
    std::string_view name;
    int number;
};
inline constexpr std::array<CodePageName, 6> kCodePageNames = {{
    {CodePage::Windows1250, "windows-1250", 1250},
    {CodePage::Windows1251, "windows-1251", 1251},
    {CodePage::Windows1252, "windows-1252", 1252},
    {CodePage::Windows1253, "windows-1253", 1253},
    {CodePage::Windows1254, "windows-1254", 1254},
    {CodePage::Windows1257, "windows-1257", 1257},
}};

// "windows-1251", "Windows-1251", "cp1251" or "1251"; none for any other.
std::optional<CodePage> CodePageNamed(std::string_view name);

// The code page of a Windows code-page number (the system's ANSI code page);
// none when Tolvane has no table for it.
std::optional<CodePage> CodePageOfNumber(int number);

std::string_view NameOf(CodePage codePage);

// The ASCII text a byte 0x80 to 0xFF becomes: letters without their accents,
// Cyrillic and Greek in Latin letters, "?" for a byte that stands for no
// character in the code page or for one with no ASCII form. May be empty (a
// soft sign, a lone accent).
std::string_view AsciiOfHighByte(CodePage codePage, unsigned char byte);

namespace internal {
using HighByteTexts = std::array<std::string_view, 128>;
extern const HighByteTexts kWindows1250, kWindows1251, kWindows1252, kWindows1253, kWindows1254, kWindows1257;
}  // namespace internal

}  // namespace tolvane::convert
