#pragma once

// The X11 side of the random-use driver: the program's top-level windows,
// input through the XTEST extension, a ping that returns once the program
// has read every earlier event, and a selection owner for the clipboard.
#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mivona::monkey {

struct TopWindow {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool popup = false;  // override-redirect: a menu, a drop-down list, a tooltip
  std::string title;
};

class X11 {
 public:
  // False when the display cannot be opened or has no XTEST extension.
  bool Open(const std::string& display, std::string* why);
  ~X11();

  // The viewable top-level windows of other clients, bottom to top.
  std::vector<TopWindow> TopWindows();
  // The window that has the keyboard focus, or 0.
  Window Focus();
  void SetFocus(Window window);

  void MoveTo(int x, int y);
  void Button(int button, bool down);
  void Click(int x, int y, int button, int count = 1);
  // Presses the modifiers, taps the key and lets the modifiers go.
  void Key(KeySym key, const std::vector<KeySym>& modifiers = {});
  // Presses or lets go of modifier keys.
  void Hold(const std::vector<KeySym>& modifiers, bool down);
  // Types one character (a Unicode code point).
  void Type(char32_t c);
  void Sync();

  // Asks the window's client to answer a _NET_WM_PING; true once it did,
  // false after timeoutMs or as soon as stop() says so.
  bool Ping(Window window, int timeoutMs, const std::function<bool()>& stop);
  // The frame's close button: WM_DELETE_WINDOW.
  void CloseThroughFrame(Window window);

  // The clipboard (or primary selection) as this driver offers it: pairs of
  // target name and bytes; refuse answers every request with nothing.
  struct Offer {
    std::vector<std::pair<std::string, std::string>> targets;
    bool refuse = false;
  };
  void Own(bool clipboard, Offer offer);
  void Disown(bool clipboard);
  // Answers requests for the selections this driver owns; other events are dropped.
  void Pump();

 private:
  // Answers a selection request or notes a lost selection; false for other events.
  bool Answer(const XEvent& event);
  KeyCode SpareKeyFor(KeySym key);
  Atom A(const char* name);
  // A WM_PROTOCOLS message, as a window manager sends one.
  void SendProtocol(Window window, const char* protocol, long data1, long data2);

  Display* display_ = nullptr;
  Window root_ = 0;
  Window owner_ = 0;  // the driver's own window, never mapped
  std::map<std::string, Atom> atoms_;
  std::map<KeySym, KeyCode> spare_;
  std::vector<KeyCode> freeCodes_;
  Offer offers_[2];
  bool owns_[2] = {false, false};
  long pingSerial_ = 0;
};

}  // namespace mivona::monkey
