// tavelko import of a deck package of 30,000 notes with 300,000 answers in its history, in the
// latest format (zstd, schema 18): read and turned into books and review-log records in
// process, and the whole command run as the program (books and the review log written), whose
// peak resident size is the counter peak_rss_mb. The goal: under 2 s and under 300 MB.
#include "cli/anki_history.h"
#include "cli/anki_import.h"
#include "cli/book_writer.h"
#include "tests/support/anki_package_writer.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kNotes = 30000;
constexpr int kAnswersPerNote = 10;

// The package, made once: notes of a reversed type in 30 decks under one, HTML in their fields,
// ten answers a note over its two cards, a day or more apart.
const std::string& packagePath() {
  static const std::string path = [] {
    static const std::string folder = makeTempFolderRemovedAtExit("anki-bench");
    FakePackage p;
    p.version = 3;
    p.noteTypes = {ReversedNoteType(10)};
    for (int d = 0; d < 30; ++d) p.decks.push_back({100 + d, "Core::Part " + std::to_string(d)});
    const int64_t t0 = 1700000000000;
    for (int i = 0; i < kNotes; ++i) {
      const int64_t note = 1600000000000 + i;
      p.notes.push_back({note,
                         10,
                         {"<b>word " + std::to_string(i) + "</b>",
                          "答え&nbsp;" + std::to_string(i) + "<br><div>説明, 例文</div>"}});
      p.cards.push_back({2 * note, note, 100 + i % 30, 0});
      p.cards.push_back({2 * note + 1, note, 100 + i % 30, 1});
      for (int k = 0; k < kAnswersPerNote; ++k)
        p.reviews.push_back({t0 + (int64_t(i) * kAnswersPerNote + k) * 1000 + int64_t(k) * 86400000,
                             2 * note + k % 2, 1 + k % 4, k == 0 ? 0 : 1});
    }
    const std::string file = folder + "/core.apkg";
    WriteFakePackage(p, file);
    return file;
  }();
  return path;
}

void BM_AnkiPackageToBooks(benchmark::State& state) {
  const std::string& path = packagePath();
  BookEncoder encoder(932);
  size_t words = 0, answers = 0;
  for (auto _ : state) {
    AnkiCollection c;
    std::string error;
    if (!ReadAnkiPackageFile(path, c, error)) state.SkipWithError(error.c_str());
    const AnkiImport r = ConvertAnkiCollection(c, "core", {"", 932, 10240}, encoder);
    const std::vector<ReviewRecord> records =
        AnkiHistoryRecords(r, std::vector<bool>(r.books.size(), true));
    words = 0;
    for (const AnkiBook& b : r.books) words += b.words;
    answers = records.size();
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["words"] = double(words);
  state.counters["answers"] = double(answers);
}
BENCHMARK(BM_AnkiPackageToBooks)->Unit(benchmark::kMillisecond);

// The program itself: tavelko import --force into a folder that already holds the history, so
// every run reads the log and adds nothing after the first.
void BM_AnkiImportCommand(benchmark::State& state) {
  const std::string& path = packagePath();
  const std::string folder = makeTempFolder("anki-bench-import");
  long peakKb = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(TAVELKO_EXE, TAVELKO_EXE, "import", "--force", "--dir", folder.c_str(), path.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("import failed");
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_rss_mb"] = double(peakKb) / 1024.0;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AnkiImportCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
