// The page of tavelko stats --html in a real browser: headless Chromium loads it with no console
// error (the page forbids itself every fetch, so a reference to anything outside it would be
// one), takes a screenshot, and a copy of the page with a measuring script reports what the
// browser drew: every bar as long as its number times its chart's scale, 365 calendar days, and
// the hand-made log's numbers in the bars. Book names reach the page as text, never as markup.
#include "drill/review_log.h"
#include "tests/support/program_fixture.h"
#include "tests/support/review_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// Appended to a copy of the page: measures each bar and writes what it found into the body.
constexpr const char* kMeasure = R"(<script>
const out = {bars: 0, wrong: [], days: document.querySelectorAll('svg.calendar rect.day').length,
             charts: []};
for (const svg of document.querySelectorAll('svg.chart')) {
  const scale = parseFloat(svg.dataset.scale), axis = svg.dataset.axis;
  const values = [];
  for (const g of svg.querySelectorAll('g')) {
    let sum = 0;
    for (const r of g.querySelectorAll('rect.bar')) {
      const box = r.getBoundingClientRect();
      const drawn = axis === 'x' ? box.width : box.height;
      const want = parseFloat(r.dataset.value) * scale;
      out.bars++;
      if (Math.abs(drawn - want) > 0.6) out.wrong.push([svg.querySelector('title').textContent, want, drawn]);
      sum += drawn / scale;
    }
    values.push(Math.round(sum));
  }
  out.charts.push({title: svg.querySelector('title').textContent, values});
}
document.body.setAttribute('data-check', JSON.stringify(out));
</script>)";

constexpr auto Line = ReviewLogLine;

class StatsPageTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    setenv("TZ", "UTC", 1);
    std::filesystem::create_directory(folder + "/reviews");
  }
  // Runs chromium headless on file with extra flags; its standard error.
  std::string chromium(const std::string& file, const std::string& flags,
                       const std::string& outPath) {
    const std::string errPath = folder + "/chromium.err";
    const std::string command = "timeout 120 chromium --headless --no-sandbox --disable-gpu "
                                "--hide-scrollbars --enable-logging=stderr --v=0 --user-data-dir=" +
                                folder + "/profile " + flags + " file://" + file + " >" +
                                outPath + " 2>" + errPath;
    EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << read("chromium.err");
    return read("chromium.err");
  }
};

TEST_F(StatsPageTest, ChromiumDrawsEveryChartAsItsNumbersSay) {
  using schedule::Grade;
  write("a <b>&\" book.txt", "dog,犬\ncat,猫\nbird,鳥\nfish,魚\n");
  write("reviews/dev1.tsv",
        Line("2026-12-20T10:00:00.000Z", 1, "a <b>&\" book.txt", "dog", "犬", Grade::Good) +
            Line("2026-12-20T10:00:01.000Z", 2, "a <b>&\" book.txt", "cat", "猫", Grade::Good) +
            Line("2026-12-23T10:00:00.000Z", 3, "a <b>&\" book.txt", "dog", "犬", Grade::Good) +
            Line("2026-12-23T10:00:01.000Z", 4, "a <b>&\" book.txt", "cat", "猫", Grade::Again) +
            Line("2026-12-25T09:00:00.000Z", 5, "a <b>&\" book.txt", "cat", "猫", Grade::Good) +
            Line("2026-12-25T09:00:01.000Z", 6, "a <b>&\" book.txt", "bird", "鳥", Grade::Again) +
            Line("2026-12-25T09:00:02.000Z", 7, "a <b>&\" book.txt", "bird", "鳥", Grade::Good));
  const ProgramRun r = runCommand({"stats", "--dir", folder, "--now", "2026-12-25T12:00:00Z",
                                   "--html", folder + "/page.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read("page.html");
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_NE(page.find("a &lt;b&gt;&amp;&quot; book.txt"), std::string::npos);

  // The page itself: loads and draws with no console message at all, and gives a picture.
  const std::string shot = folder + "/page.png";
  const std::string err = chromium(folder + "/page.html",
                                   "--window-size=1000,2600 --screenshot=" + shot, "/dev/null");
  EXPECT_EQ(err.find("CONSOLE"), std::string::npos) << err;
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 20000u);
  // TAVELKO_KEEP_SHOT=FILE keeps the picture, to be looked at.
  if (const char* keep = std::getenv("TAVELKO_KEEP_SHOT"))
    std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);

  // A copy that may run the measuring script.
  std::string check = std::regex_replace(page, std::regex("<meta http-equiv=[^>]*>"), "");
  check.insert(check.rfind("</body>"), kMeasure);
  write("check.html", check);
  chromium(folder + "/check.html", "--dump-dom", folder + "/dom.html");
  const std::string dom = read("dom.html");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("data-check=\"([^\"]*)\""))) << dom.substr(0, 400);
  const std::string json = std::regex_replace(m[1].str(), std::regex("&quot;"), "\"");
  EXPECT_NE(json.find("\"wrong\":[]"), std::string::npos) << json.substr(0, 2000);
  EXPECT_NE(json.find("\"days\":365"), std::string::npos) << json.substr(0, 300);
  std::smatch bars;
  ASSERT_TRUE(std::regex_search(json, bars, std::regex("\"bars\":([0-9]+)")));
  EXPECT_GE(std::stoi(bars[1]), 8);  // every answered day's pieces, the forecast, the books
  // Answers of the last 30 days as drawn: 2 on the 20th, 2 on the 23rd, 3 today.
  const std::string thirty = "過去30日の回答数";
  const size_t at = json.find(thirty);
  ASSERT_NE(at, std::string::npos) << json.substr(0, 600);
  const size_t values = json.find("\"values\":[", at);
  const std::string drawn = json.substr(values + 10, json.find(']', values) - values - 10);
  EXPECT_EQ(drawn, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,2,0,3");
  // The book's bar: 1 mature-or-learning piece per answered word, 1 word never answered.
  const size_t book = json.find("単語帳ごとの進み具合\",\"values\":[4]");
  EXPECT_NE(book, std::string::npos) << json.substr(json.find("単語帳"), 200);
}

}  // namespace
