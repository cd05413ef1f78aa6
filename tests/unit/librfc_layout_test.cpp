/*
 * Checks how the library lays out structures and handles its internal tables, without any
 * connection. The structure tests hand RfcInstallStructure element lists whose offsets are 0, then
 * compare the offsets it filled in with the expected ones, or read a refusal back through
 * RfcLastError. The table test follows one handle from creation through deletion to use after
 * deletion. The fixture gives each test its own working directory and returns to the former one
 * before removing it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "librfc_structures.h"
#include "rfc_library.h"

namespace {

using librfc_test::Elements;
using librfc_test::StructureDefinition;

// Refusals are traced into the working directory: keep that a fresh one.
class LibrfcLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "librfc-layout-XXXXXX");
    // mkdtemp writes the real name over the X characters, so it needs the string's own writable
    // buffer, and the path is taken from that string only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

TEST_F(LibrfcLayoutTest, SensorStructuresGetTheirOffsetsAndSizes) {
  for (const StructureDefinition* structure : {&librfc_test::kRfcsi, &librfc_test::kCpuAll,
                                               &librfc_test::kDateTime, &librfc_test::kTableXpc}) {
    std::vector<RFC_TYPE_ELEMENT> elements = Elements(*structure);
    RFC_TYPEHANDLE handle = 0;
    ASSERT_EQ(RfcInstallStructure(structure->name, elements.data(),
                                  static_cast<unsigned>(elements.size()), &handle),
              0)
        << structure->name;
    EXPECT_GE(handle, RFC_TYPE_FIRST_STRUCTURE);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      EXPECT_EQ(elements[i].offset, structure->fields[i].offset)
          << structure->name << "." << elements[i].name;
    }
    // The row must end where its last field ends; an expected size with padding after that field
    // would fail here.
    const RFC_TYPE_ELEMENT& last = elements.back();
    EXPECT_EQ(last.offset + last.length, structure->size) << structure->name;
  }
}

TEST_F(LibrfcLayoutTest, EachInstallationGetsItsOwnHandle) {
  std::vector<RFC_TYPE_ELEMENT> first = Elements(librfc_test::kDateTime);
  std::vector<RFC_TYPE_ELEMENT> second = Elements(librfc_test::kDateTime);
  RFC_TYPEHANDLE a = 0;
  RFC_TYPEHANDLE b = 0;
  ASSERT_EQ(RfcInstallStructure("A", first.data(), 2, &a), 0);
  ASSERT_EQ(RfcInstallStructure("B", second.data(), 2, &b), 0);
  EXPECT_NE(a, b);
}

TEST_F(LibrfcLayoutTest, ElementsThatCannotBeLaidOutAreRefused) {
  RFC_TYPEHANDLE nested = 0;
  std::vector<RFC_TYPE_ELEMENT> date_time = Elements(librfc_test::kDateTime);
  ASSERT_EQ(RfcInstallStructure("DATE_TIME", date_time.data(), 2, &nested), 0);
  struct Case {
    RFC_TYPE_ELEMENT element;
    const char* why;
  };
  // An element is name, type, length, decimals and offset. In the fourth row a packed number of 2
  // bytes has 2 * 2 - 1 = 3 digits, too few for 4 decimals.
  const std::vector<Case> cases = {
      {{"A", TYPINT, 2, 0, 0}, "field A: type 8 with length 2 and 0 decimals"},
      {{"A", TYPINT2, 4, 0, 0}, "field A: type 9 with length 4 and 0 decimals"},
      {{"A", TYPP, 17, 0, 0}, "field A: type 2 with length 17 and 0 decimals"},
      {{"A", TYPP, 2, 4, 0}, "field A: type 2 with length 2 and 4 decimals"},
      {{"A", 4, 4, 0, 0}, "field A: type is not a simple type"},
      {{"A", nested, 14, 0, 0}, "field A: type is not a simple type"},
      {{nullptr, TYPC, 4, 0, 0}, "field 1: no name or too long a name"},
      {{"A", TYPC, 0, 0, 0}, "field A: bad length"},
  };
  // Each case is copied, since the library takes a pointer to elements it may write to.
  for (Case c : cases) {
    RFC_TYPEHANDLE handle = 12345;
    EXPECT_NE(RfcInstallStructure("BAD", &c.element, 1, &handle), 0) << c.why;
    // A refusal must leave the caller's handle as it was; the start value 12345 makes an
    // overwritten one show.
    EXPECT_EQ(handle, 12345u) << c.why;
    RFC_ERROR_INFO info;
    // The record is filled first so that the comparisons cannot pass on leftover zeros: the
    // library has to write and terminate the three strings itself.
    std::memset(&info, 'x', sizeof(info));
    RfcLastError(&info);
    EXPECT_STREQ(info.key, "RFC_ERROR_PROGRAM");
    EXPECT_STREQ(info.message, "structure BAD refused");
    EXPECT_STREQ(info.intstat, c.why);
  }
}

TEST_F(LibrfcLayoutTest, InternalTablesStartEmptyAndRefuseForeignRows) {
  ITAB_H table = ItCreate("TS", librfc_test::kTableXpc.size, 0, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(ItFill(table), 0u);
  EXPECT_EQ(ItGetLine(table, 0), nullptr);
  EXPECT_EQ(ItGetLine(table, 1), nullptr);
  EXPECT_EQ(ItDelete(table), 0);
  // A deleted table is known as such, not followed.
  EXPECT_EQ(ItDelete(table), 1);
  EXPECT_EQ(ItFill(table), 0u);
  EXPECT_EQ(ItGetLine(table, 1), nullptr);
  EXPECT_EQ(ItCreate("EMPTY", 0, 0, 0), nullptr);
  EXPECT_EQ(ItDelete(nullptr), 1);
}

}  // namespace
