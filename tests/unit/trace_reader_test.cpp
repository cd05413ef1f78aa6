#include "rfc/trace_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "scratch_folder.h"

namespace quillmark {
namespace {

// The reader as it was before it searched from the end: every piece of the
// file from its start, each applied in turn. The new reader must give the
// same message for every file.
std::optional<std::string> ForwardTraceMessage(const std::string& path) {
  std::FILE* trace = OpenFile(path, "r");
  if (trace == nullptr) return std::nullopt;
  std::string message;
  std::string line;
  while (ReadLineText(trace, 99, line)) {
    if (line.starts_with("**** ERROR ")) message.clear();
    if (line.starts_with("ERROR ")) message = line.size() > 12 ? line.substr(12) : "";
    if (line.size() >= 15 && line.substr(7, 8) == "======> ") message = line.substr(15);
  }
  std::fclose(trace);
  return message;
}

// Trace files made of the lines that matter, lines that nearly do, long
// lines that come in pieces, every kind of line end, and long stretches of
// other lines that make the reader search further back.
class TraceFileMaker {
 public:
  explicit TraceFileMaker(unsigned seed) : random_(seed) {}

  std::string File() {
    std::string file;
    const int lines = Below(4) == 0 ? Below(200) : Below(30);
    for (int i = 0; i < lines; ++i) {
      if (Below(150) == 0) file += Stretch();
      file += Line();
      file += LineEnd(i + 1 == lines);
    }
    return file;
  }

 private:
  // Plain modulo: a slight bias does no harm here, and the debug build of
  // the tests stays quick.
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::string Text(int size) {
    // Mostly plain characters, some that make up the line kinds, and the
    // bytes that line reading treats apart.
    static const std::string alphabet = "abcdefgh xyz0123456789ERO*=> ";
    static const std::string odd = std::string("\r\0\x1a\t", 4);
    std::string text;
    text.resize(size);
    for (char& c : text) {
      const unsigned draw = random_();
      c = draw % 50 == 0 ? odd[draw / 50 % odd.size()] : alphabet[draw / 50 % alphabet.size()];
    }
    return text;
  }

  int Size() {
    switch (Below(4)) {
      case 0:
        return Below(16);
      case 1:
        return 80 + Below(40);  // around the end of a piece
      case 2:
        return Below(300);
      default:
        return Below(60);
    }
  }

  std::string Line() {
    switch (Below(10)) {
      case 0:
        return "**** ERROR " + Text(Size());
      case 1:
        return "ERROR " + std::string(Below(10), ' ') + Text(Size());
      case 2:
        return Text(7) + "======> " + Text(Size());
      case 3:  // one place off, or the blank missing
        return Below(2) == 0 ? Text(6) + "======> " + Text(Below(20))
                             : (Below(2) == 0 ? "**** ERROR" : "ERROR") + Text(Below(20));
      case 4: {  // a line kind that begins a later piece of a long line
        const std::string starts[] = {"**** ERROR ", "ERROR       ", "1234567======> "};
        return Text(99 * (1 + Below(2)) - Below(2)) + starts[Below(3)] + Text(Size());
      }
      default:
        return Text(Size());
    }
  }

  std::string LineEnd(bool last) {
    switch (Below(8)) {
      case 0:
        return "\r\n";
      case 1:
        return "\r\r\n";
      case 2:
        return last ? "" : "\n";
      case 3:
        return "\r";
      default:
        return "\n";
    }
  }

  // Several kilobytes of other lines, or of one line without an end.
  std::string Stretch() {
    std::string stretch;
    const int size = 2000 + Below(10000);
    const bool one_line = Below(3) == 0;
    while (static_cast<int>(stretch.size()) < size) {
      stretch += "rfc call " + std::to_string(Below(100000)) + " done";
      stretch += one_line ? " " : "\n";
    }
    return stretch;
  }

  std::mt19937 random_;
};

using TraceReaderTest = ScratchFolderTest;

TEST_F(TraceReaderTest, SameMessageAsTheForwardReaderOnGeneratedFiles) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    const std::string file = TraceFileMaker(seed).File();
    WriteFile("Dev_Rfc.Trc", file);
    const std::optional<std::string> expected = ForwardTraceMessage("Dev_Rfc.Trc");
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(ReadTraceMessage("Dev_Rfc.Trc"), expected)
        << "seed " << seed << ", " << file.size() << " bytes";
  }
}

