// A fresh platform and application context in a temporary program folder, for tests of the
// application's parts in-process.
#pragma once

#include "state/context.h"
#include "state/tables.h"
#include "books/loader.h"
#include "display/text_canvas.h"
#include "drill/drill.h"
#include "platform/testing/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AppFixture : public ::testing::Test {
 protected:
  // Resets the platform (boxes answered at once, virtual clock at 0), makes a temporary program
  // folder, resets the application's globals, sets exeDir as InitContext would, the default
  // limits, and makes the tables as the program does (bookNames, bookFileSizes, lineOffsets,
  // bookSelected, the canvas with its line table).
  void SetUp() override;
  // Releases what SetUp and the test left allocated (also a load's job and word data), removes
  // the folder.
  void TearDown() override;

  // Sets the limits and remakes the tables for them.
  void setLimits(int32_t bcount, int32_t bnlen, int32_t qlen, int32_t alen, int32_t mcount,
                 int32_t llen);

  std::string path(const std::string& name) const;  // POSIX path of a file in the folder
  void writeFile(const std::string& name, const std::string& bytes) const;
  std::string readFile(const std::string& name) const;  // empty when missing
  bool exists(const std::string& name) const;

  // The message boxes shown since SetUp, as "caption|text".
  std::vector<std::wstring> boxes() const;

  // Releases the tables that SetUp made (the limit-sized ones, bookSelected, the canvas).
  void releaseTables();

  std::string folder;

 private:
  void makeTables();
};
