#include "tools/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillmark {
namespace {

// A small 64-bit library as a linker lays it out: the headers, one section
// at file offset 0x200 (address 0x1000) holding the export directory, its
// table of name addresses, the library's name and two exported names.
constexpr std::size_t ExportDirectoryAt = 0x200;
constexpr std::size_t LastNameEnd = 0x290 + sizeof("ItFill");
// The end of the section's bytes in the file: a copy cut before it broke off.
constexpr std::size_t SectionEnd = 0x400;

void Put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

std::string SmallLibrary() {
  std::string bytes(0x400, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put(bytes, 0x3C, 0x40, 4);
  std::memcpy(&bytes[0x40], "PE\0\0", 4);
  Put(bytes, 0x44, MachineX64, 2);
  Put(bytes, 0x46, 1, 2);             // one section
  Put(bytes, 0x54, 112 + 16 * 8, 2);  // optional header with 16 directories
  Put(bytes, 0x56, 0x2022, 2);        // a DLL
  const std::size_t optional = 0x58;
  Put(bytes, optional, 0x20B, 2);
  Put(bytes, optional + 108, 16, 4);
  Put(bytes, optional + 112, 0x1000, 4);  // export directory
  Put(bytes, optional + 116, 0x100, 4);
  const std::size_t section = optional + 112 + 16 * 8;
  Put(bytes, section + 8, 0x200, 4);
  Put(bytes, section + 12, 0x1000, 4);
  Put(bytes, section + 16, 0x200, 4);
  Put(bytes, section + 20, 0x200, 4);
  Put(bytes, ExportDirectoryAt + 12, 0x1060, 4);  // the library's name
  Put(bytes, ExportDirectoryAt + 24, 2, 4);       // two names
  Put(bytes, ExportDirectoryAt + 32, 0x1040, 4);  // their addresses
  Put(bytes, 0x240, 0x1080, 4);
  Put(bytes, 0x244, 0x1090, 4);
  std::memcpy(&bytes[0x260], "librfc32.dll", sizeof("librfc32.dll"));
  std::memcpy(&bytes[0x280], "RfcOpen", sizeof("RfcOpen"));
  std::memcpy(&bytes[0x290], "ItFill", sizeof("ItFill"));
  return bytes;
}

TEST(PeImageTest, ReadsMachineKindAndExportedNames) {
  const PeImage image = ReadPeImage(SmallLibrary());
  ASSERT_TRUE(image.valid) << image.fault;
  EXPECT_EQ(image.machine, MachineX64);
  EXPECT_TRUE(image.library);
  EXPECT_EQ(image.export_name, "librfc32.dll");
  EXPECT_EQ(image.exports, (std::vector<std::string>{"RfcOpen", "ItFill"}));
}

// A file cut anywhere before the end of its sections is damaged, also after
// its last exported name (its headers still whole), and reading it stays
// within its bytes (the sanitizers watch every read).
TEST(PeImageTest, EveryCutIsDamaged) {
  const std::string whole = SmallLibrary();
  static_assert(LastNameEnd < SectionEnd);
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const PeImage image = ReadPeImage(std::string_view(whole).substr(0, size));
    EXPECT_EQ(image.valid, size >= SectionEnd) << "cut to " << size << " bytes";
    if (!image.valid) EXPECT_FALSE(image.fault.empty());
    if (size >= LastNameEnd && size < SectionEnd) {
      EXPECT_EQ(image.fault, "a damaged Windows file (its sections are cut short)") << size;
    }
  }
}

TEST(PeImageTest, DamagedHeadersAndTablesAreNamed) {
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    std::size_t size;
    const char* fault;
  };
  const Damage damages[] = {
      {"no MZ", 0, 'X', 1, "does not begin with \"MZ\""},
      {"PE header beyond the end", 0x3C, 0xFFFFFFF0u, 4, "without a \"PE\" header"},
      {"unknown optional header", 0x58, 0x999, 2, "unknown optional header"},
      {"sections beyond the end", 0x46, 0xFFFF, 2, "section table is cut short"},
      {"names without end", ExportDirectoryAt + 24, 0xFFFFFFFFu, 4, "export table"},
      {"name address outside the section", 0x244, 0x9000, 4, "export table"},
      {"library name outside the file", ExportDirectoryAt + 12, 0x1200, 4, "export table"},
  };
  for (const Damage& damage : damages) {
    std::string bytes = SmallLibrary();
    Put(bytes, damage.at, damage.value, damage.size);
    const PeImage image = ReadPeImage(bytes);
    EXPECT_FALSE(image.valid) << damage.what;
    EXPECT_NE(image.fault.find(damage.fault), std::string::npos)
        << damage.what << ": " << image.fault;
  }
}

TEST(PeImageTest, ANameThatRunsToTheSectionsEndIsDamaged) {
  std::string bytes = SmallLibrary();
  std::memset(&bytes[0x290], 'A', bytes.size() - 0x290);
  EXPECT_FALSE(ReadPeImage(bytes).valid);
}

}  // namespace
}  // namespace quillmark
