#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

#include "scratch_folder.h"

namespace quillmark {
namespace {

using std::chrono::milliseconds;

class FolderLockTest : public ScratchFolderTest {};

TEST_F(FolderLockTest, OneHolderAtATimeAndTheFileStays) {
  FolderLock first = TakeFolderLock("Quillmark.Lck", milliseconds(0));
  ASSERT_EQ(first.State, FolderLockState::Held);
  // Each take opens the file anew, so a second one waits as another
  // process would, and gives up when its wait is over.
  const auto before = std::chrono::steady_clock::now();
  FolderLock second = TakeFolderLock("Quillmark.Lck", milliseconds(100));
  EXPECT_EQ(second.State, FolderLockState::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(100));
  ReleaseFolderLock(first);
  EXPECT_TRUE(std::filesystem::is_regular_file("Quillmark.Lck"));
  second = TakeFolderLock("Quillmark.Lck", milliseconds(0));
  EXPECT_EQ(second.State, FolderLockState::Held);
  ReleaseFolderLock(second);
}

// No lock file to be had: never waited on, never written through; where
// something that is no file has its name, the callers are told so, apart
// from a folder where no file can be made.
TEST_F(FolderLockTest, NoLockFileWhereAFileCannotBe) {
  WriteFile("target", "keep me");
  std::filesystem::create_symlink("target", "symbolic");
  std::filesystem::create_symlink("nowhere", "dangling");
  std::filesystem::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  const std::vector<std::pair<const char*, FolderLockState>> cases = {
      {"symbolic", FolderLockState::Blocked},
      {"dangling", FolderLockState::Blocked},
      {"folder", FolderLockState::Blocked},
      {"fifo", FolderLockState::Blocked},
      {"missing-folder/Quillmark.Lck", FolderLockState::NoFile},
  };
  for (const auto& [name, state] : cases) {
    const auto before = std::chrono::steady_clock::now();
    FolderLock lock = TakeFolderLock(name, milliseconds(10000));
    EXPECT_EQ(lock.State, state) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - before, milliseconds(1000)) << name;
  }
  EXPECT_EQ(ReadFile("target"), "keep me");
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

}  // namespace
}  // namespace quillmark
