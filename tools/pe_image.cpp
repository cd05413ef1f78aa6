#include "tools/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/library_file.h"

namespace quillmark {

namespace {

// The DOS header's last four bytes, at 0x3C, hold the position of the PE header.
constexpr std::size_t DosHeaderSize = 0x40;
constexpr std::size_t PeHeaderOffsetAt = 0x3C;
constexpr std::size_t CoffHeaderSize = 20;
constexpr std::size_t SectionHeaderSize = 40;
constexpr std::size_t ExportDirectorySize = 40;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint16_t DllCharacteristic = 0x2000;
// More names than any library exports, and longer ones than any it has: a
// table beyond these is damaged.
constexpr std::uint32_t ExportNamesMaximum = 65536;
constexpr std::size_t ExportNameMaximum = 512;

// Reads a little-endian number of at most four bytes, last byte first: 80 00 00 00 gives 0x80. The
// bounds test subtracts instead of adding, so a huge offset cannot wrap round and pass.
std::optional<std::uint32_t> Read(std::string_view bytes, std::size_t offset, std::size_t size) {
  if (offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

struct Section {
  std::uint32_t virtual_address;
  std::uint32_t virtual_size;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

// The file offset of an address of the loaded image, when a section's bytes
// in the file hold it.
std::optional<std::size_t> FileOffset(const std::vector<Section>& sections, std::uint32_t rva,
                                      std::size_t file_size) {
  for (const Section& section : sections) {
    if (rva < section.virtual_address) continue;
    const std::uint64_t into = rva - section.virtual_address;
    // Measured against the bytes in the file, not the size in memory, since the part beyond them
    // has no file position. A section at 0x2000 with its bytes at 0x600 turns 0x2010 into 0x610.
    if (into >= section.raw_size) continue;
    const std::uint64_t offset = static_cast<std::uint64_t>(section.raw_offset) + into;
    if (offset >= file_size) return std::nullopt;
    return static_cast<std::size_t>(offset);
  }
  return std::nullopt;
}

std::optional<std::string> NameAt(std::string_view bytes, const std::vector<Section>& sections,
                                  std::uint32_t rva) {
  const std::optional<std::size_t> offset = FileOffset(sections, rva, bytes.size());
  if (!offset) return std::nullopt;
  const std::string_view rest = bytes.substr(*offset, ExportNameMaximum);
  const std::size_t end = rest.find('\0');
  // The closing zero must lie within the 512 bytes looked at, so a name has at most 511
  // characters.
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, end));
}

PeImage Invalid(std::string fault) {
  PeImage image;
  image.fault = std::move(fault);
  return image;
}

// Fills the export fields of `image`. On false they may be half filled, and the caller drops the
// image.
bool ReadExports(std::string_view bytes, const std::vector<Section>& sections,
                 std::uint32_t directory_rva, PeImage& image) {
  const std::optional<std::size_t> directory = FileOffset(sections, directory_rva, bytes.size());
  if (!directory) return false;
  const auto name_rva = Read(bytes, *directory + 12, 4);
  const auto name_count = Read(bytes, *directory + 24, 4);
  const auto names_rva = Read(bytes, *directory + 32, 4);
  if (!name_rva || !name_count || !names_rva || *name_count > ExportNamesMaximum ||
      bytes.size() - *directory < ExportDirectorySize) {
    return false;
  }
  const std::optional<std::string> library_name = NameAt(bytes, sections, *name_rva);
  if (!library_name) return false;
  image.export_name = *library_name;
  // Without names the address of the name table may be zero, so it is not looked up. Exports by
  // number alone do not appear in `exports`.
  if (*name_count == 0) return true;
  const std::optional<std::size_t> names = FileOffset(sections, *names_rva, bytes.size());
  if (!names) return false;
  for (std::uint32_t i = 0; i < *name_count; ++i) {
    const auto rva = Read(bytes, *names + static_cast<std::size_t>(i) * 4, 4);
    if (!rva) return false;
    const std::optional<std::string> name = NameAt(bytes, sections, *rva);
    if (!name) return false;
    image.exports.push_back(*name);
  }
  return true;
}

}  // namespace

PeImage ReadPeImage(std::string_view bytes) {
  if (bytes.substr(0, 2) != "MZ") {
    return Invalid("no Windows program or library (it does not begin with \"MZ\")");
  }
  if (bytes.size() < DosHeaderSize)
    return Invalid("a damaged Windows file (its headers are cut short)");
  const std::size_t pe = *Read(bytes, PeHeaderOffsetAt, 4);
  if (bytes.substr(std::min(pe, bytes.size()), 4) != std::string_view("PE\0\0", 4)) {
    return Invalid("no Windows program or library (an MS-DOS file without a \"PE\" header)");
  }
  const auto machine = Read(bytes, pe + 4, 2);
  const auto section_count = Read(bytes, pe + 6, 2);
  const auto optional_size = Read(bytes, pe + 20, 2);
  const auto characteristics = Read(bytes, pe + 22, 2);
  const std::size_t optional = pe + 4 + CoffHeaderSize;
  const auto magic = Read(bytes, optional, 2);
  if (!machine || !section_count || !optional_size || !characteristics || !magic) {
    return Invalid("a damaged Windows file (its headers are cut short)");
  }
  if (*magic != Pe32Magic && *magic != Pe32PlusMagic) {
    return Invalid("a damaged Windows file (an unknown optional header)");
  }
  const std::size_t directories = optional + (*magic == Pe32Magic ? 96 : 112);
  const auto directory_count = Read(bytes, optional + (*magic == Pe32Magic ? 92 : 108), 4);
  if (!directory_count || directories > optional + *optional_size) {
    return Invalid("a damaged Windows file (its headers are cut short)");
  }

  std::vector<Section> sections;
  const std::size_t table = optional + *optional_size;
  for (std::uint32_t i = 0; i < *section_count; ++i) {
    const std::size_t at = table + static_cast<std::size_t>(i) * SectionHeaderSize;
    const auto virtual_size = Read(bytes, at + 8, 4);
    const auto virtual_address = Read(bytes, at + 12, 4);
    const auto raw_size = Read(bytes, at + 16, 4);
    const auto raw_offset = Read(bytes, at + 20, 4);
    if (!virtual_size || !virtual_address || !raw_size || !raw_offset) {
      return Invalid("a damaged Windows file (its section table is cut short)");
    }
    sections.push_back({*virtual_address, *virtual_size, *raw_size, *raw_offset});
  }

  // A copy that broke off keeps its headers: the sections they name lie
  // past its end. The bridge's loader judges a library by the same check.
  if (WindowsLibraryState(bytes, bytes.size(), static_cast<std::uint16_t>(*machine)) ==
      LibraryFileState::Truncated) {
    return Invalid("a damaged Windows file (its sections are cut short)");
  }
  PeImage image;
  image.valid = true;
  image.machine = static_cast<std::uint16_t>(*machine);
  image.library = (*characteristics & DllCharacteristic) != 0;
  const auto export_rva = *directory_count > 0 ? Read(bytes, directories, 4) : std::nullopt;
  if (export_rva && *export_rva != 0 && !ReadExports(bytes, sections, *export_rva, image)) {
    return Invalid("a damaged Windows library (its export table cannot be read)");
  }
  return image;
}

std::string MachineText(std::uint16_t machine) {
  if (machine == MachineX64) return "64-bit (x64)";
  if (machine == MachineX86) return "32-bit (x86)";
  char text[32];
  std::snprintf(text, sizeof text, "machine type 0x%04X", static_cast<unsigned>(machine));
  return text;
}

}  // namespace quillmark
