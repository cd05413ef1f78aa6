#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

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

// No lock file to be had: never waited on, never written through.
TEST_F(FolderLockTest, NoLockFileWhereAFileCannotBe) {
  WriteFile("target", "keep me");
  std::filesystem::create_symlink("target", "symbolic");
  std::filesystem::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  for (const char* name : {"symbolic", "folder", "fifo", "missing-folder/Quillmark.Lck"}) {
    FolderLock lock = TakeFolderLock(name, milliseconds(10000));
    EXPECT_EQ(lock.State, FolderLockState::NoFile) << name;
  }
  EXPECT_EQ(ReadFile("target"), "keep me");
}

}  // namespace
}  // namespace quillmark
