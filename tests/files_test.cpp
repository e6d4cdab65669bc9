// Files, directory listing and the module path, against a temporary folder on the real disk.
#include "platform/host/faults.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using plat::faults::Call;

namespace {

// Exercises the Win32 file, search and module path calls against real files, checking each result
// from the POSIX side. The fixture gives each test a fresh temporary folder and names it as the
// program folder; put, get and entries reach it through the standard library, while win builds the
// backslash path given to the calls under test. Writing with CREATE_ALWAYS goes to a temporary
// that replaces the target at CloseHandle, whereas appending reaches the file at once. Open
// handles, armed faults and settings are shared state outside the fixture, so SetUp resets them
// before use.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    plat::faults::reset();
    plat::resetFiles();
    folder = makeTempFolder("files");
    // The defaults must be assigned first, since they would wipe the folder and module name set
    // below.
    plat::settings() = plat::Settings{};
    plat::settings().programFolder = folder;
    plat::settings().moduleName = "tavelko.exe";
  }
  void TearDown() override {
    // Handles left open by a failed test are dropped before the folder is removed, so that their
    // unfinished temporaries are dealt with while it still exists.
    plat::resetFiles();
    plat::faults::reset();
    fs::remove_all(folder);
  }

  std::string posix(const std::string& name) const { return folder + "/" + name; }
  // The Win32 path of a file in the folder, as the application builds it.
  std::wstring win(const std::wstring& name) const {
    // Widens byte by byte, which is right only while the temporary folder's path is plain ASCII.
    std::wstring w(folder.begin(), folder.end());
    for (wchar_t& c : w)
      if (c == L'/') c = L'\\';
    return w + L"\\" + name;
  }
  void put(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary object, so the file is flushed and closed by the end of the
    // statement and the next call sees all its bytes.
    std::ofstream(posix(name), std::ios::binary) << bytes;
  }
  // A file that is missing or cannot be opened gives an empty string, the same as an empty file.
  // Tests that change the mode therefore restore read permission before calling this.
  std::string get(const std::string& name) const {
    std::ifstream in(posix(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // Directory order is unspecified, so names are sorted to allow comparison with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  HANDLE openRead(const std::wstring& name) const {
    return CreateFileW(win(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  HANDLE openWrite(const std::wstring& name) const {
    return CreateFileW(win(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::string folder;
};

// ---------------------------------------------------------------------------------------------
// CreateFileW, ReadFile, WriteFile, CloseHandle

TEST_F(FilesTest, CreateAlwaysReplacesTheTargetOnlyAtClose) {
  put("a.sav", "old");
  HANDLE h = openWrite(L"a.sav");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "new!", 4, &n, nullptr));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(get("a.sav"), "old");  // nothing replaced before the close
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(get("a.sav"), "new!");
  EXPECT_EQ(entries(), std::vector<std::string>{"a.sav"});  // no temporary file left
  struct stat st;
  ASSERT_EQ(stat(posix("a.sav").c_str(), &st), 0);
  // The umask can be read only by setting it, so it is set to 0 and put back straight away.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

TEST_F(FilesTest, FailedOrShortWriteKeepsThePreviousFile) {
  struct Case {
    unsigned failingWrite;
    bool shortTransfer;
    BOOL result;
    DWORD moved;
  };
  // The fault strikes the first or the second of three writes, outright or short. A short write of
  // 4 bytes moves 2 and still returns TRUE, so the caller can tell only from the count.
  for (const Case& c : {Case{1, false, FALSE, 0}, Case{2, false, FALSE, 0},
                        Case{1, true, TRUE, 2}, Case{2, true, TRUE, 2}}) {
    SCOPED_TRACE(testing::Message() << "write " << c.failingWrite << " short " << c.shortTransfer);
    put("a.sav", "previous");
    plat::faults::reset();
    plat::faults::arm(Call::WriteFile, c.failingWrite, c.shortTransfer);
    HANDLE h = openWrite(L"a.sav");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    for (unsigned i = 1; i <= 3; ++i) {
      // The 99 shows whether the call sets the count itself: a failed write must store 0 and not
      // leave the old value.
      DWORD n = 99;
      const BOOL r = WriteFile(h, "abcd", 4, &n, nullptr);
      EXPECT_EQ(r, i == c.failingWrite ? c.result : TRUE);
      EXPECT_EQ(n, i == c.failingWrite ? c.moved : 4u);
    }
    // Closing succeeds even though the new content is given up. One failed or short write is
    // enough to keep the old file, although the later writes went through.
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(get("a.sav"), "previous");
    EXPECT_EQ(entries(), std::vector<std::string>{"a.sav"});
  }
}

TEST_F(FilesTest, CreateAlwaysMakesAMissingFile) {
  // 255 bytes: the longest name a file may have is written too.
  for (const std::string& name : {std::string("new.ini"), std::string(251, 'b') + ".txt"}) {
    HANDLE h = openWrite(std::wstring(name.begin(), name.end()));
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name.size();
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "x=1\n", 4, &n, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(get(name), "x=1\n");
  }
}

TEST_F(FilesTest, CreateAlwaysRefusesAReadOnlyFileAndLeavesIt) {
  // No write bit is the read-only attribute: refused to every user, root included.
  for (mode_t mode : {0444, 0400, 0555, 0000}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    put("a.sav", "kept");
    ASSERT_EQ(chmod(posix("a.sav").c_str(), mode), 0);
    EXPECT_EQ(openWrite(L"a.sav"), INVALID_HANDLE_VALUE);
    struct stat st;
    ASSERT_EQ(stat(posix("a.sav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    // Write and read permission come back before the content is checked, and so that put can
    // overwrite the file in the next round.
    ASSERT_EQ(chmod(posix("a.sav").c_str(), 0600), 0);
    EXPECT_EQ(get("a.sav"), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"a.sav"});
  }
}

TEST_F(FilesTest, ReplacedFileKeepsItsModeAndANewOneTakesTheUmask) {
  // An ASSERT in this lambda leaves only the lambda, so the test goes on to its own checks after a
  // failure here.
  auto replace = [&](const std::wstring& name) {
    HANDLE h = openWrite(name);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
    ASSERT_TRUE(CloseHandle(h));
  };
  auto modeOf = [&](const std::string& name) {
    struct stat st{};
    EXPECT_EQ(stat(posix(name).c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  for (mode_t mode : {0600, 0640, 0664, 0200}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    put("a.sav", "old");
    ASSERT_EQ(chmod(posix("a.sav").c_str(), mode), 0);
    if (mode == 0200 && geteuid() != 0) continue;  // unreadable: refused to a user, see below
    replace(L"a.sav");
    EXPECT_EQ(modeOf("a.sav"), mode);
    // Mode 0200 has no read bit, so the content can be read by an ordinary user only after this
    // change. It comes after the mode check, which it would spoil.
    ASSERT_EQ(chmod(posix("a.sav").c_str(), 0600), 0);
    EXPECT_EQ(get("a.sav"), "new");
  }
  // A mask of 077 strips all group and other bits, so a newly made file must end as 0600. The old
  // mask is restored before the check, so that a failure cannot leak it into later tests.
  const mode_t mask = umask(077);
  replace(L"b.sav");
  umask(mask);
  EXPECT_EQ(modeOf("b.sav"), 0600u);
}

TEST_F(FilesTest, ReplacedFileKeepsItsOwnerAndGroupWhereTheSystemAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  put("a.sav", "old");
  // Owner and group get different numbers, neither of them root's, so that swapping them or
  // leaving the new file with root would show.
  ASSERT_EQ(chown(posix("a.sav").c_str(), 4321, 4322), 0);
  ASSERT_EQ(chmod(posix("a.sav").c_str(), 0640), 0);
  HANDLE h = openWrite(L"a.sav");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
  ASSERT_TRUE(CloseHandle(h));
  struct stat st{};
  ASSERT_EQ(stat(posix("a.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(get("a.sav"), "new");
}

TEST_F(FilesTest, FirstOpenRemovesTheTemporariesOfDeadProcessesOnly) {
  // A child that has exited and been waited for supplies a process number that no longer runs.
  // Without waitpid it would stay a zombie, which still counts as an existing process.
  const pid_t dead = fork();
  // _exit skips the exit handlers and stream flushing inherited from the parent, which would
  // otherwise run a second time in the child.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string d = std::to_string(dead);
  put(".tavelko-" + d + "-3.tmp", "stale");
  put(".tavelko.sav." + d + "-0.tmp", "stale, of the naming used before");
  put(".tavelko.ini." + d + "-12.tmp", "stale");
  put(".tavelko-" + std::to_string(getpid()) + "-1.tmp", "this process's own");
  put(".tavelko-x-0.tmp", "not of the naming");
  put(".tavelko.sav.1-0.tmp", "init still runs");
  put(".tavelko.sav." + std::to_string(getpid()) + "-7.tmp", "this process's own");
  put("tavelko.sav." + d + "-0.tmp", "not of the naming");
  put(".tavelko.sav." + d + "-x.tmp", "not of the naming");
  // The directory and the link carry a dead process's number in a matching name but are not
  // regular files, so both must survive the clean-up.
  fs::create_directory(posix(".dir." + d + "-0.tmp"));
  fs::create_symlink("tavelko.sav", posix(".link." + d + "-0.tmp"));
  put("tavelko.sav", "state");

  // An open for reading is enough to start the clean-up. The files above were made through the
  // standard library, so this is the first open since resetFiles in SetUp.
  HANDLE h = openRead(L"tavelko.sav");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  std::vector<std::string> left = {".tavelko-" + std::to_string(getpid()) + "-1.tmp",
                                   ".tavelko-x-0.tmp",
                                   ".dir." + d + "-0.tmp",
                                   ".link." + d + "-0.tmp",
                                   ".tavelko.sav." + d + "-x.tmp",
                                   ".tavelko.sav." + std::to_string(getpid()) + "-7.tmp",
                                   ".tavelko.sav.1-0.tmp",
                                   "tavelko.sav",
                                   "tavelko.sav." + d + "-0.tmp"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(entries(), left);
}

TEST_F(FilesTest, ReadsToTheEndAndThenZero) {
  put("b.txt", "0123456789");
  HANDLE h = openRead(L"b.txt");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Starts at 7 so that the check fails if GetFileSize leaves the high word unwritten for a small
  // file.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  char buf[8] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "01234567");
  // Only 2 of the 10 bytes remain. The read succeeds with a count of 2, and the end of the file
  // shows as success with 0, not as a failure.
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "89");
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, ReadFaultsFailOrMoveFewerBytes) {
  put("b.txt", "0123456789");
  HANDLE h = openRead(L"b.txt");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4];
  DWORD n = 99;
  plat::faults::arm(Call::ReadFile, 1);
  EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // Arming again counts from the next call, so the earlier failed read does not matter. That
  // failure also left the position at 0, which is why the short read starts with "0123".
  plat::faults::arm(Call::ReadFile, 1, true);
  EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_LT(n, 4u);
  EXPECT_EQ(std::string(buf, n), std::string("0123").substr(0, n));
  EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));  // the fault fired once
  // The short read took at most 3 of the 10 bytes, so a full 4 are still there.
  EXPECT_EQ(n, 4u);
  plat::faults::arm(Call::GetFileSize, 1);
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  EXPECT_TRUE(CloseHandle(h));
  plat::faults::arm(Call::CreateFileW, 1);
  EXPECT_EQ(openRead(L"b.txt"), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, SizeOfFourGibibytesHasAHighWord) {
  // The comma expression creates the empty file first and then yields its path. truncate extends
  // it to 2^32 + 5 bytes without writing them, which splits into a high word of 1 and a low word
  // of 5.
  ASSERT_EQ(truncate((put("big.txt", ""), posix("big.txt")).c_str(), (1LL << 32) + 5), 0);
  HANDLE h = openRead(L"big.txt");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 1u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, DirectoriesAndUnmappablePathsAreNeverOpened) {
  fs::create_directory(posix("dir"));
  fs::create_directory(posix("x.txt"));
  // Half of a surrogate pair has no UTF-8 form, so there is no file name it could be mapped to.
  const std::wstring bad{L'\\', L't', wchar_t(0xD800)};  // a lone surrogate
  for (const std::wstring& path : {win(L"dir"), win(L"dir\\"), win(L""), win(L"x.txt"),
                                   std::wstring(L""), bad, win(L"missing.txt")}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The missing file is left out because CREATE_ALWAYS would rightly make it, and the folder's
    // contents are compared below.
    if (path != win(L"missing.txt")) {
      EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                INVALID_HANDLE_VALUE);
    }
  }
  EXPECT_TRUE(fs::is_directory(posix("dir")));
  EXPECT_TRUE(fs::is_directory(posix("x.txt")));
  EXPECT_EQ(entries(), (std::vector<std::string>{"dir", "x.txt"}));
}

TEST_F(FilesTest, OnlyTheTwoSupportedModesOpen) {
  put("b.txt", "x");
  const std::wstring p = win(L"b.txt");
  // The access and the disposition must fit together: reading goes with OPEN_EXISTING and writing
  // with CREATE_ALWAYS. The mixed pairs are refused before the file is touched, so it keeps its
  // "x". Appending has its own pair, shown in OpenAppend below.
  EXPECT_EQ(CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(get("b.txt"), "x");
}

TEST_F(FilesTest, BadAndStaleHandlesFail) {
  put("b.txt", "x");
  HANDLE r = openRead(L"b.txt");
  HANDLE w = openWrite(L"c.txt");
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  char buf[1];
  DWORD n;
  EXPECT_FALSE(WriteFile(r, "y", 1, &n, nullptr));  // opened for reading
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));   // opened for writing
  int local = 0;
  // The address of a local looks like a pointer but was never handed out as a handle. It must be
  // recognised as unknown without being followed.
  for (HANDLE bad : {HANDLE(nullptr), INVALID_HANDLE_VALUE, HANDLE(&local)}) {
    EXPECT_FALSE(ReadFile(bad, buf, 1, &n, nullptr));
    EXPECT_FALSE(WriteFile(bad, "y", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(CloseHandle(bad));
  }
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_TRUE(CloseHandle(w));
  // A closed handle must stay invalid, for closing and for reading alike, and not reach a file
  // that has gone.
  EXPECT_FALSE(CloseHandle(r));  // stale
  EXPECT_FALSE(ReadFile(r, buf, 1, &n, nullptr));
  EXPECT_EQ(get("b.txt"), "x");
}

TEST_F(FilesTest, ResetDiscardsAnUnfinishedWrite) {
  put("a.sav", "old");
  HANDLE h = openWrite(L"a.sav");
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
  // Drops the open handle without the replacement that CloseHandle would make. The handle is then
  // stale, the old content stays and the temporary is gone.
  plat::resetFiles();
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(get("a.sav"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"a.sav"});
}

TEST_F(FilesTest, DeleteRemovesFilesButNotDirectories) {
  put("a.txt", "x");
  fs::create_directory(posix("d"));
  EXPECT_TRUE(DeleteFileW(win(L"a.txt").c_str()));
  EXPECT_FALSE(DeleteFileW(win(L"a.txt").c_str()));
  EXPECT_FALSE(DeleteFileW(win(L"d").c_str()));
  EXPECT_TRUE(fs::is_directory(posix("d")));
}

TEST_F(FilesTest, RelativePathsAreInTheProgramFolder) {
  put("rel.txt", "r");
  // The test never changes the working directory, so the name is found only if it is resolved
  // against the program folder in the settings.
  HANDLE h = CreateFileW(L"rel.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
}

// ---------------------------------------------------------------------------------------------
// FindFirstFileW, FindNextFileW, FindClose

struct Found {
  std::wstring name;
  DWORD high, low, attributes;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Found& f) {
  std::string n;
  // Names outside ASCII are printed as question marks, so two different names can look alike in a
  // failure message.
  for (wchar_t c : f.name) n += c < 0x80 ? char(c) : '?';
  return o << n << " " << f.high << ":" << f.low << " " << f.attributes;
}

std::vector<Found> findAll(const std::wstring& pattern) {
  std::vector<Found> out;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  // FindFirstFileW already fills in the first entry, so it is stored before FindNextFileW is asked
  // for another.
  do out.push_back({d.cFileName, d.nFileSizeHigh, d.nFileSizeLow, d.dwFileAttributes});
  while (FindNextFileW(h, &d));
  EXPECT_TRUE(FindClose(h));
  // The search handle is spent by the first close, so a second one has to fail.
  EXPECT_FALSE(FindClose(h));
  return out;
}

TEST_F(FilesTest, ListingIsSortedCaseBlindAndSkipsUnmappableNames) {
  put("b.txt", "bb");
  put("A.TXT", "a");
  put("c.Txt", "");
  put("d.text", "d");
  put("e.txt.bak", "e");
  // On the POSIX side a backslash is an ordinary character, but in a Win32 path it would read as a
  // folder separator. This name and the one with the byte 0xff, which is not UTF-8, cannot be
  // passed back to CreateFileW and are left out.
  put("back\\slash.txt", "w");
  put("bad\xff.txt", "u");
  put("\xe5\x8d\x98\xe8\xaa\x9e.txt", "123");  // 単語.txt
  fs::create_directory(posix("x.txt"));
  ASSERT_EQ(truncate((put("big.txt", ""), posix("big.txt")).c_str(), (1LL << 32) + 7), 0);
  const DWORD N = FILE_ATTRIBUTE_NORMAL;
  // The suffix matches in either case, and a directory is listed too, with size 0. In "b.txt"
  // before "big.txt" the dot sorts ahead of the letter. The big file's 2^32 + 7 bytes appear as
  // high 1 and low 7.
  EXPECT_EQ(findAll(win(L"*.txt")), (std::vector<Found>{{L"A.TXT", 0, 1, N},
                                                        {L"b.txt", 0, 2, N},
                                                        {L"big.txt", 1, 7, N},
                                                        {L"c.Txt", 0, 0, N},
                                                        {L"x.txt", 0, 0, FILE_ATTRIBUTE_DIRECTORY},
                                                        {L"単語.txt", 0, 3, N}}));
}

TEST_F(FilesTest, PatternsMatchWithWildcardsAndFoldedCase) {
  for (const char* name : {"a.txt", "ab.txt", "B.TXT", "abc", "ＡＢ.txt"}) put(name, "");
  struct Case {
    std::wstring pattern;
    std::vector<std::wstring> names;
  };
  // Matching ignores case, full-width letters included, but the order follows character codes, so
  // B.TXT comes before a.txt. A question mark needs a character to match, so "abc?" misses abc,
  // and the whole name must match, so "a.tx" misses a.txt.
  for (const Case& c : std::vector<Case>{
           {L"?.txt", {L"B.TXT", L"a.txt"}},
           {L"A*", {L"a.txt", L"ab.txt", L"abc"}},
           {L"*b*.TXT", {L"B.TXT", L"ab.txt"}},
           {L"ａｂ.*", {L"ＡＢ.txt"}},
           {L"*", {L"B.TXT", L"a.txt", L"ab.txt", L"abc", L"ＡＢ.txt"}},
           {L"abc?", {}},
           {L"a.tx", {}},
       }) {
    std::vector<std::wstring> got;
    for (const Found& f : findAll(win(c.pattern))) got.push_back(f.name);
    EXPECT_EQ(got, c.names) << std::string(c.pattern.begin(), c.pattern.end());
  }
}

TEST_F(FilesTest, NothingToListIsAnInvalidHandle) {
  WIN32_FIND_DATAW d;
  put("a.doc", "");
  // No match, a missing folder, a bare folder path and an empty pattern all end the same way, so a
  // caller cannot tell them apart by the handle.
  for (const std::wstring& p : {win(L"*.txt"), win(L"none\\*.txt"), win(L""), std::wstring()})
    EXPECT_EQ(FindFirstFileW(p.c_str(), &d), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, FindFaultsFailTheSearchOrEndTheListing) {
  put("a.txt", "");
  put("b.txt", "");
  put("c.txt", "");
  WIN32_FIND_DATAW d;
  plat::faults::arm(Call::FindFirstFileW, 1);
  EXPECT_EQ(FindFirstFileW(win(L"*.txt").c_str(), &d), INVALID_HANDLE_VALUE);
  // The first FindNextFileW gives b.txt and the second fails, so the listing ends early although
  // c.txt exists. The handle stays open and must still be closed.
  plat::faults::arm(Call::FindNextFileW, 2);
  HANDLE h = FindFirstFileW(win(L"*.txt").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, L"a.txt");
  EXPECT_TRUE(FindNextFileW(h, &d));
  EXPECT_STREQ(d.cFileName, L"b.txt");
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindNextFileW(h, &d));
  EXPECT_EQ(plat::faults::count(Call::FindFirstFileW), 2u);
}

// ---------------------------------------------------------------------------------------------
// GetModuleFileNameW

TEST_F(FilesTest, ModulePathIsTheExecutableInTheProgramFolder) {
  struct Case {
    std::string folder;
    DWORD capacity;
    std::wstring path;  // empty: 0 is returned
  };
  // The path \tmp\w\tavelko.exe has 18 characters, so 19 is the smallest buffer that holds it with
  // its terminator. A root folder must not produce a double backslash, and folders that cannot be
  // mapped back give 0.
  for (const Case& c : std::vector<Case>{
           {"/tmp/w", 260, L"\\tmp\\w\\tavelko.exe"},
           {"/", 260, L"\\tavelko.exe"},
           {"/tmp/w", 19, L"\\tmp\\w\\tavelko.exe"},  // exactly fits with the terminator
           {"/tmp/w", 18, L""},                        // the terminator does not fit
           {"/tmp/" + std::string(300, 'x'), 260, L""},
           {"/tmp/\xe5\x8d\x98", 260, L"\\tmp\\単\\tavelko.exe"},
           {"/tmp/a\\b", 260, L""},  // would read back as /tmp/a/b
           {"/tmp/\xff", 260, L""},
       }) {
    SCOPED_TRACE(c.folder + " capacity " + std::to_string(c.capacity));
    plat::settings().programFolder = c.folder;
    // Filling with # shows that the call writes its own terminator. On failure the buffer must
    // read as an empty string, so the first # has to be overwritten.
    std::vector<wchar_t> buf(c.capacity, L'#');
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf.data(), c.capacity), c.path.size());
    EXPECT_EQ(std::wstring(buf.data()), c.path);
  }
  plat::settings().programFolder = "/tmp/w";
  wchar_t buf[260] = L"#";
  plat::faults::arm(Call::GetModuleFileNameW, 1);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 260), 0u);
  EXPECT_EQ(buf[0], L'\0');
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 0), 0u);
}

TEST_F(FilesTest, ModulePathLeadsBackToTheFolder) {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring dir(exe, n);
  // Cuts the executable's name together with the backslash before it, leaving the folder without a
  // trailing separator.
  dir.resize(dir.rfind(L'\\'));
  put("tavelko.ini", "bcount=9\n");
  HANDLE h = CreateFileW((dir + L"\\tavelko.ini").c_str(), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // "bcount=9" and its newline make 9 bytes, so the file just written was the one opened.
  EXPECT_EQ(GetFileSize(h, nullptr), 9u);
  EXPECT_TRUE(CloseHandle(h));
}

HANDLE OpenAppend(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
}

bool Append(HANDLE h, const std::string& bytes) {
  DWORD written = 0;
  // A short write returns TRUE, so the count is compared as well; only a complete transfer counts
  // as success.
  return WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

TEST_F(FilesTest, AppendingWritesAtTheEndAtOnceAndMakesTheFile) {
  HANDLE a = OpenAppend(win(L"log.tsv"));
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Append(a, "one\n"));
  EXPECT_EQ(get("log.tsv"), "one\n");  // there before the close, as a kill would find it
  EXPECT_TRUE(FlushFileBuffers(a));
  EXPECT_TRUE(CloseHandle(a));
  // The second open finds an existing file and must neither empty it nor start at its beginning.
  HANDLE b = OpenAppend(win(L"log.tsv"));
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Append(b, "two\n"));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(get("log.tsv"), "one\ntwo\n");
  // A file without a write bit counts as read-only, so a log made without one could not be
  // extended later.
  EXPECT_EQ(fs::status(posix("log.tsv")).permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

TEST_F(FilesTest, AppendingFaultsLeaveWhatAKillWould) {
  HANDLE h = OpenAppend(win(L"log.tsv"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  plat::faults::arm(Call::WriteFile, 1, /*shortTransfer=*/true);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef\n", 7, &written, nullptr));
  // A short transfer moves half, rounded down: 3 of 7 bytes. Those bytes stay in the file, since
  // appending has no temporary to throw away.
  EXPECT_EQ(written, 3u);
  plat::faults::arm(Call::WriteFile, 1);
  EXPECT_FALSE(WriteFile(h, "xyz\n", 4, &written, nullptr));
  plat::faults::arm(Call::FlushFileBuffers, 1);
  EXPECT_FALSE(FlushFileBuffers(h));
  EXPECT_TRUE(Append(h, "next\n"));  // the handle goes on after a failure
  EXPECT_TRUE(CloseHandle(h));
  // "abc" is left from the short write, the failed write adds nothing, and "next" follows directly
  // on the same line.
  EXPECT_EQ(get("log.tsv"), "abcnext\n");
  plat::faults::arm(Call::CreateFileW, 1);
  EXPECT_EQ(OpenAppend(win(L"log.tsv")), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, AppendingTakesOnlyARegularFile) {
  put("target.tsv", "kept\n");
  fs::create_symlink(posix("target.tsv"), posix("link.tsv"));
  fs::create_directory(posix("folder.tsv"));
  // Opening a FIFO for writing normally waits until someone reads it, so this case also shows that
  // the refusal comes without hanging.
  ASSERT_EQ(mkfifo(posix("fifo.tsv").c_str(), 0600), 0);
  for (const wchar_t* name : {L"link.tsv", L"folder.tsv", L"fifo.tsv"}) {
    EXPECT_EQ(OpenAppend(win(name)), INVALID_HANDLE_VALUE) << fs::path(name).string();
  }
  EXPECT_EQ(get("target.tsv"), "kept\n");
  if (geteuid() == 0) {  // only root can give a file to another user
    put("others.tsv", "theirs\n");
    // Root could write to this file whatever its mode, so the refusal has to rest on the owner and
    // not on permission bits.
    ASSERT_EQ(chown(posix("others.tsv").c_str(), 65534, 65534), 0);
    EXPECT_EQ(OpenAppend(win(L"others.tsv")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(get("others.tsv"), "theirs\n");
  }
  // Appending is not reading, and a log opened for it is not replaced.
  HANDLE h = OpenAppend(win(L"target.tsv"));
  char byte;
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(h, &byte, 1, &read, nullptr));
  // Moving the pointer is refused on an append handle, so writes through it stay at the end of the
  // file.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(get("target.tsv"), "kept\n");
}

TEST_F(FilesTest, SetFilePointerReadsFromAnywhere) {
  put("f.tsv", "0123456789");
  HANDLE h = CreateFileW(win(L"f.tsv").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4] = {};
  DWORD read = 0;
  // Three back from the end of 10 bytes is position 7. The read of 4 that follows gets only the
  // remaining "789".
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  EXPECT_TRUE(ReadFile(h, buf, 4, &read, nullptr));
  EXPECT_EQ(std::string(buf, read), "789");
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 2, &high, FILE_BEGIN), 2u);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), 3u);
  // 10 - 20 would be a position before the start of the file, which is refused.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, CreateDirectoryMakesOneFolder) {
  EXPECT_TRUE(CreateDirectoryW(win(L"reviews").c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(posix("reviews")));
  EXPECT_FALSE(CreateDirectoryW(win(L"reviews").c_str(), nullptr));  // already there
  // Only the last part of a path is created; the missing parent "no" is not made on the way.
  EXPECT_FALSE(CreateDirectoryW(win(L"no\\such").c_str(), nullptr));
}

}  // namespace
