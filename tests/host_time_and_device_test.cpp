// The host's time of day (ISO 8601 times, TAVELKO_NOW running on the headless clock) and the
// review log's device id kept in the user's state folder.
#include "platform/host/iso_time.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Checks the host's wall clock and device id through the Win32 calls that an application would
// use. NowMs and ComputerName turn the results of those calls into plain values that the tests
// compare. The platform keeps what it has read from the environment and the state folder, so
// plat::testing::reset() plays the part of a new program start: tests change the variable or file
// first, reset, and then ask again. Each device test points XDG_STATE_HOME at a temporary folder
// of its own.
int64_t NowMs() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  // FILETIME holds one 64-bit count in two 32-bit halves. The high half is widened before the
  // shift, since shifting a 32-bit value by 32 is undefined.
  const uint64_t steps = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // The count is in steps of 100 ns since 1601, so 10000 steps make a millisecond. The constant is
  // the time from 1601 to 1970 in milliseconds, which leaves Unix time.
  return int64_t(steps / 10000) - 11644473600000LL;
}

std::string ComputerName() {
  WCHAR buf[80];
  DWORD size = 80;
  if (!GetComputerNameW(buf, &size)) return "";
  // On success size no longer counts the terminating zero, so buf + size is the end of the text.
  // Copying each WCHAR into a char keeps the hex digits of an id intact.
  return std::string(buf, buf + size);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(IsoTimeTest, ReadsTheFormsPeopleType) {
  // Times without a zone are read as local time, so the zone is fixed to make the expected values
  // hold on every machine.
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // 18:30 at +09:00 and 04:30 at -05 are both 09:30 UTC, so they share one value. The fourth digit
  // in .1234 is dropped, giving 123 ms. The bare date is midnight in Tokyo, 15:00 UTC the day
  // before: 19800000 ms, or five and a half hours, after 09:30.
  const struct {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"2026-12-25T09:30:00.123Z", 1798191000123},
      {"2026-12-25T09:30:00Z", 1798191000000},
      {"2026-12-25T09:30Z", 1798191000000},
      {"2026-12-25 18:30:00.1234+09:00", 1798191000123},
      {"2026-12-25T18:30+0900", 1798191000000},
      {"2026-12-25T04:30-05", 1798191000000},
      {"2026-12-25T18:30:00", 1798191000000},  // local time, Tokyo
      {"2026-12-26", 1798210800000},           // local midnight
      {"2024-02-29T00:00:00Z", 1709164800000},
  };
  for (const auto& c : cases) {
    int64_t ms = 0;
    EXPECT_TRUE(plat::parseIsoTime(c.text, ms)) << c.text;
    EXPECT_EQ(ms, c.ms) << c.text;
  }
  // Besides broken shapes these hold values just out of range: hour 24, minute 60, an offset of 25
  // hours, and 29 February in 2025, which unlike 2024 is no leap year. Text left over after a
  // valid time is refused too.
  for (const char* bad : {"", "2026-12-25T", "2026-02-30", "2025-02-29T00:00Z", "2026-12-25T24:00",
                          "2026-12-25T09:60Z", "2026-12-25T09:30:00.Z", "26-12-25",
                          "2026-12-25T09:30:00+25:00", "2026-12-25Tx", "2026-12-25Z junk",
                          "tomorrow"}) {
    int64_t ms = 0;
    EXPECT_FALSE(plat::parseIsoTime(bad, ms)) << bad;
  }
  unsetenv("TZ");
  tzset();
}

TEST(SystemTimeTest, TavelkoNowStartsTheClockThatThenRunsOn) {
  plat::testing::reset();
  plat::testing::setClock(5000);
  setenv("TAVELKO_NOW", "2026-12-25T09:30:00.123Z", 1);
  // The clock already stands at 5000, yet the first reading is exactly the given time: the
  // variable names the time at that reading, not at tick 0. Later readings add the ticks passed
  // since.
  EXPECT_EQ(NowMs(), 1798191000123);
  plat::testing::setClock(5000 + 86400000);  // a virtual day later
  EXPECT_EQ(NowMs(), 1798191000123 + 86400000);

  // Without a reset the start time taken above would stay in use and the new text would not be
  // read.
  plat::testing::reset();
  setenv("TAVELKO_NOW", "next tuesday", 1);
  testing::internal::CaptureStderr();
  const int64_t real = NowMs();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TAVELKO_NOW"), std::string::npos);
  // A text that is no time falls back to the real clock. time() drops the fraction of a second,
  // which alone can make a difference of up to 999 ms, so the limit of 5000 ms leaves room.
  EXPECT_LT(std::llabs(real - int64_t(time(nullptr)) * 1000), 5000);
  unsetenv("TAVELKO_NOW");
  plat::testing::reset();
}

class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    state = makeTempFolder("state");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    plat::testing::reset();
    fs::remove_all(state);
  }
  std::string state;
};

