// The real program in a real SDL window on a virtual X server: keys and clicks sent through the
// X server reach the drill, a resize of the window resizes the device screen, and the exit
// command saves and ends the program. What was drawn is read from the text log; the window's
// pixels and icon are read back from the X server.
//
// Skipped when Xvfb or xdotool are not installed (the pixels also need ImageMagick's import).
#include "tests/support/program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts args with the environment plus env, less the variables named in drop; standard output
// goes to /dev/null, standard error to errPath when given.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::vector<std::string>& drop = {}, const std::string& errPath = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const auto& name : drop) dropped = dropped || entry.rfind(name + "=", 0) == 0;
    if (!dropped) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!errPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for pid to end; its status, or -1 after the timeout (the process is left running).
int waitFor(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Runs a command and returns its standard output (trimmed), "" on failure.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Without any display the program says so in one line and ends, instead of drilling in a window
// nobody can see.
TEST(SdlNoDisplayTest, EndsWithStatusTwoAndOneLine) {
  char tmpl[] = "/tmp/tavelko-nodisplay-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string folder = tmpl, err = folder + ".err";
  const pid_t app = spawn({TAVELKO_EXE, "--dir", folder}, {},
                          {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, err);
  ASSERT_GT(app, 0);
  const int status = waitFor(app, 5000);
  if (status == -1) {
    kill(app, SIGKILL);
    waitFor(app, 2000);
  }
  std::ifstream in(err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove_all(folder);
  fs::remove(err);
  ASSERT_EQ(status, 2) << "still running after 5 s, or another status";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("tavelko: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
    char tmpl[] = "/tmp/tavelko-sdl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = tmpl;
    // A display number that no server uses: neither its lock file nor its socket exists.
    for (int n = 90 + int(getpid() % 400); n < 1000; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      if (access(lock.c_str(), F_OK) == 0 || access(sock.c_str(), F_OK) == 0) continue;
      display = ":" + std::to_string(n);
      xvfb = spawn({"Xvfb", display, "-screen", "0", "1600x1600x24", "-nolisten", "tcp"});
      ASSERT_GT(xvfb, 0);
      for (int i = 0; i < 250 && access(sock.c_str(), F_OK) != 0; ++i) {
        if (waitFor(xvfb, 0) != -1) break;  // it ended: the number was taken after all
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (access(sock.c_str(), F_OK) == 0) return;
      kill(xvfb, SIGTERM);
      waitFor(xvfb, 2000);
      xvfb = -1;
    }
    FAIL() << "no free X display number";
  }

  void TearDown() override {
    if (app > 0 && waitFor(app, 0) == -1) {
      kill(app, SIGKILL);
      waitFor(app, 2000);
    }
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      if (waitFor(xvfb, 3000) == -1) {
        kill(xvfb, SIGKILL);
        waitFor(xvfb, 2000);
      }
    }
    if (!folder.empty()) fs::remove_all(folder);
  }

  std::string xdotool(const std::string& args) {
    return capture("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null");
  }

  std::vector<ShownFrame> frames() const {
    std::vector<ShownFrame> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      ShownFrame f;
      if (parseFrameLine(line, f)) out.push_back(f);
    }
    return out;
  }

  // Waits for a frame after the `seen` frames already checked that satisfies ok; updates seen.
  const ShownFrame* waitFrame(const std::function<bool(const ShownFrame&)>& ok, size_t& seen) {
    static std::vector<ShownFrame> all;
    for (int i = 0; i < 500; ++i) {
      all = frames();
      for (size_t k = seen; k < all.size(); ++k)
        if (ok(all[k])) {
          seen = k + 1;
          return &all[k];
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
  }

  // The window's pixels as 0xRRGGBB, row by row; empty when they cannot be read.
  std::vector<uint32_t> windowPixels(const std::string& window, int w, int h) {
    const std::string path = folder + ".rgb";
    capture("DISPLAY=" + display + " import -window " + window + " -depth 8 rgb:" + path +
            " 2>/dev/null");
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    std::vector<uint32_t> out;
    if (bytes.size() != size_t(w) * size_t(h) * 3) return out;
    for (size_t i = 0; i < bytes.size(); i += 3)
      out.push_back(uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                    uint8_t(bytes[i + 2]));
    return out;
  }

  std::string folder, display, log;
  pid_t xvfb = -1, app = -1;
};

const ShownText* textOf(const ShownFrame& f, const std::string& needle) {
  for (const ShownText& t : f.texts)
    if (t.text.find(needle) != std::string::npos) return &t;
  return nullptr;
}

// At scale 2 each device pixel is a 2 x 2 block of window pixels, and the frame fills the window
// (the soft keys at the device screen's bottom are at the window's bottom). The window has the
// application's 32 x 32 icon.
TEST_F(SdlWindowTest, ShowsTheFrameScaledAndTheIcon) {
  if (!onPath("import")) GTEST_SKIP() << "ImageMagick's import not installed";
  log = folder + ".log";
  const std::string suppressions = folder + ".supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  app = spawn({TAVELKO_EXE, "--dir", folder, "--scale", "2", "--text-log", log},
              {"DISPLAY=" + display, "LSAN_OPTIONS=suppressions=" + suppressions});
  ASSERT_GT(app, 0);
  size_t seen = 0;
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen), nullptr);
  const std::string window = xdotool("search --sync --name '^Tavelko$'");
  ASSERT_FALSE(window.empty());

  const int W = 960, H = 1280;
  std::vector<uint32_t> px;
  auto at = [&](int x, int y) { return px[size_t(y) * W + size_t(x)]; };
  auto colours = [&](int y0, int y1) {
    std::vector<uint32_t> seenColours;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < W; ++x)
        if (std::find(seenColours.begin(), seenColours.end(), at(x, y)) == seenColours.end())
          seenColours.push_back(at(x, y));
    return seenColours.size();
  };
  // The frame logged may reach the window a moment later.
  for (int i = 0; i < 50; ++i) {
    px = windowPixels(window, W, H);
    if (!px.empty() && colours(H - 100, H) > 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_EQ(px.size(), size_t(W) * H) << "the window's pixels could not be read";
  EXPECT_GT(colours(H - 100, H), 1u) << "nothing drawn at the window's bottom";
  int unevenBlocks = 0;
  for (int y = 0; y < H; y += 2)
    for (int x = 0; x < W; x += 2) {
      const uint32_t c = at(x, y);
      if (at(x + 1, y) != c || at(x, y + 1) != c || at(x + 1, y + 1) != c) ++unevenBlocks;
    }
  EXPECT_EQ(unevenBlocks, 0) << "device pixels are not 2 x 2 window pixels";

  const std::string icon = capture("DISPLAY=" + display + " xprop -id " + window +
                                   " -notype 32c _NET_WM_ICON 2>/dev/null");
  EXPECT_EQ(icon.rfind("_NET_WM_ICON = 32, 32,", 0), 0u) << icon.substr(0, 80);
  fs::remove(suppressions);
}

TEST_F(SdlWindowTest, KeysClicksAndResizeReachTheDrillAndExitSaves) {
  std::ofstream(folder + "/words.txt", std::ios::binary)
      << toShiftJis("apple,りんご,果物\nbook,本,読むもの\n");
  log = folder + ".log";
  // Under the leak checker: libdbus, which SDL's video start opens, keeps a buffer it never
  // frees when no session bus answers.
  const std::string suppressions = folder + ".supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  app = spawn({TAVELKO_EXE, "--dir", folder, "--scale", "2", "--text-log", log},
              {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
               "LSAN_OPTIONS=suppressions=" + suppressions});
  ASSERT_GT(app, 0);
  size_t seen = 0;
  const ShownFrame* f = waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen);
  ASSERT_NE(f, nullptr) << "no title frame";
  const ShownText menuKey = *textOf(*f, "MENU");

  const std::string window = xdotool("search --sync --name '^Tavelko$'");
  ASSERT_FALSE(window.empty());
  const std::string geometry = xdotool("getwindowgeometry " + window);
  EXPECT_NE(geometry.find("960x1280"), std::string::npos) << geometry;
  xdotool("windowfocus --sync " + window);

  auto menuOpen = [](const ShownFrame& f) { return f.has("単語ファイル"); };
  auto menuClosed = [](const ShownFrame& f) { return !f.has("単語ファイル"); };

  // The right soft key by its key, then Escape.
  xdotool("key F2");
  ASSERT_NE(waitFrame(menuOpen, seen), nullptr) << "F2 opened no menu";
  xdotool("key Escape");
  ASSERT_NE(waitFrame(menuClosed, seen), nullptr) << "Escape left the menu open";

  // The same soft key by a click, in window pixels: device pixels times the scale.
  const int x = 2 * (menuKey.x + 8), y = 2 * (menuKey.y + 6);
  xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
          " click 1");
  ASSERT_NE(waitFrame(menuOpen, seen), nullptr) << "a click on MENU opened no menu";
  xdotool("key Escape");
  ASSERT_NE(waitFrame(menuClosed, seen), nullptr);

  // Ctrl+Q is ENTER: with no book chosen the load ends with a box, which Return closes.
  xdotool("key ctrl+q");
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("OK"); }, seen), nullptr)
      << "Ctrl+Q did not act as ENTER";
  xdotool("key Return");
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return !f.has("OK"); }, seen), nullptr);

  // A smaller window is a smaller device screen: the soft keys move up to its new bottom.
  xdotool("windowsize " + window + " 600 800");
  f = waitFrame([](const ShownFrame& f) {
    const ShownText* enter = textOf(f, "ENTER");
    return enter && enter->y >= 400 - 52 && enter->y < 400;
  }, seen);
  ASSERT_NE(f, nullptr) << "the resize did not reach the device screen";
  EXPECT_LT(textOf(*f, "MENU")->x, 300);

  // The exit command: the last item of the menu. The program saves and ends by itself.
  xdotool("key F2");
  ASSERT_NE(waitFrame(menuOpen, seen), nullptr);
  xdotool("key Down Down Down Down Return");
  EXPECT_EQ(waitFor(app, 10000), 0) << "the exit command did not end the program";
  app = -1;
  struct stat st;
  ASSERT_EQ(stat((folder + "/tavelko.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 60);
  fs::remove(log);
  fs::remove(suppressions);
}

}  // namespace
