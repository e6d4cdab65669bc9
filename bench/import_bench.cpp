// tavelko import of a 100,000-line word list: a tab-separated UTF-8 list (English question,
// Japanese answer, an explanation with commas), a quoted CSV of the same words, and a
// flash-card export with its header and HTML, each into a CP932 book in memory; and the tab list
// read from a file and written as a book through the atomic replace, as the command does.
//
// Then lists of the shapes that once took memory or time beyond their size, each at two sizes
// so that the time per byte shows whether it stays linear: empty lines, one-column lines, one
// long line, a quoted field of commas, and HTML fields with '&' and no ';', "<a" and no '>', a
// comment never closed, and many "#... column:N" lines skipping every other column.
//
// Counters: bytes (the list's size), words, and peak_over_list: the most memory the import held
// at once (every allocation counted while it runs) over the list's size; ns_per_byte.
#include "cli/book_writer.h"
#include "cli/word_list_import.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace {

// The live and the most bytes allocated through operator new since the last reset.
std::atomic<size_t> liveBytes{0}, peakBytes{0};

void resetPeak() { peakBytes = liveBytes.load(); }

constexpr int kLines = 100000;

enum class Kind { Tab, Csv, Export };

std::string makeList(Kind kind) {
  std::string out;
  if (kind == Kind::Export) out = "#separator:tab\n#html:true\n#tags column:4\n";
  if (kind == Kind::Csv) out = "Question,Answer,Notes\n";
  const char* answers[] = {"りんご", "本を読む", "猫", "走る、急ぐ", "美しい景色"};
  for (int i = 0; i < kLines; ++i) {
    const std::string q = "word" + std::to_string(i);
    const std::string a = answers[i % 5];
    const std::string e = "例文です, 二つ目の文 " + std::to_string(i * 7);
    switch (kind) {
      case Kind::Tab: out += q + "\t" + a + "\t" + e + "\n"; break;
      case Kind::Csv: out += q + ",\"" + a + "\",\"" + e + "\"\n"; break;
      case Kind::Export:
        out += q + "\t<b>" + a + "</b>&nbsp;<br>" + "\t<div>" + e + "</div>\ttag" + "\n";
        break;
    }
  }
  return out;
}

void BM_Import(benchmark::State& state, Kind kind, const char* name) {
  const std::string list = makeList(kind);
  BookEncoder encoder(932);
  size_t words = 0, peak = 0;
  for (auto _ : state) {
    const size_t before = liveBytes.load();
    resetPeak();
    ImportResult r = ImportWordList(std::string(list), name, {}, encoder);
    peak = std::max(peak, peakBytes.load() - before);
    words = r.words;
    benchmark::DoNotOptimize(r.book.data());
  }
  if (words != size_t(kLines)) state.SkipWithError("not every line became a word");
  state.counters["bytes"] = double(list.size());
  state.counters["words"] = double(words);
  state.counters["peak_over_list"] = double(peak) / double(list.size());
}

void BM_ImportFileToBook(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / "tavelko-import-bench";
  std::filesystem::create_directories(dir);
  const std::string listPath = dir + "/list.tsv", bookPath = dir + "/list.txt";
  std::ofstream(listPath, std::ios::binary) << makeList(Kind::Tab);
  BookEncoder encoder(932);
  for (auto _ : state) {
    std::ifstream in(listPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const ImportResult r = ImportWordList(std::move(bytes).str(), listPath, {}, encoder);
    std::string error;
    if (!WriteBook(bookPath, r.book, error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove_all(dir);
}

enum class Shape {
  EmptyLines, OneColumn, OneLongLine, QuotedCommas, AmpersandsWithoutSemicolon,
  TagStartsWithoutEnd, CommentNeverClosed, ManyColumnLines
};

// A list of the shape, about size bytes.
std::string makeShape(Shape shape, size_t size) {
  std::string out;
  out.reserve(size + 64);
  auto repeat = [&](std::string_view piece) {
    while (out.size() < size) out += piece;
  };
  switch (shape) {
    case Shape::EmptyLines: repeat("\n"); break;
    case Shape::OneColumn: repeat("a\n"); break;
    case Shape::OneLongLine: repeat("word "); out += "\n"; break;
    case Shape::QuotedCommas:
      out = "\"";
      repeat(",");
      out += "\",x\n";
      break;
    case Shape::AmpersandsWithoutSemicolon: out = "q\t<b>a</b>"; repeat("&"); break;
    case Shape::TagStartsWithoutEnd: out = "q\t<b>a</b>"; repeat("<a"); break;
    case Shape::CommentNeverClosed: out = "q\t<b>a</b>"; repeat("<!--"); break;
    case Shape::ManyColumnLines:
      for (size_t n = 2; out.size() < size / 2; n += 2) out += "#c column:" + std::to_string(n) + "\n";
      out += "#separator:tab\n";
      while (out.size() < size) out += "a\tb\t";
      out += "\n";
      break;
  }
  return out;
}

void BM_ImportShape(benchmark::State& state, Shape shape) {
  const std::string list = makeShape(shape, size_t(state.range(0)));
  BookEncoder encoder(932);
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = liveBytes.load();
    resetPeak();
    ImportResult r = ImportWordList(std::string(list), shape == Shape::QuotedCommas ? "l.csv" : "l.txt",
                                    {}, encoder);
    // The list's own copy, made above, counts: the command holds the list as read.
    peak = std::max(peak, peakBytes.load() - before);
    benchmark::DoNotOptimize(r.book.data());
  }
  state.counters["bytes"] = double(list.size());
  state.counters["peak_over_list"] = double(peak) / double(list.size());
  state.counters["ns_per_byte"] = benchmark::Counter(
      double(list.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define TAVELKO_SHAPE(name, shape) \
  BENCHMARK_CAPTURE(BM_ImportShape, name, shape)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)
TAVELKO_SHAPE(empty_lines, Shape::EmptyLines);
TAVELKO_SHAPE(one_column_lines, Shape::OneColumn);
TAVELKO_SHAPE(one_long_line, Shape::OneLongLine);
TAVELKO_SHAPE(quoted_commas, Shape::QuotedCommas);
TAVELKO_SHAPE(html_ampersands_without_semicolon, Shape::AmpersandsWithoutSemicolon);
TAVELKO_SHAPE(html_tag_starts_without_end, Shape::TagStartsWithoutEnd);
TAVELKO_SHAPE(html_comment_never_closed, Shape::CommentNeverClosed);
TAVELKO_SHAPE(many_column_lines, Shape::ManyColumnLines);

BENCHMARK_CAPTURE(BM_Import, tab_separated, Kind::Tab, "list.tsv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, quoted_csv, Kind::Csv, "list.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, flash_card_export, Kind::Export, "export.txt")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFileToBook)->Unit(benchmark::kMillisecond);

}  // namespace

// Every allocation of the program goes through these, so the import's peak can be read. (The
// block freed is the one malloc gave operator new, which GCC cannot see.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* p = std::malloc(size + sizeof(std::max_align_t));
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = size;
  const size_t live = liveBytes += size;
  size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - sizeof(std::max_align_t);
  liveBytes -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

BENCHMARK_MAIN();
