// Reads answers and prints the state each one leaves, for the comparison with the reference peer.
//
// Input, one answer a line, each word's answers in time order:
//   word <TAB> dayOffsetMs <TAB> timeMs <TAB> grade (1-4) <TAB> probeMs
// Output, a line for each: word, timeMs, stability, difficulty, intervalDays, dueMs, reps, lapses,
// and the retrievability at probeMs. Exits 2 on a line it cannot read.
#include "schedule/scheduler.h"

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>

int main() {
  std::unordered_map<std::string, schedule::CardState> words;
  std::string line;
  int lineNumber = 0;
  while (std::getline(std::cin, line)) {
    ++lineNumber;
    std::istringstream fields(line);
    std::string word;
    int64_t dayOffsetMs = 0, timeMs = 0, probeMs = 0;
    int grade = 0;
    if (!std::getline(fields, word, '\t') || !(fields >> dayOffsetMs >> timeMs >> grade >> probeMs) ||
        grade < 1 || grade > 4) {
      std::fprintf(stderr, "line %d: cannot read \"%s\"\n", lineNumber, line.c_str());
      return 2;
    }
    schedule::Settings settings;
    settings.dayOffsetMs = dayOffsetMs;
    schedule::CardState& state = words[word];
    state = schedule::Review(state, schedule::Grade(grade), timeMs, settings);
    std::printf("%s\t%" PRId64 "\t%.17g\t%.17g\t%d\t%" PRId64 "\t%d\t%d\t%.17g\n", word.c_str(), timeMs,
                state.stability, state.difficulty, state.intervalDays, state.dueMs, state.reps,
                state.lapses, schedule::Retrievability(state, probeMs));
  }
  return 0;
}
