// A temporary program folder for runs of the real program (see program.h).
#pragma once

#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeTempFolder("program");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the script at a fixed clock start, expecting the program to end with status 0.
  ProgramRun run(const std::string& script, std::vector<std::string> extra = {}) {
    extra.insert(extra.end(), {"--ticks", "1000"});
    ProgramRun r = runProgram(folder, script, extra);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  std::string folder;
};
