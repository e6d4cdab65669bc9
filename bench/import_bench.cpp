// tavelko import of a 100,000-line word list: a tab-separated UTF-8 list (English question,
// Japanese answer, an explanation with commas), a quoted CSV of the same words, and a
// flash-card export with its header and HTML, each into a CP932 book in memory; and the tab list
// read from a file and written as a book through the atomic replace, as the command does.
//
// Counters: bytes (the list's size), words, and peak_over_list: the most memory the import held
// at once (every allocation counted while it runs) over the list's size.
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
    ImportResult r = ImportWordList(list, name, {}, encoder);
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
    const ImportResult r = ImportWordList(bytes.str(), listPath, {}, encoder);
    std::string error;
    if (!WriteBook(bookPath, r.book, error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove_all(dir);
}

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
