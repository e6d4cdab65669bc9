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
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using namespace plat::fontcache;

namespace {

// Gives each test a fresh temporary folder with a small file to act on as the font, and the path
// of a cache entry that does not exist yet. Most tests then change one thing between a store and a
// lookup, or write an entry by hand with format, and check whether it is believed; the last ones
// run the whole program against the same path. Those tests point XDG_CACHE_HOME into the folder
// first, so the fixture saves that variable in SetUp and puts it back in TearDown.
class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempFolder("fontcache");
    // The bytes are no font, yet store and lookup must succeed on them: an entry is judged by the
    // file's identity, not by opening a face.
    font = dir + "/face.ttf";
    write(font, "not really a font, only a file with an identity");
    cache = dir + "/cache/tavelko/font";
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied, because a later setenv may invalidate the pointer getenv returned. An empty optional
    // keeps "not set" apart from "set to nothing", so that TearDown can unset the variable again.
    savedCache = old ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (savedCache)
      setenv("XDG_CACHE_HOME", savedCache->c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    fs::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the next call looks at the file. Truncating keeps the inode of an existing file, which the
  // case rewritten in place relies on. The parent folder must already exist.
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
  // Neither cache nor cache/tavelko exists at this point, so the store has to make both.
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
    // A plain function pointer is enough: the lambdas capture nothing and get the font's path as
    // their argument.
    void (*change)(const std::string& font);
  };
  const Case cases[] = {
      {"rewritten with another size", [](const std::string& f) { write(f, "shorter"); }},
      {"touched", [](const std::string& f) {
         // UTIME_OMIT leaves the access time alone; the second element sets the modification time.
         // Size and inode stay the same, so only the file's times can give this change away.
         struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
         utimensat(AT_FDCWD, f.c_str(), times, 0);
       }},
      {"replaced by another file", [](const std::string& f) {
         // The copy is made while the original still exists, so the two cannot share an inode; the
         // rename then carries the new inode to the old name.
         const std::string other = f + ".other";
         write(other, read(f));
         struct stat st{};
         stat(f.c_str(), &st);
         struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
         utimensat(AT_FDCWD, other.c_str(), times, 0);  // same size and time, another inode
         fs::rename(other, f);
       }},
      {"rewritten in place with its modification time put back", [](const std::string& f) {
         // The times are taken before the write moves them. Once the modification time is back,
         // size, inode and modification time all match the entry. What still differs is the change
         // time, which the system sets itself on the write and on utimensat.
         struct stat st{};
         stat(f.c_str(), &st);
         std::string bytes = read(f);
         bytes[0] = 'N';
         write(f, bytes);  // same inode, same size
         struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
         utimensat(AT_FDCWD, f.c_str(), times, 0);
       }},
      {"removed", [](const std::string& f) { fs::remove(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have changed or removed the font. Writing it anew and storing again
    // starts each case from an entry that is believed, so the refusal below comes from this case's
    // change alone.
    write(font, "not really a font, only a file with an identity");
    ASSERT_TRUE(store(cache, font, 0));
    Entry e;
    ASSERT_TRUE(lookup(cache, e));
    c.change(font);
    EXPECT_FALSE(lookup(cache, e));
  }
}

// A cache folder that others can write in, or a link to one, is neither read nor written.
TEST_F(FontCacheTest, ACacheFolderNotTheUsersOwnIsNotUsed) {
  const std::string folder = dir + "/cache/tavelko", other = dir + "/others";
  struct Case {
    const char* what;
    mode_t mode;
    bool otherOwner, link;
    // The answer expected of lookup and of store alike.
    bool used;
  };
  const Case cases[] = {
      {"the user's, closed to others", 0700, false, false, true},
      {"the user's, open to everyone", 0777, false, false, false},
      {"the user's, writable by the group", 0775, false, false, false},
      {"a link to another user's open folder", 0777, true, true, false},
      {"another user's, closed", 0755, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run by an ordinary user, the last two rows are passed over and only the first three are
    // checked.
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
    // remove_all deletes a link itself and does not follow it, so the folder it pointed to is
    // removed separately.
    fs::remove_all(dir + "/cache");
    fs::remove_all(other);
    const std::string made = c.link ? other : folder;
    fs::create_directories(made);
    // With a link, the folder made above lies outside cache, and the link still needs a parent to
    // sit in. In the other cases this does nothing.
    fs::create_directories(dir + "/cache");
    if (c.link) fs::create_directory_symlink(other, folder);
    Entry planted;
    planted.path = font;
    // Identity and stamp are the true ones, so the entry is good in itself and only the folder can
    // be the reason for refusing it.
    ASSERT_TRUE(identityOf(font, planted.file));
    planted.stamp = configStamp();
    write(made + "/font", format(planted));
    // Set explicitly, since the mode given at creation is cut by the umask: under 022, a folder
    // asked for with 0777 comes out as 0755.
    ASSERT_EQ(chmod(made.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(made.c_str(), 65534, 65534), 0);
    }
    Entry e;
    EXPECT_EQ(lookup(cache, e), c.used);
    // The planted entry has to go first, or the check after store would find it and take it for a
    // new one.
    fs::remove(made + "/font");
    EXPECT_EQ(store(cache, font, 1), c.used);
    EXPECT_EQ(fs::exists(made + "/font"), c.used);
  }
}

TEST_F(FontCacheTest, AMissingCacheFolderIsMadeForTheUserAlone) {
  // With no umask, the modes seen below are those the code asked for; a umask of 077 would make
  // even a 0777 request look private. It is set again before the assertion, so that a failure does
  // not leave the process without one.
  umask(0);
  const bool stored = store(cache, font, 0);
  umask(022);
  ASSERT_TRUE(stored);
  for (const std::string& f : {dir + "/cache", dir + "/cache/tavelko"}) {
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
  }
}

// A font configuration of the user's made after the entry (as installing a font would) makes
// fontconfig's answer worth asking again.
TEST_F(FontCacheTest, ANewFontConfigurationIsNotPassedOver) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  // The folder does not exist yet, so the entry is stored while the user has no configuration
  // there. Making an empty fontconfig folder must then be enough to refuse it, though the font
  // file is unchanged.
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ASSERT_TRUE(store(cache, font, 0));
  Entry e;
  EXPECT_TRUE(lookup(cache, e));
  fs::create_directories(dir + "/config/fontconfig");
  EXPECT_FALSE(lookup(cache, e));
  // The fixture restores only XDG_CACHE_HOME, so this variable is put back here.
  if (saved)
    setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FontCacheTest, OnlyAWellFormedEntryParses) {
  Entry good;
  // The blank in the name shows that a path runs to the end of its line.
  good.path = "/usr/share/fonts/a b.ttf";
  good.index = 2;
  // Seven different values, so that two fields swapped in writing or reading would show in the
  // comparison.
  good.file = FileIdentity{1, 2, 3, 4, 5, 6, 7};
  good.stamp = "1.2 3.4 99";
  const std::string text = format(good);
  Entry e;
  ASSERT_TRUE(parse(text, e));
  EXPECT_EQ(e.path, good.path);
  EXPECT_EQ(e.index, 2);
  EXPECT_EQ(e.file, good.file);
  EXPECT_EQ(e.stamp, good.stamp);

  // Changes the first match in a copy of the good text. The text looked for must be there:
  // otherwise find gives npos and replace throws, so a row cannot quietly test an unchanged entry.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"no last line feed", text.substr(0, text.size() - 1)},
      {"another version", replaced("cache 2", "cache 1")},
      {"a relative path", replaced("path /usr", "path usr")},
      {"a number with a sign", replaced("inode 2", "inode -2")},
      {"a number with letters", replaced("size 3", "size 3k")},
      {"an index past any face", replaced("index 2", "index 70000")},
      {"nanoseconds past a second", replaced("mtime-ns 5", "mtime-ns 1000000000")},
      {"no change time", replaced("ctime 6\nctime-ns 7\n", "")},
      {"a missing line", replaced("inode 2\n", "")},
      {"lines out of order", replaced("device 1\ninode 2", "inode 2\ndevice 1")},
      {"a line more", text + "extra 1\n"},
      {"an empty stamp", replaced("stamp 1.2 3.4 99", "stamp ")},
  };
  // Only the return value is checked; what a refused parse leaves in e is not.
  for (const auto& [what, bytes] : bad) EXPECT_FALSE(parse(bytes, e)) << what;
}

TEST_F(FontCacheTest, ItLivesUnderTheCacheHome) {
  setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  EXPECT_EQ(cachePath(), "/somewhere/cache/tavelko/font");
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored, by the XDG rule
  const char* home = std::getenv("HOME");
  // Without an absolute HOME there is no definite path to compare with.
  if (home && *home == '/') {
    EXPECT_EQ(cachePath(), std::string(home) + "/.cache/tavelko/font");
  }
}

// The second start takes its font from the cache and draws the same frames; a cache naming a
// file that is gone is passed over.
TEST_F(FontCacheTest, TheProgramRemembersItsFontAndDrawsTheSameWithIt) {
  // Together with tavelko/font this is the fixture's own cache path, so lookup below reads what
  // the program stored.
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
  // Asserted before the loop, which indexes the second run by the first run's count.
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (size_t i = 0; i < first.frames.size(); ++i)
    EXPECT_EQ(second.frames[i].joined(), first.frames[i].joined()) << i;

  // Identity and stamp stay as the program stored them; only the path now leads nowhere.
  Entry stale = e;
  stale.path = dir + "/gone.ttf";
  write(cache, format(stale));
  ProgramRun third = runProgram(books, script, {"--ticks", "7"});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.last().joined(), first.last().joined());
  ASSERT_TRUE(lookup(cache, e));  // fontconfig's answer again
  EXPECT_NE(e.path, stale.path);
}

// The path of an installed font without kana (fontconfig's list), empty when there is none.
std::string FontWithoutKana() {
  // Runs a shell command and returns its output by lines, without their line feeds. If the pipe
  // cannot be opened the list is empty.
  auto lines = [](const std::string& command) {
    std::vector<std::string> out;
    std::FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) {
      std::string line = buf;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      out.push_back(line);
    }
    if (p) pclose(p);
    return out;
  };
  // U+3042 is the hiragana あ; a font missing from this list is taken to have no kana. The doubled
  // backslash reaches fc-list as \n, which its format turns into a line feed.
  const std::vector<std::string> kana = lines("fc-list -f '%{file}\\n' :charset=3042 2>/dev/null");
  for (const std::string& f : lines("fc-list -f '%{file}\\n' 2>/dev/null"))
    if (f.ends_with(".ttf") && std::find(kana.begin(), kana.end(), f) == kana.end()) return f;
  return {};
}

