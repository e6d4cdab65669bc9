// The headless script runner and the platform's main: script syntax, keys of a line arriving
// together, waits that run timers on the virtual clock, shots, and the options.
#include "platform/backends/headless.h"
#include "platform/entry/platform.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the headless backend with scripts and checks what an application sees. ScriptProc and
// Tick are plain callbacks, so they report through the globals here, and the tests compare that
// log with the expected order and clock values. Most script tests go through run(), which sets the
// script, then creates the window, then pumps messages until the script's close. Others call the
// backend directly, or start from PlatformMain with QuitAtClose as the application. The fixture
// clears the globals and resets the platform around each test, because both outlive a single test.
std::vector<std::string> events;
std::function<void(HWND, UINT, WPARAM)> onMessage;
int ticks = 0;
UINT tickLimit = 0;  // the timer kills itself after this many ticks; 0: never

void CALLBACK Tick(HWND h, UINT, UINT_PTR id, DWORD) {
  ++ticks;
  // A limit of 0 fails the first half of the test, so the timer is then never killed here. With
  // 300, the tick that brings the count to 300 removes the timer and logs it.
  if (tickLimit && UINT(ticks) == tickLimit) {
    KillTimer(h, id);
    events.push_back("timer done");
  }
}

LRESULT CALLBACK ScriptProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_KEYDOWN:
      events.push_back("key " + std::to_string(w) + " at " + std::to_string(GetTickCount()));
      // Asks for a repaint after each key. WM_PAINT is delivered only once no posted message is
      // left, so the place of "paint" in the log shows where the queue ran empty.
      InvalidateRect(h, nullptr, FALSE);
      break;
    case WM_PAINT:
      // Goes on to DefWindowProcW, which validates the window. Returning here without that would
      // leave the area invalid and WM_PAINT would come again and again.
      events.push_back("paint");
      break;
    case WM_CLOSE:
      events.push_back("close at " + std::to_string(GetTickCount()));
      // Ends runLoop() with 7, a value unlike the 0 of a process that ends with its script, so the
      // tests can tell a close from other endings. Returning at once keeps the close from
      // onMessage and from the default handling, which would destroy the window.
      PostQuitMessage(7);
      return 0;
    default:
      break;
  }
  // The hook runs after the message is logged and before its default handling. An empty function
  // means no hook, which is how MainTest runs.
  if (onMessage) onMessage(h, m, w);
  return DefWindowProcW(h, m, w, l);
}

HWND makeMain() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ScriptProc;
  wc.lpszClassName = L"SCRIPTED";
  // The result is not checked: without a usable class the creation below gives a null window,
  // which run() and QuitAtClose look for.
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"SCRIPTED", L"Scripted", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

// The message loop of an application, until WM_QUIT; returns its exit code.
int runLoop() {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // WM_QUIT carries the value given to PostQuitMessage in wParam.
  return int(m.wParam);
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    events.clear();
    onMessage = nullptr;
    ticks = 0;
    tickLimit = 0;
  }
  void TearDown() override {
    onMessage = nullptr;
    plat::testing::reset();
  }
  // Runs the loop over script; the window starts a 10 ms timer on RETURN.
  void run(const std::string& script) {
    std::string error;
    // The script is in place before the window exists, so its first line meets a fresh queue. A
    // failed ASSERT leaves only run(), not the test that called it.
    ASSERT_TRUE(plat::testing::setScript(script, &error)) << error;
    onMessage = [](HWND h, UINT m, WPARAM w) {
      // Tick is passed as the timer's procedure, so DispatchMessageW calls it directly and
      // WM_TIMER never reaches ScriptProc.
      if (m == WM_KEYDOWN && w == VK_RETURN) SetTimer(h, 500, 10, Tick);
    };
    main = makeMain();
    ASSERT_NE(main, nullptr);
    // The 7 can only come from WM_CLOSE, so this also proves that the script got as far as its
    // close.
    EXPECT_EQ(runLoop(), 7);
  }
  HWND main = nullptr;
};

