// The program's own refusals of options it cannot honour: one line on standard error, status 2,
// and nothing written into the program folder.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The status stays -1 unless the command exits normally, so a run that died cannot pass for status
// 0 or 2.
struct Result {
  int status = -1;
  std::string output;
};

// The arguments reach the shell as written, so a space inside a path would split it in two.
// Standard error is merged into the output, since the refusals are printed there.
Result runWith(const std::string& args) {
  Result r;
  std::string cmd = std::string(TAVELKO_EXE) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int status = pclose(p);
  // WEXITSTATUS has a meaning only after a normal exit.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(PlatformOptionsTest, UnusableOptionsAreRefusedBeforeAnythingStarts) {
  const std::string folder = makeTempFolder("options");
  // The script is valid, so the cases that pass it are refused for their other option. The plain
  // file stands where --dir expects a folder.
  const std::string script = folder + "/script.txt", file = folder + "/plain";
  std::ofstream(script) << "wait\n";
  std::ofstream(file) << "x";
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"--headless --dir " + folder, "tavelko: --headless needs --script FILE"},
      {"--headless --dir " + file + " --script " + script,
       "tavelko: program folder " + file + " is not a folder"},
      {"--headless --dir " + folder + " --script " + script + " --codepage 1234",
       "tavelko: --codepage 1234: no converter for it here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = runWith(c.args);
    EXPECT_EQ(r.status, 2);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the line may go on after the message.
    EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
  // Checked once after the loop, so it covers what all the refused runs left in the folder.
  EXPECT_FALSE(fs::exists(folder + "/tavelko.ini"));
  // A code page that iconv knows is taken.
  Result ok = runWith("--headless --dir " + folder + " --script " + script + " --codepage 1252");
  EXPECT_EQ(ok.status, 0) << ok.output;
  fs::remove_all(folder);
}

}  // namespace

// --version prints one line, the same for the program and each command, and names the version
// that the About box, the manual page and the AppStream release show.
TEST(PlatformOptionsTest, VersionIsOneLineEverywhereAndMatchesTheAboutBox) {
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const Result program = runWith("--version");
  ASSERT_EQ(program.status, 0);
  ASSERT_EQ(program.output.rfind("tavelko ", 0), 0u) << program.output;
  // Drops the 8 characters of "tavelko " and the final newline: "tavelko 1.2\n" has 12 characters,
  // so 3 are taken from position 8, giving "1.2". The next check fails if the last character was
  // not a newline.
  const std::string version = program.output.substr(8, program.output.size() - 9);
  EXPECT_EQ(program.output, "tavelko " + version + "\n");
  for (const char* args : {"import --version", "missed --version", "--dir /nowhere --version"}) {
    const Result r = runWith(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.output, program.output) << args;
  }
  // A file that cannot be opened reads as an empty string, so a moved or missing file fails these
  // checks too.
  EXPECT_NE(slurp(TAVELKO_SOURCE_DIR "/res/about_dialog.cpp").find("Tavelko Version " + version),
            std::string::npos);
  // The closing quote is part of the search, so 1.2 does not match a page that says 1.20.
  EXPECT_NE(slurp(TAVELKO_SOURCE_DIR "/dist/tavelko.1").find("\"Tavelko " + version + "\""),
            std::string::npos);
  EXPECT_NE(slurp(TAVELKO_SOURCE_DIR "/dist/org.tavelko.Tavelko.metainfo.xml")
                .find("<release version=\"" + version + "\""),
            std::string::npos);
}
