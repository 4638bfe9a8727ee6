/*
 * Watches the application's key presses for Esc and lets the link layer ask whether one came
 * recently. The filter stamps each Esc press with the tick and sets a flag. installEscapeWatch
 * makes escapePending the link's escape hook. Each query clears the flag.
 */
#include "gui/EscapeKey.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <atomic>
#include <cstdint>

#include "link/link.h"
#include "platform/tick.h"

namespace {

std::atomic<bool> escapePressed{false};
std::atomic<uint64_t> escapeTick{0};  // the key may sit unasked for for days

class EscapeFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      escapeTick = platform::TickCount64();
      escapePressed = true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void installEscapeWatch(QApplication& application) {
  static QApplication* watched = nullptr;
  // Repeated calls with the same application add no second filter.
  if (watched != &application) {
    application.installEventFilter(new EscapeFilter(&application));
    watched = &application;
  }
  SetEscapeHook(escapePending);
}

bool escapePending() {
  if (!escapePressed.exchange(false)) return false;
  // A press counts only if younger than ReceiveTimeoutMs: pressed at 5000 and asked at 6200, 1200
  // is not under 1000, so it is dropped.
  return platform::TickCount64() - escapeTick < static_cast<uint64_t>(ReceiveTimeoutMs);
}
