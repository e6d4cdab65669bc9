// The real program in a real SDL window on a virtual X server: keys, clicks and the wheel sent
// through the X server reach the drill, a resize of the window resizes the device screen (not
// below the window's minimum size), the window fits the screen it opens on, and the exit command
// saves and ends the program. What was drawn is read from the text log; the window's pixels,
// place, icon and class are read back from the X server.
//
// Skipped when Xvfb or xdotool are not installed (the pixels also need ImageMagick's import).
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Ends a server started for a test: SIGTERM, then SIGKILL if it has not ended in 3 s.
void endServer(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (waitFor(pid, 3000) == -1) {
    kill(pid, SIGKILL);
    waitFor(pid, 2000);
  }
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

// The pixels of a file of w x h 8-bit RGB triples as 0xRRGGBB, row by row (empty when it is not
// that size), and the file removed.
std::vector<uint32_t> takeRgb(const std::string& path, int w, int h) {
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

// Without a display, or with one that does not answer, the program says so in one line and
// ends, instead of drilling in a window nobody can see. (A window that cannot be opened is
// found while the first frame is being composed.)
TEST(SdlNoDisplayTest, EndsWithStatusTwoAndOneLine) {
  int unused = 700;  // a display number no server listens on
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const struct {
    std::vector<std::string> set;
    const char* says;
  } cases[] = {
      {{}, "display"},
      {{"DISPLAY=:" + std::to_string(unused)}, "cannot open a window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string folder = makeTempFolder("nodisplay"), err = folder + ".err";
    const pid_t app = spawn({TAVELKO_EXE, "--dir", folder}, c.set,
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
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
}

// A window's place and size on the screen, from xdotool.
struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};

class SdlWindowTest : public ::testing::Test {
 protected:
  // The virtual screen: big enough for a window of scale 2.
  virtual std::string screenSize() const { return "1600x1600"; }

  void SetUp() override {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
    folder = makeTempFolder("sdl");
    // Xvfb picks a display number that no server uses (taking its lock as it does, so two tests
    // starting at once never share one) and writes it to the pipe once it accepts connections.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    xvfb = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                  screenSize() + "x24", "-nolisten", "tcp"});
    close(pipeFds[1]);
    std::string number;
    for (char c; xvfb > 0 && number.find('\n') == std::string::npos;) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 10000) != 1 || read(pipeFds[0], &c, 1) != 1) break;
      number += c;
    }
    close(pipeFds[0]);
    ASSERT_GT(xvfb, 0);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number;
  }

  void TearDown() override {
    if (app > 0 && waitFor(app, 0) == -1) {
      kill(app, SIGKILL);
      waitFor(app, 2000);
    }
    endServer(xvfb);
    if (!folder.empty()) fs::remove_all(folder);
    for (const char* side : {".log", ".err", ".supp"}) fs::remove(folder + side);
  }

  // Starts the program on the virtual display with a text log (log) and standard error in err.
  void startApp(const std::vector<std::string>& options) {
    log = folder + ".log";
    err = folder + ".err";
    // Nothing of an earlier run may be read as this one's.
    fs::remove(log);
    fs::remove(err);
    // Under the leak checker: libdbus, which SDL's video start opens, keeps a buffer it never
    // frees when no session bus answers.
    const std::string suppressions = folder + ".supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    std::vector<std::string> args = {TAVELKO_EXE, "--dir", folder, "--text-log", log};
    args.insert(args.end(), options.begin(), options.end());
    app = spawn(args,
                {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
                 "LSAN_OPTIONS=suppressions=" + suppressions},
                {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}, err);
    ASSERT_GT(app, 0);
  }

  // Starts the program with options and waits for its title frame (seen as in waitFrame);
  // returns its window, focused, or an empty string.
  std::string startFocused(const std::vector<std::string>& options, size_t& seen) {
    startApp(options);
    if (!waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen)) return {};
    const std::string window = findWindow();
    if (!window.empty()) xdotool("windowfocus --sync " + window);
    return window;
  }

  // Ends the program started last (as if killed) and returns the lines of its standard error.
  std::vector<std::string> stopApp() {
    if (app > 0 && waitFor(app, 0) == -1) {
      kill(app, SIGKILL);
      waitFor(app, 2000);
    }
    app = -1;
    std::ifstream in(err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The program's window: the one window titled "Tavelko", once there is exactly one (a window
  // of an earlier run may still be going away, and a search can fail while it does).
  std::string findWindow() {
    for (int i = 0; i < 250; ++i) {
      const std::string found = xdotool("search --name '^Tavelko$'");
      if (!found.empty() && found.find('\n') == std::string::npos) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }

  // The window's client area on the screen (inside a window manager's frame, if any).
  Geometry geometry(const std::string& window) {
    const std::string text =
        capture("DISPLAY=" + display + " xwininfo -id " + window + " 2>/dev/null");
    Geometry g;
    const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &g.x},
                                                   {"Absolute upper-left Y:", &g.y},
                                                   {"Width:", &g.width},
                                                   {"Height:", &g.height}};
    for (const auto& [label, value] : fields) {
      const size_t at = text.find(label);
      if (at == std::string::npos) return Geometry{};
      *value = std::atoi(text.c_str() + at + std::strlen(label));
    }
    return g;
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
    return takeRgb(path, w, h);
  }

  std::string folder, display, log, err;
  pid_t xvfb = -1, app = -1;
};

const ShownText* textOf(const ShownFrame& f, const std::string& needle) {
  for (const ShownText& t : f.texts)
    if (t.text.find(needle) != std::string::npos) return &t;
  return nullptr;
}

// At scale 2 each device pixel is a 2 x 2 block of window pixels, and the frame fills the window
// (the soft keys at the device screen's bottom are at the window's bottom). The window has the
// application's icon at each size from 16 to 128 and the class that the desktop file names, so
// that the desktop groups it under that entry.
TEST_F(SdlWindowTest, ShowsTheFrameScaledWithTheIconAndClass) {
  if (!onPath("import") || !onPath("xprop")) GTEST_SKIP() << "ImageMagick or xprop not installed";
  startApp({"--scale", "2"});
  size_t seen = 0;
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen), nullptr);
  const std::string window = findWindow();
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

  // The icon at every size a desktop draws it at, each image whole.
  std::istringstream icon(capture("DISPLAY=" + display + " xprop -id " + window +
                                  " -notype 32c _NET_WM_ICON 2>/dev/null"));
  std::string label;
  std::getline(icon, label, '=');
  EXPECT_EQ(label, "_NET_WM_ICON ");
  std::vector<long> items;
  for (std::string item; std::getline(icon, item, ',');) items.push_back(std::atol(item.c_str()));
  std::vector<long> sizes;
  for (size_t at = 0; at + 1 < items.size(); at += 2 + size_t(items[at] * items[at + 1])) {
    EXPECT_EQ(items[at], items[at + 1]) << "an icon that is not square";
    sizes.push_back(items[at]);
  }
  EXPECT_EQ(sizes, (std::vector<long>{16, 24, 32, 48, 64, 128}));
  // The desktop file's name and window class are the window's.
  std::ifstream desktop(TAVELKO_SOURCE_DIR "/dist/org.tavelko.Tavelko.desktop");
  std::string name, windowClass;
  for (std::string line; std::getline(desktop, line);) {
    if (line.rfind("Name=", 0) == 0 && name.empty()) name = line.substr(5);
    if (line.rfind("StartupWMClass=", 0) == 0) windowClass = line.substr(15);
  }
  EXPECT_EQ(name, "Tavelko");
  EXPECT_EQ(capture("DISPLAY=" + display + " xprop -id " + window + " _NET_WM_NAME 2>/dev/null"),
            "_NET_WM_NAME(UTF8_STRING) = \"" + name + "\"");
  EXPECT_EQ(windowClass, "tavelko");
  EXPECT_EQ(capture("DISPLAY=" + display + " xprop -id " + window + " WM_CLASS 2>/dev/null"),
            "WM_CLASS(STRING) = \"" + windowClass + "\", \"" + windowClass + "\"");
}

