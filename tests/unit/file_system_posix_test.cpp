// The state folder on Linux, as the XDG base directory rules name it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "files/file_system.h"
#include "support/test_support.h"

namespace mivona {
namespace {
// Where the state folder is found: $XDG_STATE_HOME when it is a whole
// path, else ~/.local/state.
TEST(StateFolder, IsXdgStateHomeOrLocalStateInHome) {
  struct Case {
    const char* xdgStateHome;  // nullptr: not set
    const char* home;
    std::string folder;
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string keptState = savedState ? savedState : "", keptHome = savedHome ? savedHome : "";
  for (const Case& c : {Case{"/var/state", "/home/a", "/var/state/mivona"},
                        Case{nullptr, "/home/a", "/home/a/.local/state/mivona"},
                        Case{"", "/home/a", "/home/a/.local/state/mivona"},
                        Case{"relative/state", "/home/a", "/home/a/.local/state/mivona"}}) {
    if (c.xdgStateHome)
      ::setenv("XDG_STATE_HOME", c.xdgStateHome, 1);
    else
      ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(UserStateFolder(), c.folder) << (c.xdgStateHome ? c.xdgStateHome : "not set");
  }
  ::unsetenv("XDG_STATE_HOME");
  ::unsetenv("HOME");
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(UserStateFolder(), std::string(user->pw_dir) + "/.local/state/mivona");
  if (savedState) ::setenv("XDG_STATE_HOME", keptState.c_str(), 1);
  if (savedHome) ::setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
}  // namespace mivona