TEST_F(ScriptTest, MalformedLineIsRefusedWithItsLineNumber) {
  struct Case { const char* script; const char* where; };
  const Case cases[] = {
      {"LEFT\ntap 5\n", "line 2:"},       {"JUMP\n", "line 1:"},
      {"wait now\n", "line 1:"},          {"# fine\n\nshot\n", "line 3:"},
      {"LEFT tap 1 2\n", "line 1:"},      {"tap -1 5\n", "line 1:"},
      {"close please\n", "line 1:"},      {"RETURN\r\nF3\r\n", "line 2:"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(plat::testing::setScript(c.script, &error)) << c.script;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.script << " -> " << error;
  }
  std::string error;
  // The accepted counterpart: keys and CTRL combinations on one line, mixed line endings, and a
  // shot whose file name holds a space.
  EXPECT_TRUE(plat::testing::setScript(
      "# every command\n\nLEFT RIGHT UP DOWN RETURN F1 F2 ESCAPE CTRL+A CTRL+Q\r\n"
      "tap 10 20\nwait\nshot a b.png\nclose\n",
      &error))
      << error;
}

TEST_F(ScriptTest, KeysOfOneLineAreAllQueuedBeforeAnyIsDispatched) {
  // The first paint belongs to the newly shown window. The two LEFT and the UP (37, 37, 38) then
  // come with no paint between them although each invalidates the window, so all three were queued
  // before the first was handled. DOWN (40) stands on its own line and gets its own paint. Without
  // a wait the clock stays at 0.
  run("LEFT LEFT UP\nDOWN\nclose\n");
  // One paint after the three keys of the first line, another after the second line's key.
  EXPECT_EQ(events, (std::vector<std::string>{"paint", "key 37 at 0", "key 37 at 0",
                                              "key 38 at 0", "paint", "key 40 at 0", "paint",
                                              "close at 0"}));
}

TEST_F(ScriptTest, WaitRunsATenMillisecondTimerToItsEndOnTheVirtualClock) {
  // 300 ticks of 10 ms each put the clock at 3000 when the timer kills itself, and the wait ends
  // there.
  tickLimit = 300;
  run("RETURN\nwait\nclose\n");
  EXPECT_EQ(ticks, 300);
  ASSERT_GE(events.size(), 2u);
  // The entry just before the close must be the timer's end: the close line is not taken while the
  // wait still has ticks to run.
  EXPECT_EQ(events[events.size() - 2], "timer done");
  EXPECT_EQ(events.back(), "close at 3000");
}

TEST_F(ScriptTest, KeysWhileATimerRunsDoNotMoveTheClock) {
  run("RETURN\nLEFT\nclose\n");
  // The 10 ms timer is set, but only a wait moves the clock, so it never comes due before the
  // close at 0.
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(events.back(), "close at 0");
}

TEST_F(ScriptTest, WaitWithoutTimersGoesStraightOn) {
  run("wait\nwait\nRIGHT\nclose\n");
  EXPECT_EQ(events.back(), "close at 0");
}

TEST_F(ScriptTest, WaitGivesUpOnATimerThatNeverEndsAfterTenVirtualMinutes) {
  run("RETURN\nwait\nclose\n");
  // Ten minutes are 600000 ms, which at 10 ms a tick makes 60000 ticks. With tickLimit at 0
  // nothing else would end the wait.
  EXPECT_EQ(ticks, 60000);
  EXPECT_EQ(events.back(), "close at 600000");
}

std::string readAll(const std::string& path) {
  // Binary mode keeps PNG bytes as they are. A file that cannot be opened gives an empty string,
  // which the size checks in the callers catch.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ScriptTest, ShotWritesThePresentedScreenAsPngAndScriptEndEndsTheProcess) {
  std::string dir = makeTempFolder("shot");
  std::string png = dir + "/screen shot.png";
  // The statement runs in a child process, so its log is lost here, but the PNG stays on disk for
  // the checks below. The script has no close: reaching its end must exit with status 0, before
  // runLoop() returns.
  EXPECT_EXIT(
      {
        plat::testing::setScript("wait\nshot " + png + "\n");
        makeMain();
        runLoop();
      },
      ::testing::ExitedWithCode(0), "");
  std::string bytes = readAll(png);
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // PNG stores its numbers with the high byte first. The cast to uint8_t comes before widening,
  // since a plain char of 0x80 or more could be negative and would fill the upper bits.
  auto be32 = [&](size_t at) {
    return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
           (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
  };
  // The width is at byte 16: 8 bytes of signature, 4 of chunk length and 4 of chunk type come
  // before it. The height follows at 20.
  EXPECT_EQ(be32(16), 480u);
  EXPECT_EQ(be32(20), 640u);

  EXPECT_EXIT(
      {
        plat::testing::setScript("wait\nshot " + dir + "/missing/x.png\n");
        makeMain();
        runLoop();
      },
      ::testing::ExitedWithCode(2), "^tavelko: script: line 2: cannot write [^\n]*/missing/x\\.png\n$");
  std::filesystem::remove_all(dir);
}

TEST_F(ScriptTest, ShotWritesTheFrameLastGivenToPresent) {
  // The backend alone, with no screen above it: what a shot writes comes through present().
  const std::string dir = makeTempFolder("shot");
  auto backend = plat::makeHeadlessBackend(plat::HeadlessOptions{});
  std::string error;
  ASSERT_TRUE(backend->setScript("shot " + dir + "/a.png\nshot " + dir + "/b.png\n", "s", error));
  plat::Surface frame;
  frame.resize(3, 2);
  backend->present(frame, RECT{0, 0, 3, 2});
  frame.resize(5, 4);  // what the caller does with its frame afterwards is not shown
  std::vector<plat::InputEvent> events;
  // One call runs both shots and then finds the script at its end, so no input is handed over
  // between them.
  EXPECT_EQ(backend->waitInput(plat::kNoDeadline, events, error), plat::WaitResult::Ended);
  const std::string bytes = readAll(dir + "/a.png");
  ASSERT_GE(bytes.size(), 24u);
  // Width 3 and height 2, the size at the time of present(), not the later 5 by 4. The explicit
  // length of 8 is needed because the text starts with a zero byte and would otherwise be empty.
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\3\0\0\0\2", 8));
  EXPECT_EQ(readAll(dir + "/b.png"), bytes);
  std::filesystem::remove_all(dir);
}

TEST_F(ScriptTest, OnTheRealClockAWaitRunsATimerThatIsAlreadyOverdue) {
  // A tick whose deadline passed before the wait began (a slow machine) is due now: the wait
  // hands it to the loop instead of ending as if no timer were left.
  plat::HeadlessOptions options;
  options.realClock = true;
  auto backend = plat::makeHeadlessBackend(options);
  std::string error;
  ASSERT_TRUE(backend->setScript("wait\n", "s", error));
  const uint64_t overdue = backend->now() - 5;
  std::vector<plat::InputEvent> events;
  // Input comes back although the event list stays empty: it is the caller's cue to run its due
  // timer. The next call has no deadline left, so the wait is over and the script ends.
  EXPECT_EQ(backend->waitInput(overdue, events, error), plat::WaitResult::Input);
  EXPECT_EQ(backend->waitInput(plat::kNoDeadline, events, error), plat::WaitResult::Ended);
  EXPECT_TRUE(events.empty());
}

TEST_F(ScriptTest, ThePlatformWithoutABackendFailsLoudly) {
  // The death test runs in a child process, so taking the backend away does not touch the tests
  // that follow.
  EXPECT_DEATH(
      {
        plat::setBackend(nullptr);
        GetTickCount();
      },
      "before its backend was set");
}

// The platform's main.

int WINAPI QuitAtClose(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  // Written before the window exists, so it is the first entry and shows the clock and settings as
  // WinMain finds them. It also serves as the sign that WinMain ran at all.
  events.push_back("winmain " + std::to_string(GetTickCount()) + " " +
                   std::to_string(plat::settings().screenWidth) + "x" +
                   std::to_string(plat::settings().screenHeight) + " dpi " +
                   std::to_string(plat::settings().dpi) + " show " + std::to_string(show) +
                   (instance ? " instance" : ""));
  if (!makeMain()) return 1;
  return runLoop();
}

class MainTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    folder = makeTempFolder("main");
  }
  void TearDown() override {
    ScriptTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  int runMain(std::vector<std::string> args) {
    args.insert(args.begin(), "tavelko");
    std::vector<char*> argv;
    // argv points into the strings of args, so the program name is inserted first and args is not
    // changed afterwards: growing the vector could move the strings and leave dangling pointers.
    for (auto& a : args) argv.push_back(a.data());
    // As in a real main, argv ends with a null pointer that is not counted in argc.
    argv.push_back(nullptr);
    PlatformApp app;
    app.winMain = QuitAtClose;
    app.title = "test";
    app.moduleName = "test.exe";
    return PlatformMain(int(args.size()), argv.data(), app);
  }
  std::string folder;
};

TEST_F(MainTest, OptionsSetTheDeviceAndWinMainRunsTheScript) {
  std::string script = folder + "/script.txt";
  // The temporary stream is closed at the end of the statement, so the script is fully on disk
  // before runMain reads it.
  std::ofstream(script) << "LEFT\nclose\n";
  // Covers both ways to give a value, "--dpi 96" and "--screen=320x240". The "/." at the end of
  // the folder must be gone from programFolder, which is compared with the canonical path.
  EXPECT_EQ(runMain({"--headless", "--dir", folder + "/.", "--script", script, "--ticks",
                     "1234", "--screen=320x240", "--dpi", "96", "--scale", "1.5"}),
            7);
  EXPECT_EQ(plat::settings().programFolder, std::filesystem::canonical(folder).string());
  EXPECT_DOUBLE_EQ(plat::settings().scale, 1.5);
  EXPECT_EQ(events.front(), "winmain 1234 320x240 dpi 96 show 5 instance");
  EXPECT_EQ(events.back(), "close at 1234");
}

TEST_F(MainTest, BadOptionsAreOneLineOnStandardErrorAndStatusTwo) {
  std::string script = folder + "/script.txt";
  std::ofstream(script) << "LEFT\nJUMP\n";
  struct Case { std::vector<std::string> args; std::string message; };
  // Each case has one reason to be refused. 4294967296 is 2^32, one more than a 32-bit tick count
  // can hold; "932x" starts as a number but does not end as one; the bad script fails on its
  // second line, JUMP.
  const Case cases[] = {
      {{"--no-such-option"}, "tavelko: unknown option --no-such-option"},
      {{"--headless", "--dir", "/nonexistent/words"},
       "tavelko: program folder /nonexistent/words does not exist\n"},
      {{"--dir"}, "tavelko: --dir needs a folder"},
      {{"--screen", "480"}, "tavelko: --screen needs"},
      {{"--screen", "0x640"}, "tavelko: --screen needs"},
      {{"--dpi", "ninety"}, "tavelko: --dpi needs"},
      {{"--scale", "-1"}, "tavelko: --scale needs"},
      {{"--codepage", "932x"}, "tavelko: --codepage needs"},
      {{"--ticks", "4294967296"}, "tavelko: --ticks needs"},
      {{"--fail", "NoSuchCall:1"}, "tavelko: --fail NoSuchCall:1: "},
      {{"--headless=yes"}, "tavelko: unknown option --headless=yes"},
      {{"--script", script}, "tavelko: --script needs --headless"},
      {{"--headless", "--dir", folder, "--script", script}, "script.txt: line 2: "},
      {{"--headless", "--dir", folder, "--script", folder + "/none"}, "cannot read the script"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    int status = runMain(c.args);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << c.args[0];
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args[0] << ": " << err;
    // Exactly one line break: no usage text or second message may follow the error.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(events.empty()) << "WinMain ran for " << c.args[0];
    // One process runs all the cases, so state set up by a refused command line must not reach the
    // next one.
    plat::testing::reset();
  }
}

TEST_F(MainTest, HelpListsEveryOption) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(runMain({"--help"}), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* opt : {"--help", "--headless", "--dir", "--script", "--text-log", "--screen",
                          "--dpi", "--scale", "--codepage", "--ticks", "--fail", "--fixed-font",
                          "--call-counts"})
    EXPECT_NE(out.find(opt), std::string::npos) << opt;
  // Help ends the run before WinMain, with status 0 and not the 2 of a bad option.
  EXPECT_TRUE(events.empty());
}

}  // namespace
