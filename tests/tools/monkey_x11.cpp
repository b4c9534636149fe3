/*
 * Drives one Xlib connection for the random-use driver: lists top-level windows, fakes input
 * through XTEST, pings a client to learn it has read earlier events, and owns CLIPBOARD or PRIMARY
 * to feed the program pasted data. Open must succeed before any other call: it listens on the root
 * for the ping's answer, makes the unmapped owner window that holds selections and is left out of
 * listings, and collects keycodes that carry no keysym, for Type and Key to remap. Selection
 * requests arrive on this same connection, so Ping and Pump both pass events through Answer, and a
 * requestor gets no reply until one of them runs.
 */
#include "monkey_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace mivona::monkey {
namespace {

// Windows come and go between listing and asking about them.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Asks for up to 4096 32-bit units from offset 0, keeping the value only in 8-bit format; a
// missing property, another format or an error gives an empty string, and a longer value is cut
// off.
std::string Property(Display* display, Window window, Atom property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 8) value.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return value;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool X11::Open(const std::string& display, std::string* why) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) {
    *why = "cannot open display " + display;
    return false;
  }
  // The handler is process-wide: a window that vanishes mid-listing makes a call fail instead of
  // ending the driver.
  XSetErrorHandler(IgnoreErrors);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    *why = "the X server has no XTEST extension";
    return false;
  }
  root_ = DefaultRootWindow(display_);
  // The program answers a ping on the root window, to StructureNotify listeners.
  XSelectInput(display_, root_, StructureNotifyMask);
  // A 1x1 window that is never mapped; it owns the selections and receives their requests.
  owner_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);

  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(display_, &minCode, &maxCode);
  // The map has perCode keysyms per keycode; with minCode 8 and perCode 7, code 10's row is
  // entries 14 to 20.
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  for (int code = minCode; code <= maxCode; ++code) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
    // A keycode is free only when every one of its columns is NoSymbol.
    if (empty) freeCodes_.push_back(static_cast<KeyCode>(code));
  }
  XFree(map);
  return true;
}

X11::~X11() {
  if (display_) XCloseDisplay(display_);
}

// With only_if_exists False, XInternAtom creates the atom when absent; each name is asked of the
// server once.
Atom X11::A(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  return atoms_[name] = XInternAtom(display_, name, False);
}

std::vector<TopWindow> X11::TopWindows() {
  std::vector<TopWindow> result;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // XQueryTree lists children bottom to top, which the result keeps; on failure the list is empty.
  if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return result;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == owner_) continue;
    XWindowAttributes attributes{};
    // Unmapped windows, and windows gone since the listing, are skipped.
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    TopWindow w;
    w.id = children[i];
    w.x = attributes.x;
    w.y = attributes.y;
    w.width = attributes.width;
    w.height = attributes.height;
    w.popup = attributes.override_redirect;
    // The UTF-8 _NET_WM_NAME comes first; WM_NAME of any type is the fallback.
    w.title = Property(display_, w.id, A("_NET_WM_NAME"), A("UTF8_STRING"));
    if (w.title.empty()) w.title = Property(display_, w.id, XA_WM_NAME, AnyPropertyType);
    result.push_back(w);
  }
  if (children) XFree(children);
  return result;
}

Window X11::Focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // PointerRoot and None both come back as 0.
  return focus == PointerRoot ? 0 : focus;
}

void X11::SetFocus(Window window) {
  // XSync lets the focus change reach the server before the next request.
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void X11::MoveTo(int x, int y) {
  // Screen -1 means the screen the pointer is on.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
}

void X11::Button(int button, bool down) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down, CurrentTime);
  XFlush(display_);
}

// count press-release pairs at one spot, so 2 makes a double click.
void X11::Click(int x, int y, int button, int count) {
  MoveTo(x, y);
  for (int i = 0; i < count; ++i) {
    Button(button, true);
    Button(button, false);
  }
}

KeyCode X11::SpareKeyFor(KeySym key) {
  auto it = spare_.find(key);
  if (it != spare_.end()) return it->second;
  // With no free keycode left, 0 comes back, and Key and Type send nothing.
  if (freeCodes_.empty()) return 0;
  const KeyCode code = freeCodes_.back();
  freeCodes_.pop_back();
  KeySym both[2] = {key, key};
  // The keysym goes into both of the code's first two columns, so the shift state does not change
  // it.
  XChangeKeyboardMapping(display_, code, 2, both, 1);
  XSync(display_, False);
  // Clients read the new mapping from the MappingNotify it raises.
  Pause(50);
  // Each keysym keeps its code; codes are never given back, so at most as many keysyms as there
  // were free codes can be typed this way.
  return spare_[key] = code;
}

void X11::Key(KeySym key, const std::vector<KeySym>& modifiers) {
  std::vector<KeyCode> held;
  // Modifiers are looked up as they are, with no spare fallback.
  for (KeySym m : modifiers) held.push_back(XKeysymToKeycode(display_, m));
  KeyCode code = XKeysymToKeycode(display_, key);
  if (!code) code = SpareKeyFor(key);
  if (!code) return;
  // Modifiers go down in order and come up in reverse, around one tap of the key.
  for (KeyCode m : held) XTestFakeKeyEvent(display_, m, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(display_, *m, False, CurrentTime);
  XFlush(display_);
}

void X11::Hold(const std::vector<KeySym>& modifiers, bool down) {
  for (KeySym m : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, m), down, CurrentTime);
  XFlush(display_);
}