// At scale 1 the screen composes each frame straight into the window's pixels, only where it
// changed: after a menu opened over the title screen and closed again they are what a headless
// run of the same keys shows.
TEST_F(SdlWindowTest, FramesComposedInTheWindowAtScaleOneAreTheHeadlessFrames) {
  if (!onPath("import") || !onPath("convert")) GTEST_SKIP() << "ImageMagick not installed";
  const int W = 480, H = 640;
  const std::string other = makeTempFolder("scale1"), script = other + ".script",
                    shot = other + ".png", rgb = other + ".rgb";
  std::ofstream(script) << "F2\nESCAPE\nshot " << shot << "\n";
  ASSERT_EQ(std::system((std::string(TAVELKO_EXE) + " --headless --fixed-font --dir " + other +
                         " --script " + script + " && convert " + shot + " -depth 8 rgb:" + rgb)
                            .c_str()),
            0);
  const std::vector<uint32_t> headless = takeRgb(rgb, W, H);
  fs::remove_all(other);
  fs::remove(script);
  fs::remove(shot);
  ASSERT_EQ(headless.size(), size_t(W) * H);

  size_t seen = 0;
  const std::string window = startFocused({"--fixed-font"}, seen);
  ASSERT_FALSE(window.empty()) << "no title frame, or no window";
  xdotool("key F2");
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("単語ファイル"); }, seen), nullptr);
  xdotool("key Escape");
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return !f.has("単語ファイル"); }, seen), nullptr);
  std::vector<uint32_t> px;
  for (int i = 0; i < 50 && px != headless; ++i) {  // the frame logged may show a moment later
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(40));
    px = windowPixels(window, W, H);
  }
  ASSERT_EQ(px.size(), headless.size()) << "the window's pixels could not be read";
  size_t differ = 0;
  for (size_t i = 0; i < px.size(); ++i) differ += px[i] != headless[i];
  EXPECT_EQ(differ, 0u);
}

