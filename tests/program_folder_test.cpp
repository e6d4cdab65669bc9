// The default program folder: beside a build's executable; the user's data folder, made and
// seeded once, for an installed program or one whose folder its user cannot write.
#include "platform/host/program_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch tree: prefix/bin (the executable's folder), prefix/share/tavelko/books (samples),
// and a home folder, with HOME and XDG_DATA_HOME pointed into it.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempFolder("folder");
    bin = root + "/prefix/bin";
    share = root + "/prefix/share/tavelko";
    fs::create_directories(bin);
    fs::create_directories(share + "/books/sub");
    std::ofstream(share + "/books/a.txt") << "apple,りんご,\n";
    std::ofstream(share + "/books/b.txt") << "dog,いぬ,\n";
    fs::create_directories(root + "/home");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/data").c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(root);
    unsetenv("XDG_DATA_HOME");
  }
  void markInstalled() { std::ofstream(share + "/installed") << "installed\n"; }
  std::string choose() {
    std::string folder, error;
    EXPECT_TRUE(plat::defaultProgramFolder(bin, folder, error)) << error;
    return folder;
  }

  std::string root, bin, share;
};

TEST_F(ProgramFolderTest, ABuildKeepsItsFilesBesideTheExecutable) {
  EXPECT_EQ(choose(), bin);
  EXPECT_FALSE(fs::exists(root + "/home/data"));
}

TEST_F(ProgramFolderTest, AnInstalledProgramMakesTheDataFolderWithTheSamplesOnce) {
  markInstalled();
  const std::string data = root + "/home/data/tavelko";
  ASSERT_EQ(choose(), data);
  struct stat st{};
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(slurp(data + "/a.txt"), "apple,りんご,\n");
  EXPECT_EQ(slurp(data + "/b.txt"), "dog,いぬ,\n");
  EXPECT_FALSE(fs::exists(data + "/sub"));  // only the books themselves
  // Nothing but the folder itself is left behind in its parent.
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/home/data"), fs::directory_iterator()), 1);

  // The folder is the learner's now: a book removed stays removed, a changed sample is not
  // copied again.
  fs::remove(data + "/a.txt");
  std::ofstream(data + "/b.txt") << "mine\n";
  std::ofstream(share + "/books/c.txt") << "cat,ねこ,\n";
  EXPECT_EQ(choose(), data);
  EXPECT_FALSE(fs::exists(data + "/a.txt"));
  EXPECT_FALSE(fs::exists(data + "/c.txt"));
  EXPECT_EQ(slurp(data + "/b.txt"), "mine\n");
}

TEST_F(ProgramFolderTest, AFolderTheLearnerMadeIsNotSeeded) {
  markInstalled();
  fs::create_directories(root + "/home/data/tavelko");
  EXPECT_EQ(choose(), root + "/home/data/tavelko");
  EXPECT_TRUE(fs::is_empty(root + "/home/data/tavelko"));
}