TEST_F(DeviceIdTest, IsMadeOnceAndKept) {
  const std::string id = ComputerName();
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The file holds the id and a line break, nothing else, and its folder is open to its owner
  // alone.
  EXPECT_EQ(Read(state + "/tavelko/device"), id + "\n");
  EXPECT_EQ(fs::status(state + "/tavelko").permissions(), fs::perms::owner_all);
  plat::testing::reset();  // the next start reads it back
  EXPECT_EQ(ComputerName(), id);
  // Another user's state folder (another computer sharing the program folder) has its own.
  const std::string other = makeTempFolder("state");
  setenv("XDG_STATE_HOME", other.c_str(), 1);
  plat::testing::reset();
  EXPECT_NE(ComputerName(), id);
  fs::remove_all(other);

  WCHAR small[4];
  DWORD size = 4;
  EXPECT_FALSE(GetComputerNameW(small, &size));
  // When the buffer is too small, size receives the length needed with the terminating zero: 16 +
  // 1 = 17. After a success it is 16, without the zero.
  EXPECT_EQ(size, 17u);
}

TEST_F(DeviceIdTest, AnUnusableFileGivesOneLineAndAStableStandIn) {
  const std::string file = state + "/tavelko/device";
  fs::create_directories(state + "/tavelko");
  // The link's target holds a well-formed id, so following the link would succeed and show up as
  // that id.
  std::ofstream(state + "/elsewhere") << "0123456789abcdef\n";
  const struct {
    const char* what;
    // Puts the unusable thing at the path of the device file. The lambdas capture nothing, so they
    // convert to plain function pointers and get both paths as arguments.
    void (*make)(const std::string& file, const std::string& state);
    const char* said;
  } cases[] = {
      {"a folder", [](const std::string& f, const std::string&) { fs::create_directory(f); },
       "is a folder"},
      {"a link",
       [](const std::string& f, const std::string& s) { fs::create_symlink(s + "/elsewhere", f); },
       "is a link"},
      {"garbage", [](const std::string& f, const std::string&) { std::ofstream(f) << "../../x\n"; },
       "holds no device id"},
      {"a FIFO", [](const std::string& f, const std::string&) { mkfifo(f.c_str(), 0600); },
       "is not a file"},
      {"another user's file",
       [](const std::string& f, const std::string&) {
         // The content is a valid id, so only the owner of the file can be the reason to refuse
         // it.
         std::ofstream(f) << "0123456789abcdef\n";
         (void)!chown(f.c_str(), 65534, 65534);
       },
       "belongs to another user"},
  };
  std::string standIn;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Giving a file to another user needs root, so the case is skipped for everyone else.
    if (std::string(c.what) == "another user's file" && geteuid() != 0) continue;  // root only
    // Clears what the case before left, be it a folder, a link or a FIFO. A link is removed
    // itself; its target stays.
    fs::remove_all(file);
    c.make(file, state);
    plat::testing::reset();
    testing::internal::CaptureStderr();
    const std::string id = ComputerName();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("reviews/" + id + ".tsv"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_NE(id, "0123456789abcdef");  // never the file the link points to
    if (standIn.empty()) standIn = id;
    EXPECT_EQ(id, standIn);  // the same on this computer every time
    testing::internal::CaptureStderr();
    // No reset comes before this call, so it still counts as the same process and must stay
    // silent.
    EXPECT_EQ(ComputerName(), id);  // said once per process
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // The link was not written through either: its target still has its first content.
  EXPECT_EQ(Read(state + "/elsewhere"), "0123456789abcdef\n");
}

// A state folder that others may write in could hand this computer an id of their choice.
TEST_F(DeviceIdTest, AStateFolderNotTheUsersOwnIsNotUsed) {
  const std::string folder = state + "/tavelko", others = state + "/others";
  const struct {
    const char* what;
    mode_t mode;
    bool link;
  } cases[] = {{"open to everyone", 0777, false}, {"writable by the group", 0770, false},
               {"a link to another's open folder", 0777, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::remove_all(others);
    // In the link case the folder with the loose mode is the target, and the expected path is only
    // a link to it.
    const std::string made = c.link ? others : folder;
    fs::create_directories(made);
    // Again a well-formed id in the user's own file, so it is the folder alone that rules it out.
    std::ofstream(made + "/device") << "0123456789abcdef\n";
    // Set with chmod because the umask would take bits away from a mode given at creation.
    ASSERT_EQ(chmod(made.c_str(), c.mode), 0);
    if (c.link) fs::create_directory_symlink(others, folder);
    plat::testing::reset();
    testing::internal::CaptureStderr();
    const std::string id = ComputerName();
    const std::string said = testing::internal::GetCapturedStderr();
    // The message names the path that was expected, even when the loose folder is the one behind
    // the link.
    EXPECT_NE(said.find(folder + " is not yours alone"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_NE(id, "0123456789abcdef");
  }
}

}  // namespace