// An entry whose file matches its identity is still passed over, and replaced, unless that file
// opens as the face it names and the face holds kana: the start draws as with a good entry.
TEST_F(FontCacheTest, AnEntryIsBelievedOnlyForAJapaneseFaceThatOpens) {
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  const std::string books = dir + "/books";
  fs::create_directory(books);
  write(books + "/words.txt", toShiftJis("apple,りんご,果物\n"));
  const std::string script = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\n";
  const ProgramRun good = runProgram(books, script, {"--ticks", "7"});
  ASSERT_EQ(good.status, 0) << good.err;
  Entry japanese;
  ASSERT_TRUE(lookup(cache, japanese));

  struct Case {
    std::string what, path;
    int index;
  };
  // Both rows must pass lookup, as asserted below, so 65535 is an index the parser still takes and
  // the refusal has to come from opening the face.
  std::vector<Case> cases = {
      {"a file that is no font", "/etc/passwd", 0},
      {"a face the font does not have", japanese.path, 65535},
  };
  // A missing font counts as a failure, but not a fatal one, so the other two cases still run.
  if (const std::string latin = FontWithoutKana(); !latin.empty())
    cases.push_back({"a font without kana", latin, 0});
  else
    ADD_FAILURE() << "no font without kana is installed (fonts-dejavu-core)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entry bad;
    bad.path = c.path;
    bad.index = c.index;
    ASSERT_TRUE(identityOf(c.path, bad.file));
    bad.stamp = configStamp();
    write(cache, format(bad));
    ASSERT_TRUE(lookup(cache, bad)) << "believed by its identity alone";
    const ProgramRun r = runProgram(books, script, {"--ticks", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Falling back to another font must not be reported as an error.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.last().joined(), good.last().joined());
    Entry now;
    ASSERT_TRUE(lookup(cache, now));
    // The program has written the entry anew, with the same face as in the good run.
    EXPECT_EQ(now.path, japanese.path);
    EXPECT_EQ(now.index, japanese.index);
  }
}

}  // namespace
