#pragma once
// SIGINT notes a request for the life of one, as at a terminal.
#include <signal.h>

#include "platform/interrupt.h"

namespace gridwork {

class InterruptsCaught {
 public:
  InterruptsCaught() {
    sigaction(SIGINT, nullptr, &previous_);
    catch_interrupts();
  }
  InterruptsCaught(const InterruptsCaught&) = delete;
  InterruptsCaught& operator=(const InterruptsCaught&) = delete;
  ~InterruptsCaught() {
    take_interrupt();
    sigaction(SIGINT, &previous_, nullptr);
  }

 private:
  struct sigaction previous_;
};

}  // namespace gridwork