void X11::Type(char32_t c) {
  // Latin-1 keysyms are the code points; the rest are 0x01000000 + code point.
  const KeySym key = c < 0x100 ? static_cast<KeySym>(c) : 0x01000000 + static_cast<KeySym>(c);
  const KeyCode code = XKeysymToKeycode(display_, key);
  // Found only on shift level 1 of group 0: tapped with Shift.
  if (code && XkbKeycodeToKeysym(display_, code, 0, 0) != key &&
      XkbKeycodeToKeysym(display_, code, 0, 1) == key) {
    Key(key, {XK_Shift_L});
    return;
  }
  if (code && XkbKeycodeToKeysym(display_, code, 0, 0) == key) {
    Key(key);
    return;
  }
  // Not on the keyboard, or only on a level this driver does not reach.
  const KeyCode spare = SpareKeyFor(key);
  if (!spare) return;
  XTestFakeKeyEvent(display_, spare, True, CurrentTime);
  XTestFakeKeyEvent(display_, spare, False, CurrentTime);
  XFlush(display_);
}

void X11::Sync() { XSync(display_, False); }

bool X11::Ping(Window window, int timeoutMs, const std::function<bool()>& stop) {
  // A fresh serial per ping, so a late answer to an earlier ping does not count; it travels in the
  // timestamp field, and the window in the next one.
  const long serial = ++pingSerial_;
  SendProtocol(window, "_NET_WM_PING", serial, static_cast<long>(window));
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    // Selection requests are answered while waiting, since the program may block on a paste.
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (Answer(event)) continue;
      if (event.type == ClientMessage && event.xclient.message_type == A("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == A("_NET_WM_PING") &&
          event.xclient.data.l[1] == serial)
        return true;
    }
    // stop is checked after each drained batch, then a 1 ms pause.
    if (stop()) return false;
    Pause(1);
  }
  return false;
}

void X11::CloseThroughFrame(Window window) { SendProtocol(window, "WM_DELETE_WINDOW", CurrentTime, 0); }

void X11::SendProtocol(Window window, const char* protocol, long data1, long data2) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = A("WM_PROTOCOLS");
  message.xclient.format = 32;
  // l[0] names the protocol, l[1] carries a timestamp or the ping serial, l[2] anything extra.
  message.xclient.data.l[0] = static_cast<long>(A(protocol));
  message.xclient.data.l[1] = data1;
  message.xclient.data.l[2] = data2;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &message);
  XFlush(display_);
}

void X11::Own(bool clipboard, Offer offer) {
  // Index 0 is CLIPBOARD and 1 is PRIMARY, here and in Answer.
  const int i = clipboard ? 0 : 1;
  offers_[i] = std::move(offer);
  owns_[i] = true;
  XSetSelectionOwner(display_, clipboard ? A("CLIPBOARD") : XA_PRIMARY, owner_, CurrentTime);
  XSync(display_, False);
}

void X11::Disown(bool clipboard) {
  const int i = clipboard ? 0 : 1;
  // A SelectionClear may already have cleared owns_, and then the current owner is left alone.
  if (!owns_[i]) return;
  owns_[i] = false;
  XSetSelectionOwner(display_, clipboard ? A("CLIPBOARD") : XA_PRIMARY, None, CurrentTime);
  XSync(display_, False);
}

void X11::Pump() {
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    Answer(event);
  }
}

bool X11::Answer(const XEvent& event) {
  if (event.type == SelectionClear) {
    // Another client took the selection.
    owns_[event.xselectionclear.selection == XA_PRIMARY ? 1 : 0] = false;
    return true;
  }
  if (event.type != SelectionRequest) return false;
  const XSelectionRequestEvent& request = event.xselectionrequest;
  const int i = request.selection == XA_PRIMARY ? 1 : 0;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  const Offer& offer = offers_[i];
  // A request with no property uses the target as the property name.
  const Atom property = request.property ? request.property : request.target;
  // When not owned, or refusing, the reply keeps property None, which the requestor reads as a
  // refusal.
  if (owns_[i] && !offer.refuse) {
    // TARGETS lists itself, then each offered target in offer order.
    if (request.target == A("TARGETS")) {
      std::vector<Atom> targets{A("TARGETS")};
      for (const auto& [name, bytes] : offer.targets) targets.push_back(A(name.c_str()));
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()),
                      static_cast<int>(targets.size()));
      reply.xselection.property = property;
    } else {
      // The first offered target with a matching atom is written whole as 8-bit data with the
      // target as its type; an unknown target gets a None reply.
      for (const auto& [name, bytes] : offer.targets) {
        if (A(name.c_str()) != request.target) continue;
        XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        reply.xselection.property = property;
        break;
      }
    }
  }
  // A reply is sent for every request, so the requestor never waits on this driver.
  XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
  XFlush(display_);
  return true;
}

}  // namespace mivona::monkey
