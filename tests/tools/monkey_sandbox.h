#pragma once

#include <string>

namespace mivona::monkey {

// Turns the calling process's view of every file system read-only, except
// the folder `writable` and what lies below it: a private mount namespace
// (with a user namespace when not root). For a child between fork and exec.
bool EnterSandbox(const std::string& writable, std::string* why);

// Runs a child that enters the sandbox and tries to create a file in
// writable and in places outside it; true when only writable takes one.
bool SandboxHolds(const std::string& writable, const std::string& outside, std::string* why);

}  // namespace mivona::monkey