TEST_F(SdlWindowTest, KeysClicksAndResizeReachTheDrillAndExitSaves) {
  std::ofstream(folder + "/words.txt", std::ios::binary)
      << toShiftJis("apple,りんご,果物\nbook,本,読むもの\n");
  startApp({"--scale", "2"});
  size_t seen = 0;
  const ShownFrame* f = waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen);
  ASSERT_NE(f, nullptr) << "no title frame";
  const ShownText menuKey = *textOf(*f, "MENU");

  const std::string window = findWindow();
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

  // Ctrl+Q is ENTER: with no book chosen the load ends with a box, which Return closes; so
  // does keypad Enter.
  for (const char* enter : {"key Return", "key KP_Enter"}) {
    SCOPED_TRACE(enter);
    xdotool("key ctrl+q");
    ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("OK"); }, seen), nullptr)
        << "Ctrl+Q did not act as ENTER";
    xdotool(enter);
    ASSERT_NE(waitFrame([](const ShownFrame& f) { return !f.has("OK"); }, seen), nullptr);
  }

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
}

// The lines of paged text in the main window's client area, top to bottom (a device screen of
// the given height: the title bar and the menu bar are 52 pixels each).
std::vector<std::string> pagedLines(const ShownFrame& f, int screenHeight = 640) {
  std::vector<std::string> out;
  for (const ShownText& t : f.texts)
    if (t.x == 10 && t.y >= 52 && t.y < screenHeight - 52) out.push_back(t.text);
  return out;
}

