// The desktop client's --bind option, taken out of its command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irc/net/bind_address.h"

namespace {

using qv::irc::takeBindOption;

// The option may stand anywhere after the program name, in either spelling. A missing, non-IP or
// repeated address gives an error and no address.
TEST(BindOption, IsTakenOutAndTheRestIsLeftInOrder) {
  struct Case {
    // On rows with an error, rest stays empty and is not compared, so the state of args after a
    // failure is left open.
    std::vector<std::string> args, rest;
    std::optional<std::string> address;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"quorvanta"}, {"quorvanta"}, std::nullopt, ""},
      {{"quorvanta", "game.qvnt"}, {"quorvanta", "game.qvnt"}, std::nullopt, ""},
      {{"quorvanta", "--bind", "127.0.0.2"}, {"quorvanta"}, "127.0.0.2", ""},
      {{"quorvanta", "--bind=127.0.0.3", "game.qvnt"}, {"quorvanta", "game.qvnt"}, "127.0.0.3", ""},
      {{"quorvanta", "game.qvnt", "--bind", "::1"}, {"quorvanta", "game.qvnt"}, "::1", ""},
      // the program name is never an option
      {{"--bind", "x.qvnt"}, {"--bind", "x.qvnt"}, std::nullopt, ""},
      {{"quorvanta", "--bind"}, {}, std::nullopt, "--bind needs an address"},
      {{"quorvanta", "--bind", "localhost"}, {}, std::nullopt, "--bind must be an IP address, got localhost"},
      {{"quorvanta", "--bind=", "g.qvnt"}, {}, std::nullopt, "--bind must be an IP address, got "},
      {{"quorvanta", "--bind", "127.0.0.2", "--bind=127.0.0.3"}, {}, std::nullopt, "--bind given twice"},
  };
  for (const Case& c : cases) {
    // takeBindOption edits the vector it is given, so it gets a copy; the row's own args stay
    // whole for the failure messages, and back() is valid because no row is empty.
    std::vector<std::string> args = c.args;
    std::string error;
    const auto address = takeBindOption(args, error);
    EXPECT_EQ(address, c.address) << c.args.back();
    EXPECT_EQ(error, c.error) << c.args.back();
    if (c.error.empty()) {
      EXPECT_EQ(args, c.rest) << c.args.back();
    }
  }
}

}  // namespace
