// What check-install needs to know of a Windows program or library: its
// machine type and the names it exports, read from the file's headers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The two machine types the sensor is built for.
constexpr std::uint16_t MachineX86 = 0x014C;
constexpr std::uint16_t MachineX64 = 0x8664;

// A program or library of at most this size is read whole; a larger file is
// no library the sensor could load beside it.
constexpr std::size_t PeImageMaximum = 64 * 1024 * 1024;

struct PeImage {
  bool valid = false;
  std::string fault;  // why the bytes are no Windows program or library
  std::uint16_t machine = 0;
  bool library = false;              // a DLL, not a program
  std::string export_name;           // the name the library was built as ("librfc32.dll")
  std::vector<std::string> exports;  // the names it exports
};

// Reads the headers and the export table of the image's bytes. Every offset
// and count in them is checked against the bytes, so no input reads outside
// them; a damaged export table makes the image invalid.
PeImage ReadPeImage(std::string_view bytes);

// "64-bit (x64)", "32-bit (x86)" or the machine number.
std::string MachineText(std::uint16_t machine);

}  // namespace quillmark