// The mouse wheel gives one up or down key a notch: it moves the cursor on the book list and
// scrolls a long answer a line at a time. PageDown and PageUp give as many down or up keys as
// text lines fit on the page, so PageDown brings the line below the page to its top.
TEST_F(SdlWindowTest, WheelAndPageKeysScrollALongAnswer) {
  std::string explanation;
  for (int i = 1; i <= 1400; ++i) explanation += (i > 1 ? " " : "") + std::to_string(1000 + i);
  std::ofstream(folder + "/1long.txt", std::ios::binary)
      << toShiftJis("long,長い答え," + explanation + "\n");
  std::ofstream(folder + "/2other.txt", std::ios::binary) << toShiftJis("a,b,c\n");
  size_t seen = 0;
  const std::string window = startFocused({"--fixed-font"}, seen);
  ASSERT_FALSE(window.empty()) << "no title frame, or no window";
  xdotool("mousemove --window " + window + " 240 320");

  auto step = [&](const std::string& input, const std::function<bool(const ShownFrame&)>& ok) {
    xdotool(input);
    return waitFrame(ok, seen);
  };
  // On the book list, the cursor row is drawn in other colours than the rest.
  auto cursorOn = [](const char* name, const char* other) {
    return [=](const ShownFrame& f) {
      const ShownText *a = textOf(f, name), *b = textOf(f, other);
      return a && b && a->bg != "#ffffff" && b->bg == "#ffffff";
    };
  };
  ASSERT_NE(step("key F2", [](const ShownFrame& f) { return f.has("単語ファイル"); }), nullptr);
  ASSERT_NE(step("key Down Return", cursorOn("1long", "2other")), nullptr) << "no book list";
  ASSERT_NE(step("click 5", cursorOn("2other", "1long")), nullptr) << "wheel down on the list";
  ASSERT_NE(step("click 4", cursorOn("1long", "2other")), nullptr) << "wheel up on the list";
  ASSERT_NE(step("key Return", [](const ShownFrame& f) { return f.has("◎"); }), nullptr);
  ASSERT_NE(step("key F1", [](const ShownFrame& f) { return !f.has("1long"); }), nullptr);
  ASSERT_NE(step("key F1", [](const ShownFrame& f) { return f.has("PAGE 1/1"); }), nullptr);
  const ShownFrame* f = step("key F1", [](const ShownFrame& f) { return f.has("【回答】"); });
  ASSERT_NE(f, nullptr) << "no answer page";
  const std::vector<std::string> top = pagedLines(*f);
  const size_t page = top.size();
  ASSERT_GT(page, 10u) << f->joined();

  auto firstLineIs = [](const std::string& line) {
    return [line](const ShownFrame& f) {
      const auto lines = pagedLines(f);
      return !lines.empty() && lines[0] == line;
    };
  };
  ASSERT_NE(step("click 5", firstLineIs(top[1])), nullptr) << "one notch is not one line";
  f = step("click --repeat 2 5", firstLineIs(top[3]));
  ASSERT_NE(f, nullptr) << "three notches are not three lines";
  const std::vector<std::string> third = pagedLines(*f);
  ASSERT_EQ(third.size(), page);
  ASSERT_NE(step("click --repeat 3 4", firstLineIs(top[0])), nullptr) << "wheel up";
  // The line below the first page is the page's line count down: line `page - 3` of the page
  // that starts at line 3.
  ASSERT_NE(step("key Next", firstLineIs(third[page - 3])), nullptr)
      << "PageDown did not move by one page of " << page << " lines";
  ASSERT_NE(step("key Prior", firstLineIs(top[0])), nullptr) << "PageUp did not come back";
}

