// Fault injection and LocalAlloc.
#include "platform/host/faults.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using plat::faults::Call;
using plat::faults::Outcome;

// Pins down when an injected fault fires, first through bare check() calls and then through
// LocalAlloc. Arming picks one kind of call and a number n counted from that moment; the nth call
// of that kind fails, or gives Short in short mode, and the fault is then spent. Armed faults and
// call counts live outside the fixture, so every test starts and ends with a reset. The LocalAlloc
// tests also check zero filling, reuse of blocks and what LocalFree returns for pointers it
// refuses.
class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    plat::faults::reset();
  }
  void TearDown() override { plat::faults::reset(); }

  static std::vector<Outcome> run(Call c, int n) {
    std::vector<Outcome> out;
    for (int i = 0; i < n; ++i) out.push_back(plat::faults::check(c));
    return out;
  }
};

constexpr Outcome P = Outcome::Pass, F = Outcome::Fail, S = Outcome::Short;

TEST_F(FaultsTest, AnArmedCallFailsOnceAtItsNthCall) {
  plat::faults::arm(Call::ReadFile, 3);
  plat::faults::arm(Call::WriteFile, 2, true);
  plat::faults::arm(Call::LocalAlloc, 1);
  // Each kind keeps its own count, so the order of these runs does not matter: ReadFile armed at 3
  // passes twice, fails once and passes again.
  EXPECT_EQ(run(Call::ReadFile, 5), (std::vector<Outcome>{P, P, F, P, P}));
  EXPECT_EQ(run(Call::WriteFile, 4), (std::vector<Outcome>{P, S, P, P}));
  EXPECT_EQ(run(Call::LocalAlloc, 2), (std::vector<Outcome>{F, P}));
  EXPECT_EQ(run(Call::SetTimer, 3), (std::vector<Outcome>{P, P, P}));
  // Checks are counted whatever their outcome, so ReadFile stands at five although its third call
  // failed, and SetTimer is counted without having been armed.
  EXPECT_EQ(plat::faults::count(Call::ReadFile), 5u);
  EXPECT_EQ(plat::faults::count(Call::SetTimer), 3u);
  EXPECT_EQ(plat::faults::count(Call::KillTimer), 0u);
}

TEST_F(FaultsTest, ArmingCountsFromTheNextCallAndResetClearsAll) {
  // Four calls made beforehand must not shift the fault: arming at 2 hits the second call from
  // then on, the sixth in all.
  run(Call::CreateFileW, 4);
  plat::faults::arm(Call::CreateFileW, 2);
  EXPECT_EQ(run(Call::CreateFileW, 3), (std::vector<Outcome>{P, F, P}));
  plat::faults::arm(Call::CreateFileW, 1);
  plat::faults::arm(Call::CreateFileW, 2);  // one fault per call: the last arm counts
  EXPECT_EQ(run(Call::CreateFileW, 2), (std::vector<Outcome>{P, F}));
  plat::faults::arm(Call::GetFileSize, 1);
  plat::faults::reset();
  EXPECT_EQ(plat::faults::count(Call::CreateFileW), 0u);
  EXPECT_EQ(run(Call::GetFileSize, 2), (std::vector<Outcome>{P, P}));
}

