// The fatal error reporter: the box text, once per run, and the teardown it sends.
#include "tests/support/app_fixture.h"

#include "state/fatal.h"

#include <string>
#include <vector>

namespace {

// A stand-in main window that counts the destroy messages it gets.
int destroyCount = 0;
// Counts WM_DESTROY and posts no quit message, so one window can serve several reports within a
// test.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    ++destroyCount;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class FatalTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The counter is a global because the window procedure has no access to the fixture; it
    // outlives each test and has to start from zero again.
    destroyCount = 0;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = L"FatalTestWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
    // mainWindow is the global whose window gets the teardown, so it has to be set before a
    // report.
    mainWindow = CreateWindowExW(0, L"FatalTestWindow", L"fatal", WS_VISIBLE, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(mainWindow, nullptr);
  }
};

const std::wstring kMemory = L"メモリの確保に失敗しました。\n空きメモリが不足している可能性があります";
const std::wstring kTooLong = L"パラメータが上限を越えています";

// ec alone picks the message; fc and pa are just printed. Three of the cases share fc=5 and show
// three different messages.
struct BoxCase {
  int32_t fc, ec, pa;
  std::wstring message;
  std::wstring codes;
};

// The codes are printed as unsigned hexadecimal: 12 gives c, 17 gives 11 and -1 gives ffffffff.
TEST_F(FatalTest, EveryMessageShowsOnceWithItsCodesInHexThenDestroysTheWindow) {
  const std::vector<BoxCase> cases = {
      {5, 0, 3, kMemory, L"fc=5\nec=0\npa=3"},
      {3, 2, 0, L"タイマーの起動に失敗しました", L"fc=3\nec=2\npa=0"},
      {4, 3, 0, L"タイマーの解放に失敗しました", L"fc=4\nec=3\npa=0"},
      {5, 4, 0,
       L"ファイルパスが長すぎます。\nexeファイルをルートに近い位置に移動すれば解決するかも知れません",
       L"fc=5\nec=4\npa=0"},
      {5, 5, 0, L"ファイルパスが無効です", L"fc=5\nec=5\npa=0"},
      {7, 6, 0,
       L"ファイル一覧の作成に失敗しました。\nファイルが存在しないか、内部エラーの可能性があります",
       L"fc=7\nec=6\npa=0"},
      {12, 7, 0, L"セーブファイルのオープンに失敗しました", L"fc=c\nec=7\npa=0"},
      {12, 8, 1, L"セーブファイルの書き込みに失敗しました", L"fc=c\nec=8\npa=1"},
      {0, 9, 0, L"セーブファイルのシークに失敗しました", L"fc=0\nec=9\npa=0"},
      {0, 10, 0, L"ロードファイルのオープンに失敗しました", L"fc=0\nec=a\npa=0"},
      {13, 11, 0, L"ロードファイルの読み込みに失敗しました", L"fc=d\nec=b\npa=0"},
      {1, 17, 0, kTooLong, L"fc=1\nec=11\npa=0"},
      {0, 18, 0, kTooLong, L"fc=0\nec=12\npa=0"},
      {0, 19, 0, kTooLong, L"fc=0\nec=13\npa=0"},
      // The widest codes still fit the box text.
      {0x7fffffff, 0, -1, kMemory, L"fc=7fffffff\nec=0\npa=ffffffff"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const BoxCase& c = cases[i];
    SCOPED_TRACE(c.codes);
    errorShown = 0;  // as at the start of a run
    destroyCount = 0;
    ReportFatal(c.fc, c.ec, c.pa);
    // The recorded boxes pile up over the loop, so case i leaves i + 1 of them.
    ASSERT_EQ(boxes().size(), i + 1);
    EXPECT_EQ(boxes().back(), L"エラー|" + c.message + L"\n" + c.codes);
    EXPECT_EQ(errorShown, 1);
    EXPECT_EQ(destroyCount, 1);
  }
}

TEST_F(FatalTest, CodesWithoutMessageShowNothingAndCloseNothing) {
  // These values lie between and around the codes that have a message. As errorShown stays 0, such
  // a report does not block a later one that has a box.
  for (int32_t ec : {1, 12, 13, 14, 15, 16, 20, 99, -1}) {
    SCOPED_TRACE(ec);
    ReportFatal(10, ec, 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(errorShown, 0);
    EXPECT_EQ(destroyCount, 0);
  }
  EXPECT_TRUE(IsWindow(mainWindow));
}

TEST_F(FatalTest, SecondReportAfterABoxReturnsAtOnce) {
  ReportFatal(13, 11, 0);
  ReportFatal(5, 0, 3);
  ReportFatal(1, 17, 0);
  // The first report wins: the one box holds its codes, 13 and 11 as d and b, and the later
  // reports neither show a box nor send a second teardown.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find(L"fc=d\nec=b\npa=0"), std::wstring::npos);
  EXPECT_EQ(destroyCount, 1);
}

}  // namespace
