// The page of charts: HTML and inline SVG written as text, every name of the learner's escaped.
//
// Sections:
//   Text      escaping and numbers
//   Bars      the vertical bar charts (answers per day, retention, forecast, stability)
//   Calendar  the heatmap of the last 365 days
//   Books     one stacked bar per book
//   Page      the whole page
#include "stats/page.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <cstdio>
#include <string_view>
#include <vector>

namespace stats {

namespace {

// ---- Text ----

void Escaped(std::string& out, std::string_view text) {
  // Each character is looked at once, so the & of an entity just written is not escaped again. The
  // bytes of a multi-byte UTF-8 character are none of these five and pass through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

std::string Num(double v, int decimals = 0) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string Percent(const Retention& r) {
  // Without this test the -1 that rate() gives for nothing counted would be printed as a
  // percentage. With 2 of 3 passed the result is 66.7%.
  return r.counted ? Num(100.0 * r.rate(), 1) + "%" : "—";
}

// "12/25" of a learning day.
std::string ShortDay(int64_t day) {
  // DayText gives YYYY-MM-DD, so the month starts at 5 and the day at 8; std::stoi drops the
  // leading zero, and 2024-03-05 becomes 3/5.
  const std::string d = DayText(day);
  return std::to_string(std::stoi(d.substr(5, 2))) + "/" + std::to_string(std::stoi(d.substr(8, 2)));
}

// ---- Bars ----

constexpr int kPlotHeight = 140;
constexpr int kTop = 16;     // room for the largest value's label
constexpr int kBottom = 22;  // room for the labels under the bars
constexpr int kLeft = 34;    // room for the axis's numbers

// One bar of a chart: its pieces stacked from the bottom, each with its class and value.
struct Piece {
  // Only the pointer is kept, so the text must outlive the piece; the callers pass literals. The
  // name must match a class in kStyle to get its colour.
  const char* cls;  // "known", "missed", ...
  double value;
};
struct Bar {
  std::string label;  // under the bar (may be empty)
  std::string title;  // its figures as text
  std::vector<Piece> pieces;
};

// A vertical bar chart; max is the value of the full height (at least the tallest bar).
void BarChart(std::string& out, const std::string& name, const std::vector<Bar>& bars,
              double max, int barWidth, int gap, const std::string& unit) {
  // A chart without values has a max of 0, which cannot be divided by. The top tick then reads 1.
  if (max <= 0) max = 1;
  // Pixels per unit: a max of 20 makes one unit 7 pixels high.
  const double scale = kPlotHeight / max;
  const int width = kLeft + int(bars.size()) * (barWidth + gap) + 20;  // room for the last label
  const int height = kTop + kPlotHeight + kBottom;
  out += "<svg class=\"chart\" role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" data-scale=\"" + Num(scale, 6) +
         "\" data-axis=\"y\"><title>";
  Escaped(out, name);
  out += "</title>";
  const int base = kTop + kPlotHeight;
  // The axis: 0 and the top value.
  out += "<line class=\"axis\" x1=\"" + std::to_string(kLeft - 2) + "\" y1=\"" +
         std::to_string(base) + "\" x2=\"" + std::to_string(width) + "\" y2=\"" +
         std::to_string(base) + "\"/>";
  out += "<text class=\"tick\" x=\"" + std::to_string(kLeft - 4) + "\" y=\"" +
         std::to_string(kTop + 4) + "\" text-anchor=\"end\">" + Num(max) + unit + "</text>";
  out += "<text class=\"tick\" x=\"" + std::to_string(kLeft - 4) + "\" y=\"" +
         std::to_string(base) + "\" text-anchor=\"end\">0</text>";
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const int x = kLeft + int(i) * (barWidth + gap);
    out += "<g><title>";
    Escaped(out, bar.title);
    out += "</title>";
    // SVG's y grows downwards and a rect is placed by its top edge, so y moves up by h before each
    // rect is written. With max 7 (20 pixels a unit), pieces of 5 and 2 start from base 156: the
    // first spans 56 to 156, the second 16 to 56, ending at kTop.
    double y = base;
    for (const Piece& p : bar.pieces) {
      if (p.value <= 0) continue;
      const double h = p.value * scale;
      y -= h;
      out += "<rect class=\"bar " + std::string(p.cls) + "\" x=\"" + std::to_string(x) +
             "\" y=\"" + Num(y, 3) + "\" width=\"" + std::to_string(barWidth) + "\" height=\"" +
             Num(h, 3) + "\" data-value=\"" + Num(p.value, 3) + "\"/>";
    }
    out += "</g>";
    if (!bar.label.empty())
      out += "<text class=\"label\" x=\"" + std::to_string(x + barWidth / 2) + "\" y=\"" +
             std::to_string(base + 15) + "\" text-anchor=\"middle\">" + bar.label + "</text>";
  }
  out += "</svg>\n";
}

// A table of the chart's figures, folded under it.
void Table(std::string& out, const std::vector<std::string>& head,
           const std::vector<std::vector<std::string>>& rows) {
  out += "<details><summary>数値</summary><table><thead><tr>";
  for (const std::string& h : head) out += "<th>" + h + "</th>";
  out += "</tr></thead><tbody>";
  for (const auto& row : rows) {
    out += "<tr>";
    // The first cell is the row's heading. Cells are escaped here, so callers hand over raw text
    // such as a book's name; an escaped one would show its entities.
    for (size_t i = 0; i < row.size(); ++i) {
      out += i == 0 ? "<th>" : "<td>";
      Escaped(out, row[i]);
      out += i == 0 ? "</th>" : "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody></table></details>\n";
}

// Pieces are stacked, so a bar's height is the sum of its values: known 5 and missed 2 need room
// for 7, not 5.
double MaxTotal(const std::vector<Bar>& bars) {
  double max = 0;
  for (const Bar& b : bars) {
    double sum = 0;
    for (const Piece& p : b.pieces) sum += p.value;
    max = std::max(max, sum);
  }
  return max;
}

void AnswersPerDay(std::string& out, const Figures& f, int days, int barWidth, int gap,
                   int labelEvery) {
  std::vector<Bar> bars;
  std::vector<std::vector<std::string>> rows;
  uint64_t known = 0, missed = 0;
  // Takes the last slots of the calendar, whose final slot is today: for 30 days, i runs from 335
  // to 364 and day from today - 29 to today. days may not exceed kCalendarDays, or i would start
  // below 0.
  for (int i = kCalendarDays - days; i < kCalendarDays; ++i) {
    const DayCount& c = f.days[size_t(i)];
    const int64_t day = f.today - (kCalendarDays - 1 - i);
    // Labels are counted back from today, so the last bar has one; with labelEvery 5 they stand at
    // 0, 5, 10 and so on days ago.
    const int fromEnd = kCalendarDays - 1 - i;
    bars.push_back({fromEnd % labelEvery == 0 ? ShortDay(day) : "",
                    DayText(day) + ": 正解 " + std::to_string(c.known) + "、不正解 " +
                        std::to_string(c.missed),
                    {{"known", double(c.known)}, {"missed", double(c.missed)}}});
    rows.push_back({DayText(day), std::to_string(c.known), std::to_string(c.missed)});
    known += c.known;
    missed += c.missed;
  }
  const std::string name = "過去" + std::to_string(days) + "日の回答数（正解 " +
                           std::to_string(known) + "、不正解 " + std::to_string(missed) + "）";
  out += "<h3>" + name + "</h3>\n";
  BarChart(out, name, bars, MaxTotal(bars), barWidth, gap, "");
  Table(out, {"日付", "正解", "不正解"}, rows);
}

void RetentionPerWeek(std::string& out, const Figures& f) {
  std::vector<Bar> bars;
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < kRetentionWeeks; ++i) {
    const Retention& r = f.weeks[size_t(i)];
    // The weeks are the ones ComputeFigures fills: seven days each, counted back from today and
    // not from a fixed weekday. For i = 25 the span is today - 6 to today, for i = 24 today - 13
    // to today - 7.
    const int64_t last = f.today - 7 * (kRetentionWeeks - 1 - i);
    const std::string span = DayText(last - 6) + "〜" + DayText(last);
    // A week with nothing counted gets the value 0 and so no bar, while its title and table row
    // show the dash from Percent, which tells it from a week at 0.0%.
    bars.push_back({(kRetentionWeeks - 1 - i) % 4 == 0 ? ShortDay(last) : "",
                    span + ": " + Percent(r) + "（" + std::to_string(r.passed) + " / " +
                        std::to_string(r.counted) + "）",
                    {{"retention", r.counted ? 100.0 * r.rate() : 0}}});
    rows.push_back({span, Percent(r), std::to_string(r.passed), std::to_string(r.counted)});
  }
  const std::string name = "週ごとの定着率（過去30日 " + Percent(f.retention30) + "）";
  out += "<h2>" + name + "</h2>\n";
  // The scale is fixed at 100 instead of the tallest bar, so a height means the same rate on any
  // page.
  BarChart(out, name, bars, 100, 18, 4, "%");
  Table(out, {"週", "定着率", "正解", "数えた回答"}, rows);
}

void Forecast(std::string& out, const Figures& f) {
  std::vector<Bar> bars;
  std::vector<std::vector<std::string>> rows;
  uint64_t all = 0;
  for (int k = 0; k < kForecastDays; ++k) {
    const uint32_t n = f.forecast[size_t(k)];
    const std::string date = DayText(f.today + k) + (k == 0 ? "（期限切れを含む）" : "");
    bars.push_back({k % 5 == 0 ? ShortDay(f.today + k) : "", date + ": " + std::to_string(n) + "語",
                    {{"due", double(n)}}});
    rows.push_back({date, std::to_string(n)});
    all += n;
  }
  const std::string name = "今後30日の復習予定（" + std::to_string(all) + "語）";
  out += "<h2>" + name + "</h2>\n";
  BarChart(out, name, bars, MaxTotal(bars), 16, 4, "");
  Table(out, {"日付", "単語数"}, rows);
}

void StabilitySpread(std::string& out, const Figures& f) {
  std::vector<Bar> bars;
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < f.stability.size(); ++i) {
    // Bucket i runs from bound i - 1, included, up to bound i, excluded, as StabilityBucket sorts:
    // i = 1 is 1 to 3 days. The first label is fixed text that fits a first bound of 1, so a
    // change to that bound has to be made here too.
    std::string label;
    if (i == 0)
      label = "1日未満";
    else if (i == kStabilityBounds.size())
      label = Num(kStabilityBounds.back()) + "日以上";
    else
      label = Num(kStabilityBounds[i - 1]) + "〜" + Num(kStabilityBounds[i]) + "日";
    bars.push_back({label, label + ": " + std::to_string(f.stability[i]) + "語",
                    {{"stability", double(f.stability[i])}}});
    rows.push_back({label, std::to_string(f.stability[i])});
  }
  const std::string name = "記憶の安定度の分布（" + std::to_string(f.words) + "語）";
  out += "<h2>" + name + "</h2>\n";
  BarChart(out, name, bars, MaxTotal(bars), 64, 8, "");
  Table(out, {"安定度", "単語数"}, rows);
}

// ---- Calendar ----

constexpr int kCell = 12;
constexpr int kCellGap = 2;

void Calendar(std::string& out, const Figures& f) {
  uint32_t max = 0, total = 0;
  for (const DayCount& d : f.days) {
    max = std::max(max, d.total());
    total += d.total();
  }
  const int64_t first = f.today - (kCalendarDays - 1);
  // Day 0 gives 4, Thursday. The + 7 and second % 7 bring the remainder of a negative day, which
  // C++ leaves negative, into 0 to 6.
  const int firstWeekday = int(((first + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday; 0 Sunday
  // Adding 6 rounds up to whole weeks, with the blank cells before the first day counted in. For
  // firstWeekday 0 and 6 this is 371 / 7 and 377 / 7, both 53.
  const int columns = (firstWeekday + kCalendarDays + 6) / 7;
  const int left = 22, top = 16;
  const int width = left + columns * (kCell + kCellGap) + 2;
  const int height = top + 7 * (kCell + kCellGap) + 2;
  const std::string name = "過去365日の学習（" + std::to_string(f.daysLearned) + "日、" +
                           std::to_string(total) + "回答、連続 " + std::to_string(f.streak) +
                           "日、最長 " + std::to_string(f.longestStreak) + "日）";
  out += "<h2>" + name + "</h2>\n";
  out += "<svg class=\"calendar\" role=\"img\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\"><title>" + name + "</title>";
  const char* weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  for (int w = 1; w < 7; w += 2)
    out += "<text class=\"label\" x=\"0\" y=\"" + std::to_string(top + w * (kCell + kCellGap) + 10) +
           "\">" + weekdays[w] + "</text>";
  int lastMonth = -1, lastLabelX = -100;
  for (int i = 0; i < kCalendarDays; ++i) {
    const int64_t day = first + i;
    // Counts cells from the Sunday of the first column, so slot / 7 is the column and slot % 7 the
    // weekday's row. With firstWeekday 3, i = 0 sits in column 0, row 3, and i = 4 in column 1,
    // row 0.
    const int slot = firstWeekday + i;
    const int x = left + (slot / 7) * (kCell + kCellGap);
    const int y = top + (slot % 7) * (kCell + kCellGap);
    const std::string date = DayText(day);
    const int month = std::stoi(date.substr(5, 2));
    if (month != lastMonth && slot % 7 == 0) {
      if (x - lastLabelX >= 3 * (kCell + kCellGap))  // a month begun late in a column leaves no room
        out += "<text class=\"label\" x=\"" + std::to_string(x) + "\" y=\"11\">" +
               std::to_string(month) + "月</text>";
      // Set even when the label was left out, so the month is not tried again one column later.
      // The next month's first Sunday is at least four columns on and passes the test for three.
      lastMonth = month;
      lastLabelX = x;
    }
    const uint32_t n = f.days[size_t(i)].total();
    // 0 is handled first because n - 1 is unsigned and would wrap. A day with a single answer gets
    // level 1, apart from an empty day, however large max is.
    const int level = n == 0 ? 0 : 1 + int(3.0 * (n - 1) / std::max<uint32_t>(max, 1));
    out += "<rect class=\"day l" + std::to_string(level) + "\" x=\"" + std::to_string(x) +
           "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(kCell) +
           "\" height=\"" + std::to_string(kCell) + "\" data-value=\"" + std::to_string(n) +
           "\"><title>" + date + ": " + std::to_string(n) + "回答</title></rect>";
  }
  out += "</svg>\n";
  out += "<p>学習した日: " + std::to_string(f.daysLearned) + "日 / 365日。連続学習: " +
         std::to_string(f.streak) + "日（最長 " + std::to_string(f.longestStreak) + "日）。</p>\n";
}

// ---- Books ----

void Legend(std::string& out, std::initializer_list<std::pair<const char*, const char*>> keys) {
  out += "<p class=\"legend\">";
  // The swatch is an HTML element, which the fill of a chart class does not colour, so it takes a
  // custom property of the same name. Each cls therefore needs an entry in the :root rule that
  // StatsPage writes.
  for (const auto& [cls, text] : keys)
    out += "<span><i class=\"swatch\" style=\"background:var(--" + std::string(cls) +
           ")\"></i>" + text + "</span>";
  out += "</p>\n";
}


void Books(std::string& out, const Figures& f) {
  if (f.books.empty()) return;
  // Starting from 1 keeps the scale finite when the books are all empty. The book with the most
  // words fills the 420 pixels: at 840 words, a word is half a pixel.
  uint32_t max = 1;
  for (const BookFigures& b : f.books) max = std::max(max, b.words);
  constexpr int kBarLength = 420, kName = 180, kRow = 22;
  const double scale = double(kBarLength) / max;
  const int width = kName + kBarLength + 70;
  const int height = int(f.books.size()) * kRow + 4;
  out += "<h2>単語帳ごとの進み具合（未学習・学習中・定着）</h2>\n";
  Legend(out, {{"fresh", "未学習"}, {"learning", "学習中"}, {"mature", "定着（間隔21日以上）"}});
  out += "<svg class=\"chart\" role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" data-scale=\"" + Num(scale, 6) +
         "\" data-axis=\"x\"><title>単語帳ごとの進み具合</title>";
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < f.books.size(); ++i) {
    const BookFigures& b = f.books[i];
    const int y = int(i) * kRow + 2;
    std::string title = b.name + ": " + std::to_string(b.words) + "語、未学習 " +
                        std::to_string(b.fresh()) + "、学習中 " + std::to_string(b.learning) +
                        "、定着 " + std::to_string(b.mature) + "、今日の復習 " +
                        std::to_string(b.dueToday);
    out += "<g><title>";
    Escaped(out, title);
    out += "</title><text class=\"label\" x=\"" + std::to_string(kName - 6) + "\" y=\"" +
           std::to_string(y + 14) + "\" text-anchor=\"end\">";
    Escaped(out, b.name);
    out += "</text>";
    double x = kName;
    // learning and mature together make up answered, so with fresh() the pieces add up to the
    // book's words, as long as answered is not above them.
    const Piece pieces[] = {{"mature", double(b.mature)},
                            {"learning", double(b.learning)},
                            {"fresh", double(b.fresh())}};
    for (const Piece& p : pieces) {
      if (p.value <= 0) continue;
      const double w = p.value * scale;
      out += "<rect class=\"bar " + std::string(p.cls) + "\" x=\"" + Num(x, 3) + "\" y=\"" +
             std::to_string(y) + "\" width=\"" + Num(w, 3) + "\" height=\"16\" data-value=\"" +
             Num(p.value) + "\"/>";
      x += w;
    }
    // x has reached the end of the last piece, so the number stands just behind the bar, or at its
    // start for a book without words.
    out += "<text class=\"label\" x=\"" + Num(x + 6, 3) + "\" y=\"" + std::to_string(y + 13) +
           "\">" + std::to_string(b.words) + "</text></g>";
    rows.push_back({b.name, std::to_string(b.words), std::to_string(b.fresh()),
                    std::to_string(b.learning), std::to_string(b.mature),
                    std::to_string(b.dueToday)});
  }
  out += "</svg>\n";
  Table(out, {"単語帳", "単語数", "未学習", "学習中", "定着", "今日の復習"}, rows);
}

// ---- Page ----

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:24px;color:#222;background:#fff;max-width:980px}"
    "h1{font-size:24px}h2{font-size:18px;margin-top:28px}h3{font-size:15px}"
    ".summary{display:flex;flex-wrap:wrap;gap:12px}"
    ".summary div{border:1px solid #ddd;border-radius:6px;padding:8px 14px;min-width:150px}"
    ".summary b{display:block;font-size:22px}"
    "svg text{font-size:11px;fill:#555}.axis{stroke:#999}"
    ".known{fill:#4caf50}.missed{fill:#e57373}.retention{fill:#42a5f5}.due{fill:#ffb74d}"
    ".stability{fill:#9575cd}.mature{fill:#2e7d32}.learning{fill:#81c784}.fresh{fill:#cfd8dc}"
    ".day.l0{fill:#ebedf0}.day.l1{fill:#c6e48b}.day.l2{fill:#7bc96f}.day.l3{fill:#239a3b}"
    ".day.l4{fill:#196127}"
    "table{border-collapse:collapse;font-size:13px}th,td{border:1px solid #ddd;padding:2px 8px}"
    "td{text-align:right}details{margin:4px 0 8px}.legend span{margin-right:14px}"
    ".swatch{display:inline-block;width:10px;height:10px;margin-right:4px}";

void Tile(std::string& out, const char* name, const std::string& value, const std::string& note) {
  out += "<div>" + std::string(name) + "<b>" + value + "</b>" + note + "</div>";
}

}  // namespace

std::string StatsPage(const Figures& f) {
  std::string out;
  out.reserve(200000);
  // style-src has to allow inline styles: the style element here and the style attributes Legend
  // writes both depend on it.
  out += "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width\">"
         // Nothing is fetched from anywhere: only the page's own style.
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'\">"
         "<title>学習の記録</title><style>";
  out += kStyle;
  // These repeat the fills in kStyle for the swatches of Legend, so a colour changed in one place
  // must be changed in the other for the legend to match its bars.
  out += ":root{--known:#4caf50;--missed:#e57373;--mature:#2e7d32;--learning:#81c784;"
         "--fresh:#cfd8dc}</style></head>\n<body>\n";
  out += "<h1>学習の記録</h1>\n<p>" + DayText(f.today) + " 現在</p>\n";
  // f.answers leaves out answers later than the page's time, so a log with nothing else gets this
  // notice too.
  if (f.answers == 0) {
    out += "<p class=\"empty\">まだ記録がありません。単語帳で練習すると、ここに進み具合が表示されます。</p>\n";
  } else {
    out += "<div class=\"summary\">";
    Tile(out, "今日の回答", std::to_string(f.todayCount.total()),
         "不正解 " + std::to_string(f.todayCount.missed) + "、新しい単語 " +
             std::to_string(f.newToday));
    Tile(out, "今日の復習", std::to_string(f.dueToday),
         "明日 " + std::to_string(f.dueTomorrow) + "、7日以内 " + std::to_string(f.dueWeek));
    Tile(out, "連続学習", std::to_string(f.streak) + "日",
         "最長 " + std::to_string(f.longestStreak) + "日");
    Tile(out, "定着率（30日）", Percent(f.retention30),
         std::to_string(f.retention30.passed) + " / " + std::to_string(f.retention30.counted));
    Tile(out, "学習した単語", std::to_string(f.words), std::to_string(f.answers) + "回答");
    out += "</div>\n";
    Calendar(out, f);
    out += "<h2>回答数</h2>\n";
    Legend(out, {{"known", "正解"}, {"missed", "不正解"}});
    // Bars of 6 with a gap of 1 keep the 90-day chart at 684 pixels, against 654 for 30 days.
    // Labels 5 and 15 bars apart end up 100 and 105 pixels apart.
    AnswersPerDay(out, f, 30, 16, 4, 5);
    AnswersPerDay(out, f, 90, 6, 1, 15);
    RetentionPerWeek(out, f);
    Forecast(out, f);
    StabilitySpread(out, f);
  }
  // Outside the branch, so that books are listed with their unlearned words even before the first
  // answer.
  Books(out, f);
  if (f.skipped)
    out += "<p class=\"skipped\">記録のうち " + std::to_string(f.skipped) +
           " 行は読めなかったため、数えていません。</p>\n";
  if (f.later)
    out += "<p class=\"later\">現在より後の時刻の回答 " + std::to_string(f.later) +
           " 件は数えていません。</p>\n";
  out += "</body></html>\n";
  return out;
}

}  // namespace stats
