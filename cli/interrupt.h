#pragma once
// Ctrl+C (SIGINT) and SIGTERM during `tarvelo-cli run --machine`: the handler
// only raises an atomic flag; the machine thread's event pump turns it into
// the abort button, so the job ends by its abort path with every output off.
#include <atomic>

namespace tarvelo::cli {

// Installs the handlers for SIGINT and SIGTERM (once).
void catchInterrupts();
// True once after a signal came: the next call says false until another one.
bool takeInterrupt() noexcept;
// A signal came and was not yet taken.
bool interruptWaiting() noexcept;

} // namespace tarvelo::cli
