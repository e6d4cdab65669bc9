// The font cache: believed only while the font file is the same one, refused when malformed,
// and used by the program so that a second start draws what the first one drew.
#include "platform/gdi/font_cache.h"
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace plat::fontcache;

namespace {

class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempFolder("fontcache");
    font = dir + "/face.ttf";
    write(font, "not really a font, only a file with an identity");
    cache = dir + "/cache/tavelko/font";
    const char* old = std::getenv("XDG_CACHE_HOME");
    savedCache = old ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (savedCache)
      setenv("XDG_CACHE_HOME", savedCache->c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    fs::remove_all(dir);
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, font, cache;
  std::optional<std::string> savedCache;
};

TEST_F(FontCacheTest, AStoredFontIsFoundWhileItsFileIsTheSame) {
  ASSERT_TRUE(store(cache, font, 3));
  Entry e;
  ASSERT_TRUE(lookup(cache, e));
  EXPECT_EQ(e.path, font);
  EXPECT_EQ(e.index, 3);
  EXPECT_TRUE(fs::is_regular_file(cache));
  EXPECT_EQ(fs::directory_iterator(fs::path(cache).parent_path())->path(), cache);  // no temp left
}

TEST_F(FontCacheTest, AChangedReplacedOrRemovedFontFileIsNotBelieved) {
  struct Case {
    const char* what;
    void (*change)(const std::string& font);
  };
  const Case cases[] = {
      {"rewritten with another size", [](const std::string& f) { write(f, "shorter"); }},
      {"touched", [](const std::string& f) {
         struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
         utimensat(AT_FDCWD, f.c_str(), times, 0);
       }},
      {"replaced by another file", [](const std::string& f) {
         const std::string other = f + ".other";
         write(other, read(f));
         struct stat st{};
         stat(f.c_str(), &st);
         struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
         utimensat(AT_FDCWD, other.c_str(), times, 0);  // same size and time, another inode
         fs::rename(other, f);
       }},
      {"removed", [](const std::string& f) { fs::remove(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(font, "not really a font, only a file with an identity");
    ASSERT_TRUE(store(cache, font, 0));
    Entry e;
    ASSERT_TRUE(lookup(cache, e));
    c.change(font);
    EXPECT_FALSE(lookup(cache, e));
  }
}

// A font configuration of the user's made after the entry (as installing a font would) makes
// fontconfig's answer worth asking again.
TEST_F(FontCacheTest, ANewFontConfigurationIsNotPassedOver) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ASSERT_TRUE(store(cache, font, 0));
  Entry e;
  EXPECT_TRUE(lookup(cache, e));
  fs::create_directories(dir + "/config/fontconfig");
  EXPECT_FALSE(lookup(cache, e));
  if (saved)
    setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FontCacheTest, OnlyAWellFormedEntryParses) {
  Entry good;
  good.path = "/usr/share/fonts/a b.ttf";
  good.index = 2;
  good.file = FileIdentity{1, 2, 3, 4, 5};
  good.stamp = "1.2 3.4 99";
  const std::string text = format(good);
  Entry e;
  ASSERT_TRUE(parse(text, e));
  EXPECT_EQ(e.path, good.path);
  EXPECT_EQ(e.index, 2);
  EXPECT_EQ(e.file, good.file);
  EXPECT_EQ(e.stamp, good.stamp);

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"no last line feed", text.substr(0, text.size() - 1)},
      {"another version", replaced("cache 1", "cache 2")},
      {"a relative path", replaced("path /usr", "path usr")},
      {"a number with a sign", replaced("inode 2", "inode -2")},
      {"a number with letters", replaced("size 3", "size 3k")},
      {"an index past any face", replaced("index 2", "index 70000")},
      {"nanoseconds past a second", replaced("mtime-ns 5", "mtime-ns 1000000000")},
      {"a missing line", replaced("inode 2\n", "")},
      {"lines out of order", replaced("device 1\ninode 2", "inode 2\ndevice 1")},
      {"a line more", text + "extra 1\n"},
      {"an empty stamp", replaced("stamp 1.2 3.4 99", "stamp ")},
  };
  for (const auto& [what, bytes] : bad) EXPECT_FALSE(parse(bytes, e)) << what;
}

TEST_F(FontCacheTest, ItLivesUnderTheCacheHome) {
  setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  EXPECT_EQ(cachePath(), "/somewhere/cache/tavelko/font");
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored, by the XDG rule
  const char* home = std::getenv("HOME");
  if (home && *home == '/') {
    EXPECT_EQ(cachePath(), std::string(home) + "/.cache/tavelko/font");
  }
}

// The second start takes its font from the cache and draws the same frames; a cache naming a
// file that is gone is passed over.
TEST_F(FontCacheTest, TheProgramRemembersItsFontAndDrawsTheSameWithIt) {
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  const std::string books = dir + "/books";
  fs::create_directory(books);
  write(books + "/words.txt", toShiftJis("apple,りんご,果物\n"));
  const std::string script = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\n";
  ProgramRun first = runProgram(books, script, {"--ticks", "7"});
  ASSERT_EQ(first.status, 0) << first.err;
  Entry e;
  ASSERT_TRUE(lookup(cache, e)) << read(cache);
  ProgramRun second = runProgram(books, script, {"--ticks", "7"});
  ASSERT_EQ(second.status, 0) << second.err;
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (size_t i = 0; i < first.frames.size(); ++i)
    EXPECT_EQ(second.frames[i].joined(), first.frames[i].joined()) << i;

  Entry stale = e;
  stale.path = dir + "/gone.ttf";
  write(cache, format(stale));
  ProgramRun third = runProgram(books, script, {"--ticks", "7"});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.last().joined(), first.last().joined());
  ASSERT_TRUE(lookup(cache, e));  // fontconfig's answer again
  EXPECT_NE(e.path, stale.path);
}

}  // namespace