TEST_F(FaultsTest, SpecsNameACallANumberAndAMode) {
  struct Case {
    std::string spec;
    bool ok;
    Call call;
    // The length of this list also sets how many checks are made, so a fault at call 3 needs at
    // least three entries to show.
    std::vector<Outcome> outcomes;
  };
  // A spec is name:number with the optional modes short and pair. 0, -1, 1x and 99999999999 are
  // refused as numbers, names are case-sensitive, and SetTimer does not take short. Count ends the
  // enum and is not accepted as a call.
  const std::vector<Case> cases = {
      {"LocalAlloc:3", true, Call::LocalAlloc, {P, P, F, P}},
      {"ReadFile:2:short", true, Call::ReadFile, {P, S, P}},
      {"WriteFile:1", true, Call::WriteFile, {F, P}},
      {"MenuBarButtonQuery:2", true, Call::MenuBarButtonQuery, {P, F}},
      {"LocalAlloc:0", false, Call::LocalAlloc, {P}},
      {"LocalAlloc:-1", false, Call::LocalAlloc, {P}},
      {"LocalAlloc:", false, Call::LocalAlloc, {P}},
      {"LocalAlloc:1x", false, Call::LocalAlloc, {P}},
      {"LocalAlloc:99999999999", false, Call::LocalAlloc, {P}},
      {"LocalAlloc", false, Call::LocalAlloc, {P}},
      {"localalloc:1", false, Call::LocalAlloc, {P}},
      {"ReadFile:1:long", false, Call::ReadFile, {P}},
      {"SetTimer:1:short", false, Call::SetTimer, {P}},
      {"ReadFile:2:pair", true, Call::ReadFile, {P, F, P}},
      {"WriteFile:1:short:pair", true, Call::WriteFile, {S, P}},
      {"SetTimer:1:pair:short", false, Call::SetTimer, {P}},
      {"SetTimer:1:short:pair", false, Call::SetTimer, {P}},
      {"Count:1", false, Call::LocalAlloc, {P}},
      {":1", false, Call::LocalAlloc, {P}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    plat::faults::reset();
    std::string error;
    EXPECT_EQ(plat::faults::armFromSpec(c.spec, error), c.ok);
    EXPECT_EQ(error.empty(), c.ok) << error;
    // For a refused spec this single check must pass, which shows that nothing was armed at the
    // first call before the error was found.
    EXPECT_EQ(run(c.call, int(c.outcomes.size())), c.outcomes);
  }
}

TEST_F(FaultsTest, APairFailsTheNextCallOfAnotherKindOnce) {
  // The last two arguments ask for short mode and for a pair. The second fault of the pair is a
  // plain failure even though the first is short.
  plat::faults::arm(Call::ReadFile, 2, true, true);
  EXPECT_EQ(plat::faults::check(Call::CreateFileW), P);  // before the first fault: nothing
  EXPECT_EQ(plat::faults::check(Call::ReadFile), P);
  EXPECT_EQ(plat::faults::check(Call::ReadFile), S);     // the first fault
  EXPECT_EQ(plat::faults::check(Call::ReadFile), P);     // the same kind is passed over
  EXPECT_EQ(plat::faults::check(Call::LocalAlloc), F);   // the next call of another kind
  EXPECT_EQ(plat::faults::check(Call::LocalAlloc), P);
  EXPECT_EQ(plat::faults::check(Call::CreateFileW), P);
  EXPECT_EQ(plat::faults::count(Call::LocalAlloc), 2u);

  // A fault armed for the call that the pair takes is spent with it.
  plat::faults::reset();
  plat::faults::arm(Call::SetTimer, 1, false, true);
  plat::faults::arm(Call::KillTimer, 1);
  EXPECT_EQ(plat::faults::check(Call::SetTimer), F);
  EXPECT_EQ(plat::faults::check(Call::KillTimer), F);
  EXPECT_EQ(plat::faults::check(Call::KillTimer), P);
  // reset clears a pending second fault.
  plat::faults::arm(Call::SetTimer, 1, false, true);
  EXPECT_EQ(plat::faults::check(Call::SetTimer), F);
  plat::faults::reset();
  EXPECT_EQ(plat::faults::check(Call::KillTimer), P);
}

TEST_F(FaultsTest, NamesAreTheEnumsNames) {
  EXPECT_STREQ(plat::faults::name(Call::CreateFileW), "CreateFileW");
  EXPECT_STREQ(plat::faults::name(Call::GetModuleFileNameW), "GetModuleFileNameW");
  EXPECT_STREQ(plat::faults::name(Call::LocalAlloc), "LocalAlloc");
  // Walks the enum up to its end marker, so a new call without a name that armFromSpec accepts
  // fails here. No reset is needed between rounds: each fault is spent by the check that follows
  // it.
  for (int i = 0; i < int(Call::Count); ++i) {
    const Call c = Call(i);
    std::string error;
    ASSERT_TRUE(plat::faults::armFromSpec(std::string(plat::faults::name(c)) + ":1", error))
        << plat::faults::name(c) << ": " << error;
    EXPECT_EQ(plat::faults::check(c), F);
  }
}

// ---------------------------------------------------------------------------------------------
// LocalAlloc

TEST_F(FaultsTest, LocalAllocZeroFillsAndFailsWhenArmed) {
  auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 4096));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(LocalFree(p), nullptr);
  // The allocation above is already counted but does not use up the fault, so the first 8-byte
  // block succeeds and the second fails. The count then reads 3, since arming leaves it alone.
  plat::faults::arm(Call::LocalAlloc, 2);
  HLOCAL a = LocalAlloc(LPTR, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(LocalAlloc(LPTR, 8), nullptr);
  EXPECT_EQ(plat::faults::count(Call::LocalAlloc), 3u);
  EXPECT_EQ(LocalFree(a), nullptr);
}

// Blocks of every size class, reused after a release: each comes back zero-filled when asked,
// holds what is written at both ends, and is released exactly once.
TEST_F(FaultsTest, LocalAllocBlocksOfAnySizeAreZeroWhenReused) {
  for (size_t bytes : {size_t(16), size_t(100) << 10, size_t(256) << 10, size_t(9) << 20}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 2; ++round) {
      auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, bytes));
      ASSERT_NE(p, nullptr);
      // A step of 4093 is just under 4096, so every 4 KiB stretch of a large block is sampled
      // without reading all 9 MiB. The last byte is tested separately because the step may miss
      // it.
      for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(p[i], 0) << i;
      ASSERT_EQ(p[bytes - 1], 0);
      std::fill(p, p + bytes, 0xA5);  // dirty it, so that a reused block would show
      // Taken while p is still held, so two blocks of the same size are live at once. LMEM_FIXED
      // promises no zero fill, hence only written bytes are read back.
      auto* q = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, bytes));
      ASSERT_NE(q, nullptr);
      q[0] = q[bytes - 1] = 7;
      EXPECT_EQ(q[0] + q[bytes - 1], 14);
      EXPECT_EQ(LocalFree(q), nullptr);
      EXPECT_EQ(LocalFree(p), nullptr);
      EXPECT_EQ(LocalFree(p), p);  // already released
    }
  }
}

TEST_F(FaultsTest, LocalAllocRefusesImpossibleSizesAndLocalFreeForeignPointers) {
  // Sizes this close to the limit would wrap if anything were added to them, and SIZE_MAX / 2 + 1
  // is already more than a pointer difference can express. Both must give null, not a small block.
  EXPECT_EQ(LocalAlloc(LPTR, SIZE_MAX), nullptr);
  EXPECT_EQ(LocalAlloc(LPTR, SIZE_MAX / 2 + 1), nullptr);
  HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(LocalFree(empty), nullptr);
  EXPECT_EQ(LocalFree(empty), empty);  // already freed: refused, the heap untouched
  // LocalFree reports failure by handing the pointer back, and success by null. A stack address
  // was never allocated, so it must come back unchanged.
  int local = 0;
  EXPECT_EQ(LocalFree(&local), &local);
}

}  // namespace