// The window cannot be made smaller than half the device screen: a smaller size is refused
// (the window goes back to the minimum) and the device screen never gets smaller than half.
TEST_F(SdlWindowTest, ResizeBelowTheMinimumIsRefused) {
  startApp({"--scale", "2", "--fixed-font"});
  size_t seen = 0;
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen), nullptr);
  const std::string window = findWindow();
  ASSERT_FALSE(window.empty());
  xdotool("windowsize " + window + " 100 100");
  // The device screen at its smallest, 240 x 320: the soft keys 38 pixels above its bottom.
  const ShownFrame* f = waitFrame([](const ShownFrame& f) {
    const ShownText* enter = textOf(f, "ENTER");
    return enter && enter->y < 602;
  }, seen);
  ASSERT_NE(f, nullptr) << "the resize did not reach the device screen";
  EXPECT_EQ(textOf(*f, "ENTER")->y, 320 - 38);
  Geometry g;
  for (int i = 0; i < 100; ++i) {
    g = geometry(window);
    if (g.width >= 480 && g.height >= 640) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(g.width, 480);
  EXPECT_EQ(g.height, 640);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const ShownFrame& later : frames()) {
    const ShownText* enter = textOf(later, "ENTER");
    if (!enter) continue;
    EXPECT_GE(enter->y, 320 - 38) << "the device screen was squeezed below half";
  }
}

// A screen smaller than the windows asked for: 800 x 900 pixels.
class SdlSmallScreenTest : public SdlWindowTest {
 protected:
  std::string screenSize() const override { return "800x900"; }

  // What a window manager puts around the window: left, right, top, bottom (none without one).
  std::vector<int> frameOf(const std::string& window, bool framed) {
    for (int i = 0; i < 100; ++i) {
      const std::string text = capture("DISPLAY=" + display + " xprop -id " + window +
                                       " _NET_FRAME_EXTENTS 2>/dev/null");
      std::vector<int> b(4, 0);
      const size_t at = text.find("= ");
      if (at != std::string::npos &&
          std::sscanf(text.c_str() + at, "= %d, %d, %d, %d", &b[0], &b[1], &b[2], &b[3]) == 4)
        return b;
      if (!framed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::vector<int>(4, 0);
  }

  // The window, with its frame, opens centred and wholly inside the usable area of the screen
  // (x, y, width, height). A scale that does not fit is lowered to the largest that fits, with
  // one line on standard error that names it; a scale that fits is kept without a word. The
  // device screen stays the size asked for.
  void expectFitsCentred(bool framed, const std::vector<int>& usable) {
    const int ux = usable[0], uy = usable[1], uw = usable[2], uh = usable[3];
    struct Case {
      std::vector<std::string> options;
      int screenWidth, screenHeight;
    };
    const Case cases[] = {
        {{"--scale", "3"}, 480, 640},
        {{"--scale", "1"}, 480, 640},
        {{"--screen", "1000x480"}, 1000, 480},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.options.back());
      std::vector<std::string> options = c.options;
      options.push_back("--fixed-font");
      startApp(options);
      size_t seen = 0;
      ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen), nullptr);
      const std::string window = findWindow();
      ASSERT_FALSE(window.empty());
      const std::vector<int> b = frameOf(window, framed);
      if (framed) {
        EXPECT_GT(b[2], 0) << "the window manager drew no title bar";
      }
      // Placed after framing: read until the window stays where it is.
      Geometry g = geometry(window);
      for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Geometry now = geometry(window);
        const bool same = now.x == g.x && now.y == g.y && now.width == g.width &&
                          now.height == g.height;
        g = now;
        if (same) break;
      }
      const std::vector<ShownFrame> all = frames();
      const ShownText* enter = all.empty() ? nullptr : textOf(all.back(), "ENTER");
      const std::vector<std::string> lines = stopApp();

