/*
 * The hook sits in an atomic, so any thread may swap it while another shows a message; with no
 * hook the text goes to stderr.
 */
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

namespace platform {
inline namespace cardbench __attribute__((visibility("default"))) {
namespace {
std::atomic<MessageBoxHook> currentHook{nullptr};
}

void SetMessageBoxHook(MessageBoxHook hook) { currentHook.store(hook); }

void ShowMessageBox(const std::string& text) {
  // The hook is loaded once, so a concurrent change cannot null it between the test and the call.
  if (MessageBoxHook hook = currentHook.load()) {
    hook(text.c_str());
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace cardbench
}  // namespace platform
