/*
 * Reads a whitespace-separated layout table and returns, for one window, its client rectangle and
 * one Control per requested role. Every line for that window is first loaded into a map by name. A
 * lookup helper then fills the client area and each role in the given order, and stops with a
 * reason at the first name the table lacks.
 */
#include "monkey_layout.h"

#include <fstream>
#include <map>
#include <sstream>

namespace mivona::monkey {

bool ReadLayout(const std::string& table, const std::string& window, const std::vector<ControlRole>& roles,
                Rect* client, std::vector<Control>* controls, std::string* why) {
  std::ifstream in(table);
  if (!in) {
    *why = "cannot read the layout table " + table;
    return false;
  }
  std::map<std::string, Rect> places;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string of, name;
    Rect rect{};
    // Lines with fewer than six fields, non-numeric coordinates or another window's name are
    // skipped silently, and a repeated name keeps the rectangle from its last line.
    if (fields >> of >> name >> rect.x >> rect.y >> rect.width >> rect.height && of == window)
      places[name] = rect;
  }
  auto place = [&](const std::string& name, Rect* rect) {
    const auto found = places.find(name);
    if (found == places.end()) {
      *why = "the layout table " + table + " has no " + window + " " + name;
      return false;
    }
    *rect = found->second;
    return true;
  };
  if (!place("client", client)) return false;
  // Cleared only after the client area is found; a role missing later leaves the controls found so
  // far in the vector.
  controls->clear();
  for (const ControlRole& role : roles) {
    Control control{role.name, {}, role.kind, role.weight};
    if (!place(role.name, &control.rect)) return false;
    controls->push_back(control);
  }
  return true;
}

}  // namespace mivona::monkey