      const double asked = c.options[0] == "--scale" ? std::atof(c.options[1].c_str()) : 1;
      const double largest = std::min(double(uw - b[0] - b[1]) / c.screenWidth,
                                      double(uh - b[2] - b[3]) / c.screenHeight);
      double scale = asked;
      if (largest < asked) {
        ASSERT_EQ(lines.size(), 1u);
        const size_t at = lines[0].find("using scale ");
        ASSERT_NE(at, std::string::npos) << lines[0];
        scale = std::atof(lines[0].c_str() + at + 12);
        EXPECT_LE(scale, largest) << lines[0];
        EXPECT_GT(scale, largest - 0.02) << lines[0];
      } else {
        EXPECT_TRUE(lines.empty()) << lines[0];
      }
      EXPECT_NEAR(g.width, c.screenWidth * scale, 1.0);
      EXPECT_NEAR(g.height, c.screenHeight * scale, 1.0);
      const int outerW = g.width + b[0] + b[1], outerH = g.height + b[2] + b[3];
      EXPECT_GE(g.x - b[0], ux);
      EXPECT_GE(g.y - b[2], uy);
      EXPECT_LE(g.x - b[0] + outerW, ux + uw);
      EXPECT_LE(g.y - b[2] + outerH, uy + uh);
      EXPECT_NEAR(g.x - b[0], ux + (uw - outerW) / 2, 1);
      EXPECT_NEAR(g.y - b[2], uy + (uh - outerH) / 2, 1);
      ASSERT_NE(enter, nullptr);
      EXPECT_EQ(enter->y, c.screenHeight - 38) << "the device screen changed size";
    }
  }
};

TEST_F(SdlSmallScreenTest, WindowFitsTheScreenCentred) {
  expectFitsCentred(false, {0, 0, 800, 900});
}

// The same under a window manager that frames the window with a title bar and borders, which
// take room on the screen too, and keeps the top 40 pixels for itself, as a panel would.
class SdlFramedSmallScreenTest : public SdlSmallScreenTest {
 protected:
  void SetUp() override {
    SdlSmallScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!onPath("openbox") || !onPath("xprop")) GTEST_SKIP() << "openbox or xprop not installed";
    std::ofstream(folder + ".rc.xml")
        << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
           "  <margins><top>40</top><bottom>0</bottom><left>0</left><right>0</right></margins>\n"
           "</openbox_config>\n";
    wm = spawn({"openbox", "--sm-disable", "--config-file", folder + ".rc.xml"},
               {"DISPLAY=" + display}, {}, "/dev/null");
    ASSERT_GT(wm, 0);
    for (int i = 0; i < 750; ++i) {  // up to 15 s on a busy machine
      if (capture("DISPLAY=" + display + " xprop -root _NET_WORKAREA 2>/dev/null")
              .find("= 0, 40, 800, 860") != std::string::npos)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the window manager did not start with its work area";
  }
  void TearDown() override {
    endServer(wm);
    fs::remove(folder + ".rc.xml");
    SdlSmallScreenTest::TearDown();
  }
  pid_t wm = -1;
};

TEST_F(SdlFramedSmallScreenTest, WindowAndItsFrameFitTheWorkAreaCentred) {
  expectFitsCentred(true, {0, 40, 800, 860});
}

