#pragma once

#include <string>

#include "core/dialogs.h"

namespace mivona {

inline constexpr char kHelpFileName[] = "Readme.txt";

// The help window's Load: the help file's lines, each ended by CR LF. When
// the file cannot be read, says so and gives what was read (nothing).
std::u16string LoadHelpText(Dialogs& dialogs, const std::string& path = kHelpFileName);

}  // namespace mivona
