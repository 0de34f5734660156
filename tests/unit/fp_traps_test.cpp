// The floating-point traps end the process: the output is flushed first,
// live overflow files are removed, the kind goes to standard error and the
// exit status is 3. A signal from outside removes the files too and ends
// the process by that signal, unless it was ignored at start-up. Each case
// runs in a child process.
#include "platform/fp_traps.h"

#include <fenv.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/console_streams.h"
#include "platform/end_signals.h"

namespace gridwork {
namespace {

constexpr int all_traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Kept volatile so that the compiler cannot fold the operations away.
volatile double zero = 0.0;
volatile double one = 1.0;
volatile double huge = 1e308;
volatile double tiny = 1e-308;

void divide_zero_by_zero() { zero = zero / zero; }
void divide_one_by_zero() { one = one / zero; }
void overflow() { huge = huge * 10.0; }

void flush_marker() { (void)!::write(STDERR_FILENO, "flushed;", 8); }

TEST(FpTrapsDeathTest, EachKindEndsTheRunWithItsMessageAndStatusThree) {
  struct Case {
    void (*operation)();
    const char* message;
  };
  for (const Case& c : {Case{divide_zero_by_zero, "^Floating point error: Domain\\.$"},
                        Case{divide_one_by_zero, "^Floating point error: Singularity \\(or div by zero\\)\\.$"},
                        Case{overflow, "^Floating point error: Overflow\\.$"}}) {
    EXPECT_EXIT(
        {
          install_fp_traps();
          c.operation();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), c.message);
  }
}

TEST(FpTrapsDeathTest, TheOutputIsFlushedBeforeTheMessage) {
  EXPECT_EXIT(
      {
        set_trap_flush(flush_marker);
        install_fp_traps();
        overflow();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3), "^flushed;Floating point error: Overflow\\.$");
}

TEST(FpTrapsDeathTest, LiveOverflowFilesAreRemovedAndOthersKept) {
  // Fixed names: a child that runs the test from its start must name the
  // same files as the parent that checks them.
  const std::string live = "fp_trap_live.tmp";
  const std::string gone = "fp_trap_gone.tmp";
  for (const std::string& path : {live, gone}) std::fclose(std::fopen(path.c_str(), "wb"));
  EXPECT_EXIT(
      {
        {
          EndSignalsHeld held;
          register_live_file(gone);
          register_live_file(live);
          unregister_live_file(gone);
        }
        install_fp_traps();
        divide_one_by_zero();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3), "Singularity");
  EXPECT_FALSE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(gone));
  std::filesystem::remove(gone);
}

TEST(FpTrapsDeathTest, ASignalFromOutsideRemovesTheLiveOverflowFilesAndEndsByItsSignal) {
  const std::string live = "interrupt_live.tmp";
  std::fclose(std::fopen(live.c_str(), "wb"));
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF,
                            SIGVTALRM, SIGPOLL, SIGPWR, SIGSTKFLT}) {
    EXPECT_EXIT(
        {
          // SIGQUIT and SIGXCPU dump core by default.
          const rlimit no_core = {};
          setrlimit(RLIMIT_CORE, &no_core);
          {
            EndSignalsHeld held;
            register_live_file(live);
          }
          install_end_signal_cleanup();
          ::raise(signal_number);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_FALSE(std::filesystem::exists(live)) << signal_number;
    std::fclose(std::fopen(live.c_str(), "wb"));
  }
  std::filesystem::remove(live);
}

TEST(FpTrapsDeathTest, ASignalIgnoredAtStartUpStaysIgnored) {
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ}) {
    EXPECT_EXIT(
        {
          ::signal(signal_number, SIG_IGN);
          set_up_console_streams();
          install_end_signal_cleanup();
          ::raise(signal_number);
          struct sigaction now;
          sigaction(signal_number, nullptr, &now);
          std::_Exit(now.sa_handler == SIG_IGN ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << signal_number;
  }
}

TEST(FpTrapsDeathTest, UnderflowAndInexactResultsGoOn) {
  EXPECT_EXIT(
      {
        install_fp_traps();
        tiny = tiny * 1e-10;
        one = one / 3.0;
        std::_Exit(tiny > 0.0 && one > 0.3 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "^$");
}

TEST(FpTrapsDeathTest, MaskedTrapsComeBackWithTheirFlagsCleared) {
  EXPECT_EXIT(
      {
        install_fp_traps();
        {
          TrapsMasked masked;
          overflow();
          divide_zero_by_zero();
          if (!std::isinf(huge) || !std::isnan(zero)) std::_Exit(5);
        }
        if (fetestexcept(all_traps) != 0 || fegetexcept() != all_traps) std::_Exit(6);
        huge = 1e308;
        overflow();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3), "^Floating point error: Overflow\\.$");
}

TEST(FpTrapsTest, MaskingRestoresOnlyTheTrapsThatWereEnabled) {
  fedisableexcept(all_traps);
  {
    TrapsMasked masked;
    EXPECT_EQ(fegetexcept(), 0);
  }
  EXPECT_EQ(fegetexcept(), 0);
  EXPECT_EQ(fetestexcept(all_traps), 0);
}

}  // namespace
}  // namespace gridwork