// A second start in the same folder brings the first window back, restored from minimised and
// above another window that covered it, and ends.
TEST_F(SdlFramedSmallScreenTest, ASecondStartRestoresAndRaisesTheFirstWindow) {
  size_t seen = 0;
  const std::string first = startFocused({}, seen);
  ASSERT_FALSE(first.empty());
  // Another drill, of another folder, opens over it.
  const std::string otherFolder = makeTempFolder("sdl-other");
  const pid_t other = spawn({TAVELKO_EXE, "--dir", otherFolder}, {"DISPLAY=" + display},
                            {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}, "/dev/null");
  ASSERT_GT(other, 0);
  auto until = [&](const std::function<bool()>& ok) {
    for (int i = 0; i < 500; ++i) {
      if (ok()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  auto mapState = [&] {
    const std::string info = capture("DISPLAY=" + display + " xwininfo -id " + first);
    return info.find("IsViewable") != std::string::npos ? "viewable" : "not viewable";
  };
  auto topWindow = [&] {
    const std::string stacking =
        capture("DISPLAY=" + display + " xprop -root _NET_CLIENT_LIST_STACKING");
    const size_t comma = stacking.rfind(' ');
    return comma == std::string::npos ? 0L : std::strtol(stacking.c_str() + comma + 1, nullptr, 16);
  };
  const long firstId = std::atol(first.c_str());
  EXPECT_TRUE(until([&] { return topWindow() != 0 && topWindow() != firstId; }))
      << "the other window did not open over the first";
  xdotool("windowminimize " + first);
  EXPECT_TRUE(until([&] { return std::string(mapState()) == "not viewable"; }));

  const pid_t second = spawn({TAVELKO_EXE, "--dir", folder}, {"DISPLAY=" + display}, {},
                             "/dev/null");
  EXPECT_EQ(waitFor(second, 10000), 0);
  EXPECT_TRUE(until([&] { return std::string(mapState()) == "viewable"; }))
      << "the first window stayed minimised";
  EXPECT_TRUE(until([&] { return topWindow() == firstId; })) << "the first window is not on top";
  EXPECT_TRUE(until([&] { return xdotool("getactivewindow") == first; }))
      << "the first window is not the active one";
  kill(other, SIGKILL);
  waitFor(other, 2000);
  fs::remove_all(otherFolder);
}

}  // namespace

// Told to end from outside the window (Ctrl+C, SIGTERM, the terminal closing, the X server going
// away as at logout), the program saves as its close button does, also with a box open: the
// next start offers to go on at the page it was on. On the way there Space is ENTER and a right
// click on an answer is →.
TEST_F(SdlWindowTest, SignalsAndALostDisplaySaveAsTheCloseButtonDoes) {
  std::ofstream(folder + "/words.txt", std::ios::binary)
      << toShiftJis("a,1,x\nb,2,y\nc,3,z\nd,4,w\n");
  const struct {
    const char* name;
    int signal;        // 0: the X server is killed
    bool aboutOpen;    // the About box is open when it comes
  } cases[] = {
      {"SIGINT", SIGINT, false},   {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},   {"SIGTERM over the About box", SIGTERM, true},
      {"the X server killed", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its drill at page 1, with the book selected and saved headless.
    fs::remove(folder + "/tavelko.sav");
    ASSERT_EQ(runProgram(folder, "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nclose\n").status, 0);
    if (xvfb <= 0) SetUp();
    size_t seen = 0;
    const std::string window = startFocused({}, seen);
    ASSERT_FALSE(window.empty()) << "no title frame, or no window";
    auto step = [&](const std::string& input, const std::string& shown) {
      xdotool(input);
      return waitFrame([&](const ShownFrame& f) { return f.has(shown); }, seen) != nullptr;
    };
    ASSERT_TRUE(step("key F1", "PAGE 1/4 MISS:0")) << "ENTER did not load the book";
    ASSERT_TRUE(step("key space", "【回答")) << "Space did not show the answer";
    ASSERT_TRUE(step("mousemove --window " + window + " 240 320 click 3", "PAGE 2/4 MISS:1"))
        << "a right click did not mark the word missed";
    ASSERT_TRUE(step("key F1", "【回答"));
    ASSERT_TRUE(step("key F1", "PAGE 3/4 MISS:1"));
    if (c.aboutOpen) {
      ASSERT_TRUE(step("key ctrl+a", "バージョン情報")) << "no About box";
    }

    if (c.signal) {
      kill(app, c.signal);
      EXPECT_EQ(waitFor(app, 10000), 0) << "the program did not end by itself";
    } else {
      kill(xvfb, SIGKILL);
      waitFor(xvfb, 5000);
      xvfb = -1;
      EXPECT_EQ(waitFor(app, 10000), 0) << "the program did not end by itself";
    }
    const std::vector<std::string> errors = stopApp();
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    const ProgramRun next = runProgram(folder, "wait\n");
    EXPECT_TRUE(next.last().has("3/4 (MISS:1) 継続中です。")) << next.last().joined();
  }
}

// On a Wayland desktop alone (no X server for the program, no XWayland): a compositor nested in
// the virtual X server, which gives it a seat, keys and pointer typed into its window. The
// window opens and shows the title, takes keys, and the exit command saves and ends it; so does
// the compositor going away.
class SdlWaylandTest : public SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!onPath("weston")) GTEST_SKIP() << "weston not installed";
    runtime = folder + ".run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    weston = spawn({"weston", "--backend=x11-backend.so", "--socket=wl-tavelko", "--width=800",
                    "--height=900", "--idle-time=0"},
                   {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime}, {"WAYLAND_DISPLAY"},
                   "/dev/null");
    ASSERT_GT(weston, 0);
    for (int i = 0; i < 500 && !fs::exists(runtime + "/wl-tavelko"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(runtime + "/wl-tavelko")) << "weston did not start";
  }
  void TearDown() override {
    if (app > 0 && waitFor(app, 0) == -1) {
      kill(app, SIGKILL);
      waitFor(app, 2000);
    }
    endServer(weston);
    if (!runtime.empty()) fs::remove_all(runtime);
    SdlWindowTest::TearDown();
  }
  std::string runtime;
  pid_t weston = -1;
};

