/*
 * Apart from the close request, which talks to Xlib directly, each action runs an external tool
 * through x_tool on the test display. A window is first looked up by title, and the id found there
 * addresses later mouse moves, screenshots and the close request. Fixed pauses after input give
 * the program time to react before the test goes on.
 */
#include "support/x_window.hpp"

// Xlib's macros (Status, None, Bool) stay inside this file.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/display.hpp"
#include "support/process.hpp"

namespace testing_support {

namespace {

ProcessResult x_tool(const std::vector<std::string>& argv) {
  ProcessOptions o;
  o.env = display_env();
  o.timeout = std::chrono::seconds(20);
  return run_process(argv, o);
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Each failed try costs 100 ms plus the search's own run, so 5 seconds means 50 tries and somewhat
// more than 5 seconds in all. With 0 nothing is searched.
std::optional<XWindow> XWindow::find(const std::string& title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    auto r = x_tool({"/usr/bin/xdotool", "search", "--name", "^" + title + "$"});
    if (r.status == 0 && !r.out.empty()) {
      // The tool prints one id per line; the first match wins.
      std::string id = r.out.substr(0, r.out.find('\n'));
      // The window exists before it is mapped and drawn.
      x_tool({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
      pause_ms(500);
      return XWindow(id);
    }
    pause_ms(100);
  }
  return std::nullopt;
}

void XWindow::move_mouse(int x, int y) const {
  x_tool({"/usr/bin/xdotool", "mousemove", "--window", id_, std::to_string(x), std::to_string(y)});
  pause_ms(100);
}

// The button events carry no position, so the pointer has to be moved first.
void XWindow::click(int x, int y) const {
  move_mouse(x, y);
  x_tool({"/usr/bin/xdotool", "mousedown", "1"});
  pause_ms(100);
  x_tool({"/usr/bin/xdotool", "mouseup", "1"});
  pause_ms(200);
}

// No window is named here, so the key goes to whichever one has the input focus.
void XWindow::key(const std::string& name) const {
  x_tool({"/usr/bin/xdotool", "keydown", name});
  pause_ms(100);
  x_tool({"/usr/bin/xdotool", "keyup", name});
  pause_ms(200);
}

std::optional<std::string> XWindow::clipboard() const {
  auto r = x_tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
  if (r.status != 0) return std::nullopt;
  return r.out;
}

bool XWindow::screenshot(const std::filesystem::path& png) const {
  return x_tool({"/usr/bin/import", "-window", id_, "png:" + png.string()}).status == 0;
}

void XWindow::request_close() const {
  const auto& env = display_env();
  Display* d = XOpenDisplay(env.at("DISPLAY")->c_str());
  if (!d) return;
  const Window w = static_cast<Window>(std::strtoul(id_.c_str(), nullptr, 10));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, which can then close in its own way.
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
}

}  // namespace testing_support