// Installed into ~/.local, the samples' folder is the data folder itself.
TEST_F(ProgramFolderTest, AnInstallIntoTheDataHomeSeedsItsOwnFolderOnce) {
  markInstalled();
  setenv("XDG_DATA_HOME", (root + "/prefix/share").c_str(), 1);
  chmod(share.c_str(), 0755);
  ASSERT_EQ(choose(), share);
  struct stat st{};
  ASSERT_EQ(stat(share.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(slurp(share + "/a.txt"), "apple,りんご,\n");
  EXPECT_TRUE(fs::exists(share + "/b.txt"));
  // The program has started there; a book removed stays removed.
  std::ofstream(share + "/tavelko.ini") << "bcount=9\n";
  fs::remove(share + "/a.txt");
  fs::remove(share + "/b.txt");
  EXPECT_EQ(choose(), share);
  EXPECT_FALSE(fs::exists(share + "/a.txt"));
}

TEST_F(ProgramFolderTest, WithoutAnAbsoluteDataHomeTheFolderIsUnderHome) {
  markInstalled();
  for (const char* value : std::initializer_list<const char*>{"relative/data", "", nullptr}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value)
      setenv("XDG_DATA_HOME", value, 1);
    else
      unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(choose(), root + "/home/.local/share/tavelko");
    EXPECT_TRUE(fs::exists(root + "/home/.local/share/tavelko/a.txt"));
  }
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeMadeIsOneLineOfError) {
  markInstalled();
  std::ofstream(root + "/home/file") << "x";
  setenv("XDG_DATA_HOME", (root + "/home/file/data").c_str(), 1);
  std::string folder, error;
  EXPECT_FALSE(plat::defaultProgramFolder(bin, folder, error));
  EXPECT_NE(error.find(root + "/home/file"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// An executable in a folder its user cannot write (a copy under /opt, say) is not written
// beside either. Run as another user, since the owner of a folder may always write it.
TEST_F(ProgramFolderTest, AnUnwritableExecutableFolderUsesTheDataFolder) {
  if (getuid() != 0) {
    chmod(bin.c_str(), 0500);
    EXPECT_EQ(choose(), root + "/home/data/tavelko");
    chmod(bin.c_str(), 0700);
    return;
  }
  chmod(root.c_str(), 0755);
  chmod((root + "/home").c_str(), 0777);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string folder, error;
    if (!plat::defaultProgramFolder(bin, folder, error)) _exit(4);
    _exit(folder == root + "/home/data/tavelko" && fs::exists(folder + "/a.txt") ? 0 : 5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProgramFolderTest, ADataFolderThatIsNotTheUsersOwnIsRefusedInOneLine) {
  markInstalled();
  const std::string data = root + "/home/data/tavelko", elsewhere = root + "/elsewhere";
  struct Case {
    const char* what;
    mode_t mode;
    bool otherOwner, link;
    std::string said;  // empty: used
  };
  const Case cases[] = {
      {"the user's, closed to others", 0700, false, false, ""},
      {"the user's, readable by others", 0755, false, false, ""},
      {"a link to a folder of the user's", 0700, false, true, ""},
      {"open to everyone", 0777, false, false, "others may write in " + data + " (mode 0777)"},
      {"writable by the group", 0770, false, false, "(mode 0770)"},
      {"another user's", 0700, true, false, data + " belongs to another user"},
      {"a link to another user's open folder", 0777, true, true, " belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
    fs::remove_all(data);
    fs::remove_all(elsewhere);
    const std::string made = c.link ? elsewhere : data;
    fs::create_directories(made);
    std::ofstream(made + "/mine.txt") << "x,y,z\n";
    ASSERT_EQ(chmod(made.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(made.c_str(), 65534, 65534), 0);
    }
    if (c.link) fs::create_directory_symlink(elsewhere, data);
    std::string folder, error;
    const bool used = plat::defaultProgramFolder(bin, folder, error);
    EXPECT_EQ(used, c.said.empty()) << error;
    if (!used) {
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(data + "/a.txt")) << "never seeded";
  }
}

TEST_F(ProgramFolderTest, AStartRemovesWhatAKilledSeedingLeftAndNothingElse) {
  markInstalled();
  const std::string parent = root + "/home/data";
  fs::create_directories(parent);
  auto folder = [&](const std::string& name) {
    fs::create_directory(parent + "/" + name);
    chmod((parent + "/" + name).c_str(), 0700);
    std::ofstream(parent + "/" + name + "/a.txt") << "apple,りんご,\n";
    return parent + "/" + name;
  };
  folder(".tavelko-new-Ab3xYz");                      // a seeding killed half way
  folder(".tavelko-new-000000");                      // and another
  const std::string held = folder(".tavelko-new-hEld99");  // one under way in another start
  const int lock = open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const std::vector<std::string> kept = {
      folder(".tavelko-new-toolong7"), folder(".tavelko-new-abc"), folder("tavelko-new-abcdef"),
      folder(".tavelko-new-ab.def")};
  std::ofstream(parent + "/.tavelko-new-aFile1") << "a file, not a folder\n";
  fs::create_directory_symlink(held, parent + "/.tavelko-new-aLink1");
  std::string others;
  if (geteuid() == 0) {
    others = folder(".tavelko-new-others");
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(choose(), parent + "/tavelko");
  EXPECT_FALSE(fs::exists(parent + "/.tavelko-new-Ab3xYz"));
  EXPECT_FALSE(fs::exists(parent + "/.tavelko-new-000000"));
  EXPECT_TRUE(fs::exists(held + "/a.txt"));
  for (const std::string& k : kept) EXPECT_TRUE(fs::exists(k + "/a.txt")) << k;
  EXPECT_TRUE(fs::is_regular_file(parent + "/.tavelko-new-aFile1"));
  EXPECT_TRUE(fs::is_symlink(parent + "/.tavelko-new-aLink1"));
  if (!others.empty()) {
    EXPECT_TRUE(fs::exists(others + "/a.txt"));
  }
  close(lock);

  // Once its start has ended, the next start takes that one too.
  EXPECT_EQ(choose(), parent + "/tavelko");
  EXPECT_FALSE(fs::exists(held));
}

}  // namespace
