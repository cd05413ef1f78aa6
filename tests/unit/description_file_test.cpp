// The description file beside the sensor: which names it may have, and its copy
// to SapRfc.ini.
#include "rfc/description_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace quillmark {
namespace {

// An empty result means the destination is refused. Single dots are fine, as in "A.B", but two
// dots in a row, a backslash, a colon or a NUL are not. The last case passes its length of 4,
// because the string would otherwise end before the NUL.
TEST(DescriptionFileNameTest, OnlyNamesAFileInTheWorkingDirectory) {
  struct Case {
    std::string destination;
    const char* file;
  };
  const std::vector<Case> cases = {
      {"P01", "SapRfc.P01"},
      {"BIN", "SapRfc.BIN"},
      {"A.B", "SapRfc.A.B"},
      {"..", ""},
      {"..\\Windows", ""},
      {"x/../y", ""},
      {"C:P01", ""},
      {"P01:stream", ""},
      {"sub\\P01", ""},
      {"a..b", ""},
      {std::string("P0\0x", 4), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionFileName(c.destination), c.file);
}

class InstallDescriptionFileTest : public ScratchFolderTest {
 protected:
  static bool Install(const char* name) {
    // Binary mode hands over CR, LF and Ctrl-Z as they stand in the file.
    std::FILE* description = std::fopen(name, "rb");
    if (description == nullptr) return false;
    return InstallDescriptionFile(description, name);
  }
};

// The older file is longer than the new content, so bytes left over from it would show at the end.
TEST_F(InstallDescriptionFileTest, CopiesByteForByteOverAnOlderFile) {
  std::string content = "DEST=P01\r\nTYPE=A\nASHOST=127.0.0.1\r\n";
  content += std::string("\x1a\xff\r", 3);
  content += std::string(10000, 'x');  // more than one block
  WriteFile("SapRfc.P01", content);
  WriteFile("SapRfc.ini", std::string(20000, 'o'));
  ASSERT_TRUE(Install("SapRfc.P01"));
  EXPECT_EQ(ReadFile("SapRfc.ini"), content);
}

// From the first NUL up to the line end the text is dropped, but the line end itself stays:
// "DEST=P01", NUL, "XYZ", CR LF becomes "DEST=P01", CR LF. Of CR CR LF only one CR belongs to the
// line end, and a lone CR within the dropped part ends nothing.
TEST_F(InstallDescriptionFileTest, ALinesTextEndsAtItsFirstNulByte) {
  using namespace std::string_literals;
  struct Case {
    std::string description;
    std::string copy;
  };
  // With 4095 characters before it the NUL is byte 4096, so the copy has to remember in the next
  // block that it is still dropping text.
  const std::string block(4095, 'x');  // the NUL is the last byte of a block
  const std::vector<Case> cases = {
      {"DEST=P01\0XYZ\r\nTYPE=A\n"s, "DEST=P01\r\nTYPE=A\n"s},
      {"DEST=P01\0\0\nTYPE=A\0"s, "DEST=P01\nTYPE=A"s},
      {"\0GWSERV=1\r\r\nA\n"s, "\r\nA\n"s},
      {"A\0B\rC\n"s, "A\n"s},
      {block + "\0yy\r\nB=1\n"s, block + "\r\nB=1\n"s},
  };
  for (const Case& c : cases) {
    WriteFile("SapRfc.P01", c.description);
    ASSERT_TRUE(Install("SapRfc.P01"));
    EXPECT_EQ(ReadFile("SapRfc.ini"), c.copy) << c.description.size();
  }
}

// Source and target are the same file here. Opening the target for writing before the source is
// read would empty it.
TEST_F(InstallDescriptionFileTest, TheDescriptionThatIsSapRfcIniStaysWhole) {
  WriteFile("SapRfc.ini", "DEST=ini\nASHOST=127.0.0.1\n");
  ASSERT_TRUE(Install("SapRfc.ini"));
  EXPECT_EQ(ReadFile("SapRfc.ini"), "DEST=ini\nASHOST=127.0.0.1\n");
}

// A folder with the target's name keeps the file from being created, and the failure must reach
// the caller.
TEST_F(InstallDescriptionFileTest, AnUnwritableSapRfcIniFails) {
  WriteFile("SapRfc.P01", "DEST=P01\n");
  std::filesystem::create_directory("SapRfc.ini");
  EXPECT_FALSE(Install("SapRfc.P01"));
}

}  // namespace
}  // namespace quillmark