TEST_F(TraceReaderTest, AMessageEndsAtItsFirstNulByte) {
  using namespace std::string_literals;
  WriteFile("Dev_Rfc.Trc", "**** ERROR RfcReceive P01\nERROR       partner \0gone\r\n"s);
  EXPECT_EQ(ReadTraceMessage("Dev_Rfc.Trc"), "partner ");
  WriteFile("Dev_Rfc.Trc", "**** ERROR RfcReceive P01\nERROR       \0gone\n"s);
  EXPECT_EQ(ReadTraceMessage("Dev_Rfc.Trc"), "");
}

TEST_F(TraceReaderTest, MissingFileIsNoMessage) {
  EXPECT_EQ(ReadTraceMessage("Dev_Rfc.Trc"), std::nullopt);
}

TEST_F(TraceReaderTest, ShapesAroundTheFirstTailSearched) {
  // The reader first searches the last 4 KB and then ever longer tails: the
  // deciding line just inside or outside such a tail, or split by its start.
  const std::string block = "**** ERROR call failed\nERROR       the partner is gone\n";
  for (const std::size_t filler :
       {4000, 4040, 4050, 4096, 4097, 8192, 8200, 16384, 70000, 200000}) {
    for (const bool in_one_line : {false, true}) {
      std::string tail;
      while (tail.size() < filler) tail += in_one_line ? "x" : "RfcCall GET_CPU_ALL\n";
      for (const std::string& file :
           {block + tail, block + "\n" + tail, tail + block, tail + "\n" + block,
            tail + "\nERROR       last words", tail + "1234567======> from the arrow\r\n"}) {
        WriteFile("Dev_Rfc.Trc", file);
        ASSERT_EQ(ReadTraceMessage("Dev_Rfc.Trc"), ForwardTraceMessage("Dev_Rfc.Trc"))
            << filler << (in_one_line ? " in one line" : " in lines") << ", " << file.size();
      }
    }
  }
}

// Other lines of exactly `size` bytes, each ending with a line feed.
std::string OtherLines(std::size_t size) {
  std::string lines;
  while (size - lines.size() > 40) lines += "RfcCall GET_CPU_ALL\n";
  return lines + std::string(size - lines.size() - 1, 'y') + "\n";
}

TEST_F(TraceReaderTest, TailsStartWhereALineStartsNotWhereTheyAreCut) {
  // The text from where a tail is cut looks like a message line, or a piece
  // of a long line does, but the line it belongs to is none: the message of
  // the block before stands.
  const std::string block = "**** ERROR call failed\nERROR       the real cause\n";
  const std::string decoy = "ERROR       decoy\n";
  for (const std::size_t tail : {4096, 8192, 16384}) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      const std::string after = OtherLines(tail + shift - 4 - decoy.size());
      for (const std::string& file : {block + "abc " + decoy + after,
                                      block + std::string(99, 'x') + "abc " + decoy + after}) {
        WriteFile("Dev_Rfc.Trc", file);
        ASSERT_EQ(ReadTraceMessage("Dev_Rfc.Trc"), "the real cause") << tail << " " << shift;
      }
    }
  }
}

// The fastest of a few readings, in seconds: the machine is shared.
double FastestReading(const std::string& path, std::optional<std::string>& message) {
  double fastest = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    message = ReadTraceMessage(path);
    fastest = std::min(
        fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

TEST_F(TraceReaderTest, GigabyteFileCostsNoMoreThanAKilobyteOne) {
  // A trace file that has grown for weeks: a gigabyte of earlier content
  // (sparse here, so the test writes nothing much), then the last block.
  const std::string last_block =
      "\n**** ERROR RfcCall DB_ORA_CURRENT_SIZES\n"
      "ERROR       timeout while waiting for the partner\n";
  std::string small;
  while (small.size() < 1024) small += "**** ERROR RfcOpen\nERROR       earlier cause\n";
  WriteFile("small.trc", small + last_block);
  WriteFile("large.trc", "");
  std::filesystem::resize_file("large.trc", std::uintmax_t{1} << 30);
  std::ofstream("large.trc", std::ios::binary | std::ios::app) << last_block;
  ASSERT_GT(std::filesystem::file_size("large.trc"), std::uintmax_t{1} << 30);

  std::optional<std::string> small_message;
  std::optional<std::string> large_message;
  const double small_time = FastestReading("small.trc", small_message);
  const double large_time = FastestReading("large.trc", large_message);
  EXPECT_EQ(small_message, "timeout while waiting for the partner");
  EXPECT_EQ(large_message, small_message);
  // Reading the gigabyte through would take seconds.
  EXPECT_LT(large_time, 3 * small_time + 0.002) << small_time << " s for 1 KB";
}

}  // namespace
}  // namespace quillmark
