/*
 * Checks two tests on path text: whether a line is taken as a directory, and whether a directory
 * ends in ExeXml and a backslash.
 */
#include "config/sensor_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

TEST(SensorDirectoryTest, DirectoryLinesOfThePathFile) {
  // A colon in second place or a backslash in third is enough, as in "ab\c"; in "abc\" it comes
  // too late.
  for (const char* line : {"D:\\Monitoring", "\\PRTG", "C:", "D:PRTG", "\\", "ab\\c", "X:\\"}) {
    EXPECT_TRUE(IsDirectoryLine(line)) << line;
  }
  for (const char* line : {"", " ", "PRTG", "a", "ab", "abc\\", "/opt/prtg", " C:\\x"}) {
    EXPECT_FALSE(IsDirectoryLine(line)) << line;
  }
}

TEST(SensorDirectoryTest, OnlyExeXmlDirectoriesInAnyCase) {
  // The ending alone is compared, so "MyExeXml\" passes.
  for (const char* directory :
       {"\\Program Files\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\", "C:\\Q\\EXEXML\\",
        "C:\\Q\\exexml\\", "C:\\Q\\MyExeXml\\", "ExeXml\\", "\\ExeXml\\"}) {
    EXPECT_TRUE(IsSensorDirectory(directory)) << directory;
  }
  for (const char* directory : {"", "\\", "xeXml\\", "C:\\Q\\", "C:\\Q\\ExeXml2\\",
                                "C:\\Q\\Exe Xml\\", "C:\\ExeXml\\Q\\"}) {
    EXPECT_FALSE(IsSensorDirectory(directory)) << directory;
  }
}

}  // namespace
}  // namespace quillmark
