/*
 * Gives each test a fresh temporary folder, reset app state and a full set of tables, and takes
 * them down afterwards. SetUp resets the state first and then builds the tables through setLimits,
 * which a test may call again to rebuild them at other sizes. File helpers take names relative to
 * the test's folder.
 */
#include "tests/support/app_fixture.h"

#include "platform/host/settings.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void AppFixture::SetUp() {
  folder = makeTempFolder("test");
  ResetAppState(folder);
  appContext.screen = SCREEN_TITLE;
  appContext.screenRequested = SCREEN_TITLE;
  appContext.progress = &drillProgress;
  setLimits(9, 64, 10240, 10240, 9999, 10240);
}

// The error_code form of remove_all keeps a failed deletion from throwing out of the teardown.
void AppFixture::TearDown() {
  ReleaseLoadJob();
  ReleaseWordData();
  releaseTables();
  std::error_code ec;
  fs::remove_all(folder, ec);
  plat::testing::reset();
}

void AppFixture::releaseTables() {
  ReleaseAppTables();
  ReleaseDrillProgress(drillProgress);
  ReleaseCanvas();
}

// FAIL returns only from this function, so callers run on after it.
void AppFixture::makeTables() {
  if (!MakeAppTables() || !MakeDrillProgress(drillProgress, appContext.bcount) || !MakeCanvas()) {
    FAIL() << "the fixture's tables could not be made";
  }
}

// Also runs in SetUp before any tables exist, so the release calls must cope with nothing to
// release.
void AppFixture::setLimits(int32_t bcount, int32_t bnlen, int32_t qlen, int32_t alen,
                           int32_t mcount, int32_t llen) {
  releaseTables();
  appContext.bcount = bcount;
  appContext.bnlen = bnlen;
  appContext.qlen = qlen;
  appContext.alen = alen;
  appContext.mcount = mcount;
  appContext.llen = llen;
  makeTables();
}

std::string AppFixture::path(const std::string& name) const { return folder + "/" + name; }

void AppFixture::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A missing file reads as an empty string; exists tells the two apart.
std::string AppFixture::readFile(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool AppFixture::exists(const std::string& name) const { return fs::exists(path(name)); }

std::vector<std::wstring> AppFixture::boxes() const {
  std::vector<std::wstring> out;
  for (const auto& b : plat::testing::shownBoxes()) out.push_back(b.caption + L"|" + b.text);
  return out;
}
