#include "tests/support/app_fixture.h"

#include "platform/host/settings.h"
#include "tests/support/app_state.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void AppFixture::SetUp() {
  char tmpl[] = "/tmp/tavelko-test-XXXXXX";
  folder = mkdtemp(tmpl);
  ResetAppState(folder);
  appContext.screen = SCREEN_TITLE;
  appContext.screenRequested = SCREEN_TITLE;
  appContext.progress = &drillProgress;
  setLimits(9, 64, 10240, 10240, 9999, 10240);
}

void AppFixture::TearDown() {
  if (loadJob) {
    if (loadJob->file != INVALID_HANDLE_VALUE && loadJob->file != nullptr) CloseHandle(loadJob->file);
    if (loadJob->readBuf) LocalFree(loadJob->readBuf);
    LocalFree(loadJob);
    loadJob = nullptr;
  }
  if (appContext.wordData) {
    LocalFree(appContext.wordData);
    appContext.wordData = nullptr;
  }
  freeTables();
  std::error_code ec;
  fs::remove_all(folder, ec);
  plat::testing::reset();
}

void AppFixture::freeTables() {
  ReleaseAppTables();
  if (canvas) {
    if (canvas->memDC) DeleteDC(canvas->memDC);
    if (canvas->lineLengths) LocalFree(canvas->lineLengths);
    delete canvas;
  }
  canvas = nullptr;
}

void AppFixture::allocTables() {
  const auto& c = appContext;
  appContext.lineOffsets =
      static_cast<uint32_t*>(LocalAlloc(LPTR, sizeof(uint32_t) * (size_t(c.mcount) + 1)));
  appContext.bookNames = static_cast<WCHAR*>(
      LocalAlloc(LPTR, sizeof(WCHAR) * (size_t(c.bcount) * size_t(c.bnlen) + 1)));
  bookFileSizes = static_cast<int32_t*>(LocalAlloc(LPTR, sizeof(int32_t) * (size_t(c.bcount) + 1)));
  drillProgress.bookSelected =
      static_cast<int32_t*>(LocalAlloc(LPTR, sizeof(int32_t) * (size_t(c.bcount) + 1)));
  canvas = new TextCanvas{};
  canvas->capacity = uint32_t(c.llen);
  canvas->lineLengths =
      static_cast<int32_t*>(LocalAlloc(LPTR, sizeof(int32_t) * (size_t(c.llen) + 1)));
}

void AppFixture::setLimits(int32_t bcount, int32_t bnlen, int32_t qlen, int32_t alen,
                           int32_t mcount, int32_t llen) {
  freeTables();
  appContext.bcount = bcount;
  appContext.bnlen = bnlen;
  appContext.qlen = qlen;
  appContext.alen = alen;
  appContext.mcount = mcount;
  appContext.llen = llen;
  allocTables();
}

std::string AppFixture::path(const std::string& name) const { return folder + "/" + name; }

void AppFixture::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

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
