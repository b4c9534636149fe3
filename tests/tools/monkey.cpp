// Random use of the real program. Starts it under a private Xvfb in a scratch
// folder, the only place it may write, and performs seeded random actions on
// its controls: clicks on them and between them, right and middle clicks,
// typing, the clipboard keys, menus by their access keys, the help and
// version windows, boxes answered at random, the clipboard offered by another
// owner or by none. Whenever the program ends normally it checks the files
// and starts it again. Any other end, or a program that stops answering,
// fails the run with the seed and the actions since the last start.
//
// The controls are clicked where the layout table that the build writes from
// the program's own layout places them (--layout).
//
//   monkey --program PATH --readme PATH --layout PATH [--actions N] [--seed S] [--work DIR] [--verbose]
//
// Exit status: 0 all well, 1 a fault found, 77 no X server or no way to keep
// the program's writes inside the scratch folder.
//
// The program on the display is monkey_program.*, the scratch folder and the
// checks of its files monkey_scratch.*, the layout table monkey_layout.*;
// this file holds the actions.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/utf8.h"
#include "monkey_layout.h"
#include "monkey_program.h"
#include "monkey_sandbox.h"
#include "monkey_scratch.h"
#include "monkey_x11.h"

namespace mivona::monkey {
namespace {

namespace fs = std::filesystem;

// The main window's controls, in the order the random picks count.
const std::vector<ControlRole> kMainRoles = {
    {"objDriveBox", Kind::kDrives}, {"objDirBox", Kind::kList},     {"objFileBox", Kind::kList, 3},
    {"btnOpen", Kind::kButton, 2},  {"btnSave", Kind::kButton, 4},  {"btnFileEnable", Kind::kButton, 3},
    {"txtTextHyouji", Kind::kText}, {"txtFileName", Kind::kText},   {"btnPrint", Kind::kButton},
    {"btnClear", Kind::kButton},    {"btnInput", Kind::kButton, 2}, {"txtDate", Kind::kDate},
    {"cmbWho", Kind::kCombo},       {"cmbWho2", Kind::kCombo},      {"cmbNotes", Kind::kCombo},
    {"cmbWhat", Kind::kCombo},      {"cmbWhich", Kind::kCombo},     {"cmbDoing", Kind::kCombo},
    {"cmbTel", Kind::kCombo},       {"chkSelect(0)", Kind::kCheck}, {"chkSelect(1)", Kind::kCheck},
    {"chkSelect(2)", Kind::kCheck}, {"chkSelect(3)", Kind::kCheck}, {"chkSelect(4)", Kind::kCheck},
    {"chkSelect(5)", Kind::kCheck}, {"chkSelect(6)", Kind::kCheck}, {"chkSelect(7)", Kind::kCheck},
    {"btnCheck", Kind::kButton},    {"btnNew", Kind::kButton},      {"btnExit", Kind::kButton},
};

const std::vector<ControlRole> kHelpRoles = {
    {"txtHelp", Kind::kText},
    {"cmdExit", Kind::kButton},
};

// What may be typed: ASCII, Japanese in and out of code page 932's special
// rows, and characters that code page 932 does not have at all.
const std::u32string kTypable = U"abcxyzABC0123456789 ,./-:()田中様鈴木電話折返しお願いしますｱｲｳ①髙～é€😀";

struct ClipboardOffer {
  const char* name;
  X11::Offer offer;
};

std::string Utf8(const std::u32string& text) {
  std::u16string units;
  for (char32_t c : text) {
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return EncodeUtf8(units);
}

X11::Offer TextOffer(const std::string& utf8) {
  return {{{"UTF8_STRING", utf8}, {"text/plain;charset=utf-8", utf8}}, false};
}

// The bytes do not matter: nothing the program has takes an image.
const char kPngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0";
const std::string kPng(kPngBytes, sizeof kPngBytes - 1);

std::vector<ClipboardOffer> ClipboardOffers() {
  std::string many;
  for (int i = 0; i < 12000; ++i) many += "あ";
  return {
      {"text 田中様よりお電話", TextOffer("田中様よりお電話")},
      {"text with LF line ends", TextOffer("折り返し\nお願いします\n")},
      {"text with CR LF line ends", TextOffer("a\r\nb\r\n")},
      {"12,000 characters of text", TextOffer(many)},
      {"text outside code page 932", TextOffer("①髙～ｱ😀é€\xe2\x80\xa8x")},
      {"text that is one comma", TextOffer(",")},
      {"empty text", TextOffer("")},
      {"rich text only", {{{"text/html", "<b>太字</b>"}}, false}},
      {"an image only", {{{"image/png", kPng}}, false}},
      {"Markdown and text", {{{"text/markdown", "**太字**"}, {"UTF8_STRING", "太字"}}, false}},
      {"an owner that answers nothing", {{{"UTF8_STRING", "x"}}, true}},
  };
}

// A seeded random source whose sequence does not depend on the library.
// Each action draws from its own, made from the seed and the action's
// number: a box that opens a moment later in a replay changes that one
// action, not every action after it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  static Random ForAction(std::uint64_t seed, long action) {
    // SplitMix64 spreads neighbouring seeds apart.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(action + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return Random(z ^ (z >> 31));
  }
  int Index(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Index(100) < percent; }
  const struct Control& PickControl(const std::vector<struct Control>& controls) {
    int total = 0;
    for (const auto& c : controls) total += c.weight;
    int pick = Index(total);
    for (const auto& c : controls) {
      if (pick < c.weight) return c;
      pick -= c.weight;
    }
    return controls.back();
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Index(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937_64 engine_;
};

struct Options {
  std::string program;
  std::string readme;
  std::string layout;
  long actions = 3000;
  std::uint64_t seed = 1;
  std::string work;
  bool verbose = false;
};

class Monkey {
 public:
  explicit Monkey(Options options) : options_(std::move(options)), random_(options_.seed) {}
  int Run();

 private:
  bool StartProgram();
  bool Settle() { return program_.Settle(); }
  bool SettleAfterTimers() { return program_.SettleAfterTimers(); }
  // The windows shown; with the focus, what the next action depends on.
  std::string Windows(const Scene& scene);
  std::string Signature(const Scene& scene);
  void Act(const Scene& scene);
  void ActOnDialog(const Scene& scene);
  void ActOnPopup();
  void ActOnWindows(const Scene& scene);
  void ClickControl(const TopWindow& window, int top, const Control& control, int button, int count);
  void FocusForKeys(const Scene& scene);
  // A key with modifiers as a person presses it: the modifiers first, and
  // the key once the program has seen them (Alt alone closes a menu).
  void Chord(KeySym key, const std::vector<KeySym>& modifiers);
  void TypeText();
  void PressSpecialKey();
  void PressClipboardKey();
  void OpenMenuByAccessKey();
  void OfferClipboard();
  void DragDateToMemo(const TopWindow& main);
  // The main window's client area on the screen.
  Rect Client(const TopWindow& main) const {
    return {main.x, main.y + main.height - mainClient_.height, mainClient_.width, mainClient_.height};
  }
  const Control& MainControl(const std::string& name) const;
  bool EndLastRun();
  int Fail(const std::string& what);
  void Note(const std::string& action);

  Options options_;
  Random random_;
  Rect mainClient_{}, helpClient_{};
  std::vector<Control> mainControls_, helpControls_;
  Xvfb xvfb_;
  X11 x11_;
  std::string display_;
  ScratchFolder folder_;
  std::string fault_;
  ProgramOnDisplay program_{x11_, folder_, &fault_};
  std::vector<ClipboardOffer> offers_ = ClipboardOffers();

  int starts_ = 0;
  bool timers_ = false;  // the last action may have started one of the toolkit's short timers
  long done_ = 0;
  long startedAfter_ = 0;
  std::vector<std::string> sinceStart_;
  long boxes_ = 0;
  std::chrono::steady_clock::time_point lastClick_{};
  int lastClickX_ = -100, lastClickY_ = -100;
};

void Monkey::Note(const std::string& action) {
  sinceStart_.push_back("#" + std::to_string(done_ + 1) + " " + action);
  if (options_.verbose) std::cout << sinceStart_.back() << std::endl;
}

bool Monkey::StartProgram() {
  ++starts_;
  startedAfter_ = done_;
  sinceStart_.clear();
  if (!program_.Start(options_.program, display_, starts_, mainClient_.height)) return false;
  Note("start #" + std::to_string(starts_));
  return true;
}

const Control& Monkey::MainControl(const std::string& name) const {
  return *std::find_if(mainControls_.begin(), mainControls_.end(),
                       [&](const Control& c) { return c.name == name; });
}

void Monkey::ClickControl(const TopWindow& window, int top, const Control& control, int button, int count) {
  const int x = window.x + control.rect.x + 1 + random_.Index(std::max(1, control.rect.width - 2));
  const int y = window.y + top + control.rect.y + 1 + random_.Index(std::max(1, control.rect.height - 2));
  // Two single clicks close together in time and place would be a double click.
  const auto now = std::chrono::steady_clock::now();
  if (count == 1 && std::abs(x - lastClickX_) < 12 && std::abs(y - lastClickY_) < 12 &&
      now - lastClick_ < std::chrono::milliseconds(800))
    std::this_thread::sleep_until(lastClick_ + std::chrono::milliseconds(800));
  const char* names[] = {"", "click", "middle click", "right click"};
  std::string what = count == 2 ? "double click" : names[button];
  Note(what + " " + control.name + " at (" + std::to_string(x - window.x) + "," +
       std::to_string(y - window.y) + ")");
  // As a window manager would: the window under the pointer takes the focus.
  if (button == 1) {
    Window under = 0;
    for (const TopWindow& w : x11_.TopWindows())
      if (!w.popup && x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height) under = w.id;
    if (under) x11_.SetFocus(under);
  }
  x11_.Click(x, y, button, count);
  lastClick_ = std::chrono::steady_clock::now();
  lastClickX_ = x;
  lastClickY_ = y;
}

void Monkey::FocusForKeys(const Scene& scene) {
  if (scene.help && scene.focus == scene.help->id) return;
  if (scene.main && scene.focus == scene.main->id) return;
  if (scene.main) x11_.SetFocus(scene.main->id);
}

void Monkey::Chord(KeySym key, const std::vector<KeySym>& modifiers) {
  if (!modifiers.empty()) {
    x11_.Hold(modifiers, true);
    Settle();
  }
  x11_.Key(key);
  x11_.Hold(modifiers, false);
}

void Monkey::TypeText() {
  const int length = 1 + random_.Index(8);
  std::u32string text;
  for (int i = 0; i < length; ++i)
    text += kTypable[static_cast<std::size_t>(random_.Index(static_cast<int>(kTypable.size())))];
  Note("type \"" + Utf8(text) + "\"");
  for (char32_t c : text) x11_.Type(c);
}

struct NamedKey {
  const char* name;
  KeySym key;
  std::vector<KeySym> modifiers;
};

void Monkey::PressSpecialKey() {
  static const std::vector<NamedKey> keys = {
      {"Return", XK_Return, {}},
      {"Enter", XK_KP_Enter, {}},
      {"Shift+Return", XK_Return, {XK_Shift_L}},
      {"Ctrl+Return", XK_Return, {XK_Control_L}},
      {"Tab", XK_Tab, {}},
      {"Shift+Tab", XK_ISO_Left_Tab, {XK_Shift_L}},
      {"BackSpace", XK_BackSpace, {}},
      {"Delete", XK_Delete, {}},
      {"Left", XK_Left, {}},
      {"Right", XK_Right, {}},
      {"Up", XK_Up, {}},
      {"Down", XK_Down, {}},
      {"Home", XK_Home, {}},
      {"End", XK_End, {}},
      {"Ctrl+Home", XK_Home, {XK_Control_L}},
      {"Ctrl+End", XK_End, {XK_Control_L}},
      {"Shift+End", XK_End, {XK_Shift_L}},
      {"Shift+Home", XK_Home, {XK_Shift_L}},
      {"Shift+Left", XK_Left, {XK_Shift_L}},
      {"Page Up", XK_Prior, {}},
      {"Page Down", XK_Next, {}},
      {"Escape", XK_Escape, {}},
      {"space", XK_space, {}},
      {"F4", XK_F4, {}},
      {"Alt+Down", XK_Down, {XK_Alt_L}},
      {"Menu", XK_Menu, {}},
  };
  const NamedKey& k = random_.Pick(keys);
  const int times = random_.Chance(20) ? 2 + random_.Index(5) : 1;
  Note(std::string("key ") + k.name + (times > 1 ? " x" + std::to_string(times) : ""));
  for (int i = 0; i < times; ++i) Chord(k.key, k.modifiers);
}

void Monkey::PressClipboardKey() {
  static const std::vector<NamedKey> keys = {
      {"Ctrl+C", XK_c, {XK_Control_L}},
      {"Ctrl+X", XK_x, {XK_Control_L}},
      {"Ctrl+V", XK_v, {XK_Control_L}},
      {"Ctrl+Z", XK_z, {XK_Control_L}},
      {"Ctrl+Shift+Z", XK_z, {XK_Control_L, XK_Shift_L}},
      {"Ctrl+Y", XK_y, {XK_Control_L}},
      {"Ctrl+A", XK_a, {XK_Control_L}},
      {"Shift+Insert", XK_Insert, {XK_Shift_L}},
      {"Ctrl+Insert", XK_Insert, {XK_Control_L}},
      {"Shift+Delete", XK_Delete, {XK_Shift_L}},
  };
  const NamedKey& k = random_.Pick(keys);
  Note(std::string("key ") + k.name);
  Chord(k.key, k.modifiers);
}

void Monkey::OpenMenuByAccessKey() {
  struct Menu {
    const char* name;
    KeySym key;
    std::vector<std::pair<const char*, KeySym>> then;
  };
  static const std::vector<Menu> menus = {
      {"Alt+F",
       XK_f,
       {{"P", XK_p}, {"X", XK_x}, {"Escape", XK_Escape}, {"Down", XK_Down}, {"Right", XK_Right}}},
      {"Alt+H",
       XK_h,
       {{"H", XK_h}, {"S", XK_s}, {"Escape", XK_Escape}, {"Down", XK_Down}, {"Left", XK_Left}}},
  };
  timers_ = true;
  const Menu& menu = random_.Pick(menus);
  const auto& [name, key] = random_.Pick(menu.then);
  Note(std::string("menu ") + menu.name + ", " + name);
  Chord(menu.key, {XK_Alt_L});
  // The menu opens, and takes the keyboard, before the next key is read.
  if (!SettleAfterTimers()) return;
  x11_.Key(key);
}

void Monkey::OfferClipboard() {
  const bool clipboard = random_.Chance(70);
  const char* which = clipboard ? "clipboard" : "primary selection";
  if (random_.Chance(20)) {
    Note(std::string(which) + ": its owner goes away");
    x11_.Disown(clipboard);
    return;
  }
  const ClipboardOffer& offer = random_.Pick(offers_);
  Note(std::string(which) + " offered by another owner: " + offer.name);
  x11_.Own(clipboard, offer.offer);
}

void Monkey::DragDateToMemo(const TopWindow& main) {
  const Rect client = Client(main);
  const Rect date = MainControl("txtDate").rect, memo = MainControl("txtTextHyouji").rect;
  const int fromX = client.x + date.x + 4 + random_.Index(120), fromY = client.y + date.y + 6;
  const int toX = client.x + memo.x + 6 + random_.Index(300),
            toY = client.y + memo.y + 6 + random_.Index(300);
  Note("drag txtDate to txtTextHyouji at (" + std::to_string(toX - main.x) + "," +
       std::to_string(toY - main.y) + ")");
  x11_.SetFocus(main.id);
  x11_.MoveTo(fromX, fromY);
  x11_.Button(1, true);
  if (!Settle()) return;
  for (int step = 1; step <= 6; ++step) {
    x11_.MoveTo(fromX + (toX - fromX) * step / 6, fromY + (toY - fromY) * step / 6);
    Pause(15);
  }
  Pause(30);
  x11_.Button(1, false);
}

void Monkey::ActOnDialog(const Scene& scene) {
  const TopWindow& box = scene.dialogs.back();
  ++boxes_;
  x11_.SetFocus(box.id);
  const std::string title = "\"" + box.title + "\"";
  // Yes a little more often than the rest, so that files get written.
  switch (random_.Index(10)) {
    case 0:
    case 1:
    case 8:
      Note("answer Yes (y) to " + title);
      x11_.Key(XK_y);
      break;
    case 2:
    case 3:
      Note("answer No (n) to " + title);
      x11_.Key(XK_n);
      break;
    case 4:
    case 5:
      Note("answer Escape to " + title);
      x11_.Key(XK_Escape);
      break;
    case 6:
      Note("answer Return to " + title);
      x11_.Key(XK_Return);
      break;
    case 7:
      Note("answer Alt+Y to " + title);
      Chord(XK_y, {XK_Alt_L});
      break;
    default: {
      // Anywhere in the box: a button, or nothing.
      const int x = box.x + random_.Index(box.width), y = box.y + random_.Index(box.height);
      Note("click " + title + " at (" + std::to_string(x - box.x) + "," + std::to_string(y - box.y) + ")");
      x11_.Click(x, y, 1);
      break;
    }
  }
}

void Monkey::ActOnPopup() {
  switch (random_.Index(4)) {
    case 0:
      Note("popup: Escape");
      x11_.Key(XK_Escape);
      break;
    case 1: {
      const int downs = random_.Index(6);
      Note("popup: Down x" + std::to_string(downs) + ", Return");
      for (int i = 0; i < downs; ++i) x11_.Key(XK_Down);
      x11_.Key(XK_Return);
      break;
    }
    case 2:
      Note("popup: Up, Return");
      x11_.Key(XK_Up);
      x11_.Key(XK_Return);
      break;
    default:
      Note("popup: Down");
      x11_.Key(XK_Down);
      break;
  }
}

void Monkey::ActOnWindows(const Scene& scene) {
  const TopWindow& main = *scene.main;
  const int top = main.height - mainClient_.height;
  // Weights of the kinds of action, in the order of the cases below.
  static const std::vector<int> weights = {22, 4, 3, 3, 2, 2, 1, 14, 14, 10, 3, 1, 4, 1, 1, 3, 1};
  int total = 0;
  for (int w : weights) total += w;
  int pick = random_.Index(total);
  std::size_t kind = 0;
  while (pick >= weights[kind]) pick -= weights[kind++];
  // The help window takes some of the actions while it is open.
  const bool helpRoll = random_.Chance(25);
  const bool onHelp = scene.help && helpRoll;
  const TopWindow& window = onHelp ? *scene.help : main;
  const int windowTop = onHelp ? 0 : top;
  const std::vector<Control>& controls = onHelp ? helpControls_ : mainControls_;
  switch (kind) {
    case 0:
      ClickControl(window, windowTop, random_.PickControl(controls), 1, 1);
      break;
    case 1: {
      // Anywhere: on a control, between controls, on the labels.
      const Control anywhere{"the window", {0, -windowTop, window.width, window.height}, Kind::kButton};
      ClickControl(window, windowTop, anywhere, 1, 1);
      break;
    }
    case 2:
      ClickControl(window, windowTop, random_.Pick(controls), 3, 1);
      break;
    case 3: {
      const Control& c = onHelp ? controls[0] : mainControls_[static_cast<std::size_t>(1 + random_.Index(2))];
      ClickControl(window, windowTop, random_.Chance(70) ? c : random_.Pick(controls), 1, 2);
      break;
    }
    case 4: {
      std::vector<Control> texts;
      for (const Control& c : controls)
        if (c.kind == Kind::kText || c.kind == Kind::kCombo || c.kind == Kind::kDate) texts.push_back(c);
      ClickControl(window, windowTop, random_.Pick(texts), 2, 1);
      break;
    }
    case 5: {
      const Control& c = random_.Pick(controls);
      const bool up = random_.Chance(50);
      const int x = window.x + c.rect.x + c.rect.width / 2,
                y = window.y + windowTop + c.rect.y + c.rect.height / 2;
      Note(std::string("wheel ") + (up ? "up" : "down") + " on " + c.name);
      x11_.Click(x, y, up ? 4 : 5);
      break;
    }
    case 6:
      DragDateToMemo(main);
      break;
    case 7:
      FocusForKeys(scene);
      TypeText();
      break;
    case 8:
      FocusForKeys(scene);
      PressSpecialKey();
      break;
    case 9:
      FocusForKeys(scene);
      PressClipboardKey();
      break;
    case 10:
      x11_.SetFocus(main.id);
      OpenMenuByAccessKey();
      break;
    case 11: {
      const int x = main.x + 4 + random_.Index(120), y = main.y + random_.Index(std::max(1, top));
      timers_ = true;
      Note("click the menu bar at (" + std::to_string(x - main.x) + "," + std::to_string(y - main.y) + ")");
      x11_.SetFocus(main.id);
      x11_.Click(x, y, 1);
      break;
    }
    case 12:
      if (scene.help) {
        ClickControl(*scene.help, 0, random_.Pick(helpControls_), 1, 1);
      } else {
        timers_ = true;
        Note("menu Alt+H, H");
        x11_.SetFocus(main.id);
        Chord(XK_h, {XK_Alt_L});
        if (!SettleAfterTimers()) return;
        x11_.Key(XK_h);
      }
      break;
    case 13:
      if (scene.help) {
        Note("close the help window through its frame");
        x11_.CloseThroughFrame(scene.help->id);
      } else {
        timers_ = true;
        Note("menu Alt+H, S");
        x11_.SetFocus(main.id);
        Chord(XK_h, {XK_Alt_L});
        if (!SettleAfterTimers()) return;
        x11_.Key(XK_s);
      }
      break;
    case 14:
      if (random_.Chance(40)) {
        Note("close the main window through its frame");
        x11_.CloseThroughFrame(main.id);
      } else {
        Note("wait for the clock");
        Pause(1100);
      }
      break;
    case 15:
      OfferClipboard();
      break;
    default:
      FocusForKeys(scene);
      timers_ = true;
      Note("key Alt+Y");
      Chord(XK_y, {XK_Alt_L});
      break;
  }
}

std::string Monkey::Windows(const Scene& scene) {
  std::string seen;
  for (const TopWindow& d : scene.dialogs) seen += " box \"" + d.title + "\"";
  for (const TopWindow& p : scene.popups)
    seen += " popup " + std::to_string(p.width) + "x" + std::to_string(p.height);
  if (scene.help) seen += " help";
  return seen;
}

std::string Monkey::Signature(const Scene& scene) {
  std::string seen = Windows(scene);
  seen += scene.focus == program_.main()                ? " focus main"
          : scene.help && scene.focus == scene.help->id ? " focus help"
                                                        : " focus other";
  return seen;
}

void Monkey::Act(const Scene& scene) {
  if (options_.verbose) {
    std::cout << "  seen:" << Signature(scene) << std::endl;
  }
  // Message boxes answer a key after 100 ms, menus flash the chosen item for
  // 80 ms, and a drop-down list ignores clicks for 400 ms after it opens:
  // waiting those out keeps a replay on the same course.
  timers_ = !scene.dialogs.empty() || !scene.popups.empty();
  if (!scene.popups.empty()) program_.WaitOut(450);
  // Drawn whatever the scene, so that each draw below means the same in a
  // replay that sees a box a moment later.
  const bool answer = random_.Chance(85), onPopup = random_.Chance(40);
  if (!scene.dialogs.empty() && answer)
    ActOnDialog(scene);
  else if (!scene.popups.empty() && onPopup)
    ActOnPopup();
  else
    ActOnWindows(scene);
}

bool Monkey::EndLastRun() {
  // Escape what is open, then close the main window through its frame; a
  // box the close raises is escaped in turn.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  bool closed = false;
  while (program_.Alive() && std::chrono::steady_clock::now() < end) {
    const Scene scene = program_.Look();
    if (!scene.dialogs.empty() || !scene.popups.empty()) {
      if (!scene.dialogs.empty()) x11_.SetFocus(scene.dialogs.back().id);
      Note("finish: Escape");
      x11_.Key(XK_Escape);
      SettleAfterTimers();
    } else if (!closed && scene.main) {
      Note("finish: close the main window through its frame");
      x11_.CloseThroughFrame(program_.main());
      closed = true;
      SettleAfterTimers();
    } else {
      program_.WaitForEnd(200);
    }
    if (!fault_.empty()) return false;
  }
  if (program_.Alive()) {
    fault_ = "the program did not end after its main window was closed";
    return false;
  }
  return true;
}

int Monkey::Fail(const std::string& what) {
  std::cout << "monkey: FAILED: " << what << "\n"
            << "seed " << options_.seed << ", " << options_.actions << " actions; start #" << starts_
            << " began after action " << startedAfter_ << "\n"
            << "actions since that start:\n";
  for (const std::string& line : sinceStart_) std::cout << "  " << line << "\n";
  const fs::path log = folder_.LogOf(starts_);
  std::deque<std::string> tail;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    tail.push_back(line);
    if (tail.size() > 80) tail.pop_front();
  }
  std::cout << "the program said (" << log.string() << ", last " << tail.size() << " lines):\n";
  for (const std::string& line : tail) std::cout << "  " << line << "\n";
  std::cout << "work folder kept: " << folder_.work().string() << "\n"
            << "replay: ./scripts/monkey " << options_.actions << " " << options_.seed << "\n"
            << "     or: " << fs::read_symlink("/proc/self/exe").string() << " --program " << options_.program
            << " --readme " << options_.readme << " --layout " << options_.layout << " --actions "
            << options_.actions << " --seed " << options_.seed << std::endl;
  program_.Kill();
  return 1;
}

int Monkey::Run() {
  std::string why;
  if (!ReadLayout(options_.layout, "main", kMainRoles, &mainClient_, &mainControls_, &why) ||
      !ReadLayout(options_.layout, "help", kHelpRoles, &helpClient_, &helpControls_, &why)) {
    std::cout << "monkey: " << why << std::endl;
    return 2;
  }
  if (!folder_.Prepare(options_.work, options_.readme, &why)) {
    std::cout << "monkey: " << why << std::endl;
    return 1;
  }
  if (!SandboxHolds(folder_.scratch().string(), folder_.work().parent_path().string(), &why)) {
    std::cout << "SKIPPED: the program's writes cannot be kept inside its scratch folder: " << why
              << std::endl;
    fs::remove_all(folder_.work());
    return 77;
  }
  if (!xvfb_.Start(&display_, &why) || !x11_.Open(display_, &why)) {
    std::cout << "SKIPPED: " << why << std::endl;
    fs::remove_all(folder_.work());
    return 77;
  }
  const auto began = std::chrono::steady_clock::now();
  while (true) {
    if (!StartProgram()) return Fail(fault_.empty() ? DescribeEnd(program_.status()) : fault_);
    while (done_ < options_.actions) {
      Scene scene = program_.Look();
      if (!scene.main) {
        if (!Settle() && !program_.ended()) return Fail(fault_);
        if (program_.ended()) break;
        continue;
      }
      random_ = Random::ForAction(options_.seed, done_);
      Act(scene);
      ++done_;
      if (!(timers_ ? SettleAfterTimers() : Settle())) break;
      // A window that opened, closed or took the focus starts the toolkit's
      // 100 ms focus timer.
      if (!timers_ && Windows(program_.Look()) != Windows(scene) && !SettleAfterTimers()) break;
      if (!xvfb_.Alive()) return Fail("Xvfb ended");
    }
    if (!fault_.empty()) return Fail(fault_);
    if (!program_.ended() && done_ >= options_.actions && !EndLastRun()) return Fail(fault_);
    if (program_.ended() || !program_.Alive()) {
      const int status = program_.status();
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail(DescribeEnd(status));
      if (!folder_.Check(&fault_)) return Fail(fault_);
    }
    if (done_ >= options_.actions) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout << "monkey: seed " << options_.seed << ": " << done_ << " actions, " << starts_ << " starts, "
            << boxes_ << " boxes answered, " << folder_.filesChecked() << " memo file checks, "
            << static_cast<int>(seconds) << " s (" << program_.waitedMs() / 1000
            << " s of them waiting out timers): no fault" << std::endl;
  if (options_.work.empty()) fs::remove_all(folder_.work());
  return 0;
}

}  // namespace
}  // namespace mivona::monkey

int main(int argc, char** argv) {
  mivona::monkey::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "monkey: " << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--program")
      options.program = value();
    else if (arg == "--readme")
      options.readme = value();
    else if (arg == "--layout")
      options.layout = value();
    else if (arg == "--actions")
      options.actions = std::stol(value());
    else if (arg == "--seed")
      options.seed = std::stoull(value());
    else if (arg == "--work")
      options.work = value();
    else if (arg == "--verbose")
      options.verbose = true;
    else {
      std::cerr << "usage: monkey --program PATH --readme PATH --layout PATH [--actions N] [--seed S] "
                   "[--work DIR] [--verbose]\n";
      return 2;
    }
  }
  if (options.program.empty() || options.readme.empty() || options.layout.empty()) {
    std::cerr << "monkey: --program, --readme and --layout are needed\n";
    return 2;
  }
  options.program = std::filesystem::absolute(options.program).string();
  return mivona::monkey::Monkey(options).Run();
}
