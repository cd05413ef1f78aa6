/*
 * Checks reading text in lines or limited pieces, turning Windows paths into native ones, and
 * refusing whatever is not a plain file. The reading tests put their content into a temporary file
 * and collect pieces until the reader reports the end. The file tests work with relative names in
 * a scratch folder, where they create links, folders, pipes and devices and then try presence,
 * opening and removal on them.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace quillmark {
namespace {

// Collects every piece of the content, with room as the most characters one piece may hold.
std::vector<std::string> Pieces(const std::string& content, std::size_t room) {
  std::FILE* file = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), file);
  // After writing, the position is at the end, and C requires a reposition between writing to a
  // stream and reading from it.
  std::rewind(file);
  std::vector<std::string> pieces;
  std::string piece;
  while (ReadLinePiece(file, room, piece)) pieces.push_back(piece);
  // The end of the text stays the end: a further read finds nothing.
  EXPECT_FALSE(ReadLinePiece(file, room, piece));
  std::fclose(file);
  return pieces;
}

// Like Pieces, but through ReadLineText, so a text can be shorter than the bytes that were
// consumed for it.
std::vector<std::string> Texts(const std::string& content, std::size_t room) {
  std::FILE* file = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  std::vector<std::string> texts;
  std::string text;
  while (ReadLineText(file, room, text)) texts.push_back(text);
  std::fclose(file);
  return texts;
}

// The sensor's readers: a piece's text ends at its first NUL byte; the rest
// of the piece is no next line, and the room counts the bytes after the NUL.
TEST(ReadLineTextTest, TextEndsAtTheFirstNulByte) {
  using namespace std::string_literals;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Texts("Destination: D0\0XYZ\nUser: M\n"s, 159), (Lines{"Destination: D0", "User: M"}));
  // The first and the last piece begin with a NUL. They give empty texts but still count as
  // pieces, so a caller must not take an empty text for the end.
  EXPECT_EQ(Texts("\0abc\r\nx\0\0y\n\0"s, 159), (Lines{"", "x", ""}));
  // With room for 4 the first piece is "ab", NUL, "c" and its text is "ab". The second piece
  // "defg" fills the room exactly, so the line end is left over and gives an empty piece.
  EXPECT_EQ(Texts("ab\0cdefg\n"s, 4), (Lines{"ab", "defg", ""}));
  EXPECT_EQ(Texts("H02.P00\0ZZ.P00#Q01.P00#\n"s, 199), (Lines{"H02.P00"}));
}

// A line end is taken along only by a piece that is shorter than room. With room 3, "abcdefg"
// gives "abc", "def" and "g", and the "g" takes the line end, whereas "abc" fills the room and
// leaves an empty piece behind. One CR before the line end is dropped, and so is one Ctrl-Z, but
// only as the very last byte of the file.
TEST(ReadLinePieceTest, LineEndsAndTheEndOfTheText) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string content;
    std::size_t room;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"LF", "ab\ncd\n", 9, {"ab", "cd"}},
      {"CR LF", "ab\r\ncd\r\n", 9, {"ab", "cd"}},
      {"one CR of CR CR LF", "ab\r\r\ncd\n", 9, {"ab\r", "cd"}},
      {"a CR inside a line", "a\rb\n", 9, {"a\rb"}},
      {"no final line end", "ab\ncd", 9, {"ab", "cd"}},
      {"a final CR", "ab\r", 9, {"ab"}},
      {"empty lines", "\n\r\n\n", 9, {"", "", ""}},
      {"empty file", "", 9, {}},
      {"pieces of room", "abcdefg\n", 3, {"abc", "def", "g"}},
      {"a line of exactly room", "abc\ndef\n", 3, {"abc", "", "def", ""}},
      {"CR LF does not count towards room", "ab\r\ncd\r\n", 2, {"ab", "", "cd", ""}},
      {"Ctrl-Z after the last line", "ab\r\ncd\r\n\x1a", 9, {"ab", "cd"}},
      {"Ctrl-Z after a last line without its end", "ab\ncd\x1a", 9, {"ab", "cd"}},
      {"a CR before the final Ctrl-Z", "ab\r\x1a", 9, {"ab"}},
      {"only a Ctrl-Z", "\x1a", 9, {}},
      {"Ctrl-Z on a line of its own before more", "ab\n\x1a\ncd\n", 9, {"ab", "\x1a", "cd"}},
      {"Ctrl-Z inside a line",
       "ab\x1a"
       "cd\n",
       9,
       {"ab\x1a"
        "cd"}},
      {"CR then Ctrl-Z inside a line",
       "ab\r\x1a"
       "c\n",
       9,
       {"ab\r\x1a"
        "c"}},
      {"CR then Ctrl-Z at the end of a piece",
       "ab\r\x1a"
       "c\n",
       3,
       {"ab\r",
        "\x1a"
        "c"}},
      {"two Ctrl-Z at the end", "ab\x1a\x1a", 9, {"ab\x1a"}},
  };
  // The name is printed on a failure because the contents hold control characters.
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.content, c.room), c.expected) << c.name;
}

// The result is the index of whichever separator comes last, here 3 in both mixed paths.
TEST(PathSeparatorTest, BothSlashesSeparate) {
  EXPECT_EQ(LastPathSeparator("a\\b/c"), 3u);
  EXPECT_EQ(LastPathSeparator("a/b\\c"), 3u);
  EXPECT_EQ(LastPathSeparator("abc"), std::string_view::npos);
}

using OnlyRegularFilesTest = ScratchFolderTest;

// The whole run of blanks and dots at the end goes, so "P01.P00. . " becomes "P01.P00". The names
// "." and ".." stay because they stand for folders, while three dots are no such name and vanish.
// The drive letter is dropped and backslashes become slashes.
TEST(NativePathTest, BlanksAndDotsEndingTheLastNameAreDroppedAsWindowsDropsThem) {
  struct Case {
    const char* windows_path;
    const char* native_path;
  };
  const Case cases[] = {
      {"P01.P00", "P01.P00"},
      {"P01.P00 ", "P01.P00"},
      {"P01.P00.", "P01.P00"},
      {"P01.P00. . ", "P01.P00"},
      {"fe\\P01.P00 .", "fe/P01.P00"},
      // Only the last name: a folder's name and what stands inside a name stay.
      {"fe. \\P01 .P00", "fe. /P01 .P00"},
      {"C:\\Program Files\\PRTG\\", "/Program Files/PRTG/"},
      {"fe\\..", "fe/.."},
      {"fe\\.", "fe/."},
      {"..", ".."},
      {"fe\\...", "fe/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NativePath(c.windows_path), c.native_path) << c.windows_path;
}

TEST_F(OnlyRegularFilesTest, FoldersDevicesAndPipesAreNoFiles) {
  WriteFile("plain", "x\n");
  std::filesystem::create_directory("folder");
  // A device that never ends: a reader that accepted it would find no end of file.
  std::filesystem::create_symlink("/dev/zero", "device");
  // Opening a pipe normally waits for the other end, and nobody opens it here. OpenFile has to
  // refuse it without waiting, or the test would hang.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  // A link to a plain file counts as a file for reading; the writing modes are stricter, as a
  // later test shows.
  std::filesystem::create_symlink("plain", "link");
  struct Case {
    const char* name;
    bool file;
  };
  for (const Case& c : {Case{"plain", true}, Case{"link", true}, Case{"folder", false},
                        Case{"device", false}, Case{"pipe", false}, Case{"missing", false}}) {
    EXPECT_EQ(FileExists(c.name), c.file) << c.name;
    EXPECT_EQ(FilePresent(c.name), c.file) << c.name;
    std::FILE* read = OpenFile(c.name, "r");
    EXPECT_EQ(read != nullptr, c.file) << c.name;
    if (read != nullptr) std::fclose(read);
  }
  // Writing is refused as well, so nothing is written into a pipe or device.
  EXPECT_EQ(OpenFile("pipe", "wb"), nullptr);
  EXPECT_EQ(OpenFile("folder", "a"), nullptr);
  // A name that does not exist yet must still be created, so the refusals cannot simply demand an
  // existing plain file.
  std::FILE* created = OpenFile("new", "wb");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_TRUE(FilePresent("new"));
}

// True does not mean that something was removed: a folder gives true and stays, and a missing name
// gives true as well. A caller that needs the name to be free has to check for it separately.
TEST_F(OnlyRegularFilesTest, OnlyAFileIsRemoved) {
  WriteFile("plain", "x\n");
  std::filesystem::create_directory("folder");
  EXPECT_TRUE(RemoveFile("plain"));
  EXPECT_FALSE(std::filesystem::exists("plain"));
  EXPECT_TRUE(RemoveFile("folder"));
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
  EXPECT_TRUE(RemoveFile("missing"));
}

// Neither a link nor a second name of a file is removed or written through.
TEST_F(OnlyRegularFilesTest, LinksAreNeitherRemovedNorWritten) {
  WriteFile("target", "keep me");
  std::filesystem::create_symlink("target", "symbolic");
  std::filesystem::create_hard_link("target", "second-name");
  for (const char* name : {"symbolic", "second-name"}) {
    EXPECT_FALSE(RemoveFile(name)) << name;
    // symlink_status looks at the link itself. A plain exists would follow it and say nothing
    // about whether the link is still there.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name))) << name;
    // The w modes empty a file as they open it, so a check made only after such an open would come
    // too late for the target's text.
    for (const char* mode : {"a", "w", "wb"}) {
      std::FILE* file = OpenFile(name, mode);
      EXPECT_EQ(file, nullptr) << name << " " << mode;
      if (file != nullptr) std::fclose(file);
    }
  }
  EXPECT_EQ(ReadFile("target"), "keep me");
  // Once it has no second name, the file is its own again.
  std::filesystem::remove("second-name");
  // With both extra names gone the file has a link count of one again, and the same append and
  // removal that were refused before must now work.
  std::filesystem::remove("symbolic");
  std::FILE* file = OpenFile("target", "a");
  ASSERT_NE(file, nullptr);
  std::fputs(" and this", file);
  std::fclose(file);
  EXPECT_EQ(ReadFile("target"), "keep me and this");
  EXPECT_TRUE(RemoveFile("target"));
  EXPECT_FALSE(std::filesystem::exists("target"));
}

class InPlaceWriteTest : public ScratchFolderTest {};

// A plain file is emptied and written; anything a link or a special file
// could put in its place is refused by the open handle, at once, and left
// as it was.
TEST_F(InPlaceWriteTest, OnlyAPlainFileOfItsOwnIsWritten) {
  // The old text is longer than the new one, so a file that was not emptied would still show its
  // tail.
  WriteFile("plain", "old text");
  std::FILE* file = OpenFileInPlace("plain");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  std::fclose(file);
  EXPECT_EQ(ReadFile("plain"), "new");

  // A missing file is created rather than refused.
  file = OpenFileInPlace("missing");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(std::filesystem::is_regular_file("missing"));

  WriteFile("target", "keep me");
  std::filesystem::create_symlink("target", "symbolic");
  std::filesystem::create_hard_link("target", "second-name");
  std::filesystem::create_directory("folder");
  // Opening a pipe for writing can block until a reader comes, and there is none, so the open must
  // return at once.
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  for (const char* name : {"symbolic", "second-name", "folder", "fifo"}) {
    file = OpenFileInPlace(name);
    EXPECT_EQ(file, nullptr) << name;
    if (file != nullptr) std::fclose(file);
  }
  EXPECT_EQ(ReadFile("target"), "keep me");
}

}  // namespace
}  // namespace quillmark