TEST_F(SdlWaylandTest, OpensTakesKeysAndSavesOnWaylandAlone) {
  log = folder + ".log";
  err = folder + ".err";
  // Under the leak checker: what the GL driver and libdbus keep for the life of the process.
  const std::string suppressions = folder + ".supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libEGL_mesa.so\n";
  app = spawn({TAVELKO_EXE, "--dir", folder, "--text-log", log},
              {"WAYLAND_DISPLAY=wl-tavelko", "XDG_RUNTIME_DIR=" + runtime,
               "LSAN_OPTIONS=suppressions=" + suppressions},
              {"DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_WAYLAND_WMCLASS"}, err);
  ASSERT_GT(app, 0);
  size_t seen = 0;
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen), nullptr)
      << "no title frame on Wayland";
  // The compositor's own window on the X server; a click gives the drill's window the keys.
  const std::string output = capture("DISPLAY=" + display + " xdotool search --class weston");
  ASSERT_FALSE(output.empty());
  const std::string compositor = output.substr(0, output.find('\n'));
  xdotool("windowfocus --sync " + compositor);
  auto menuOpen = [&] {
    const std::vector<ShownFrame> all = frames();
    return !all.empty() && all.back().has("単語ファイル");
  };
  for (int i = 0; i < 50 && !menuOpen(); ++i) {
    xdotool("mousemove --window " + compositor + " 400 450 click 1 key F2");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(menuOpen()) << "F2 opened no menu";
  xdotool("key Down Down Down Down Return");
  EXPECT_EQ(waitFor(app, 10000), 0) << "the exit command did not end the program";
  app = -1;
  EXPECT_TRUE(fs::exists(folder + "/tavelko.sav"));
  EXPECT_EQ(stopApp(), std::vector<std::string>{});

  // Started again, it saves when the compositor goes away (as the session ends).
  fs::remove(folder + "/tavelko.sav");
  fs::remove(log);
  seen = 0;
  app = spawn({TAVELKO_EXE, "--dir", folder, "--text-log", log},
              {"WAYLAND_DISPLAY=wl-tavelko", "XDG_RUNTIME_DIR=" + runtime,
               "LSAN_OPTIONS=suppressions=" + suppressions},
              {"DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_WAYLAND_WMCLASS"}, err);
  ASSERT_GT(app, 0);
  ASSERT_NE(waitFrame([](const ShownFrame& f) { return f.has("MENU"); }, seen), nullptr);
  kill(weston, SIGKILL);
  waitFor(weston, 5000);
  weston = -1;
  const int status = waitFor(app, 10000);
  app = -1;
  const std::vector<std::string> said = stopApp();
  EXPECT_EQ(status, 0) << "the compositor's loss did not end the program";
  EXPECT_TRUE(fs::exists(folder + "/tavelko.sav")) << "the compositor's loss did not save";
  EXPECT_EQ(said, std::vector<std::string>{});
}
