#pragma once
// Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGQUIT during `tarvelo-cli run
// --machine`: the process-wide handler only raises a flag; the machine
// thread's event pump turns it into the abort button, so the job ends by its
// abort path with every output off.
#include <atomic>

namespace tarvelo::cli {

// Installs the process-wide handlers (once): the stop write on a crash, the
// flag on a request to end.
void catchInterrupts();
// True once after a request to end came.
bool takeInterrupt() noexcept;
// A signal came and was not yet taken.
bool interruptWaiting() noexcept;

} // namespace tarvelo::cli
