#pragma once

#include <string>
#include <vector>

namespace mivona::monkey {

struct Rect {
  int x, y, width, height;
};

enum class Kind { kButton, kText, kCombo, kList, kCheck, kDate, kDrives };

struct Control {
  std::string name;
  Rect rect;  // in pixels inside the window's client area
  Kind kind;
  int weight = 1;  // how often a click picks it
};

// What the driver does with a control of the program's, known by its name.
struct ControlRole {
  const char* name;
  Kind kind;
  int weight = 1;
};

// A window's client area and the controls of roles, in that order, placed
// as the layout table that the build writes from the program's own layout
// says (tools/layout_table.cpp: "WINDOW NAME LEFT TOP WIDTH HEIGHT" a line,
// "client" for the client area). False, with why, when it lacks one of them.
bool ReadLayout(const std::string& table, const std::string& window, const std::vector<ControlRole>& roles,
                Rect* client, std::vector<Control>* controls, std::string* why);

}  // namespace mivona::monkey
