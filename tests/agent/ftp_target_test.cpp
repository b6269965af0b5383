#include "agent/network/ftp_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace agent::network {
namespace {

TEST(FtpTarget, IsFtpTargetWhenTheTextStartsWithTheSchemeInAnyCase) {
  struct Case {
    std::string text;
    bool ftp;
  };
  const std::vector<Case> cases = {
      {"ftp://server", true}, {"FTP://server", true}, {"fTp://", true},         {"\\\\server\\inv", false},
      {"C:\\inv", false},     {"ftp:/server", false}, {" ftp://server", false}, {"ftp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsFtpTarget(c.text), c.ftp);
  }
}

TEST(FtpTarget, ParseFtpTargetSplitsThePartsByTheAgentsRules) {
  struct Case {
    std::string text;
    std::string host, directory, user, password;
    int port;
    bool port_valid;
  };
  const std::string anonymous = kAnonymousUser;
  const std::string mail = kAnonymousPassword;
  const std::vector<Case> cases = {
      {"ftp://ivan:pw@srv/inv/cfg:2121", "srv", "inv/cfg", "ivan", "pw", 2121, true},
      {"FtP://srv", "srv", "", anonymous, mail, 21, true},
      {"ftp://ivan@srv/inv", "srv", "inv", "ivan", mail, 21, true},
      {"ftp://ivan:a:b@srv", "srv", "", "ivan", "a:b", 21, true},
      // The first "@" ends the credentials; the rest of the password joins the host.
      {"ftp://ivan:p@ss@srv/inv", "ss@srv", "inv", "ivan", "p", 21, true},
      // A port after the host is no port: the host name will not resolve.
      {"ftp://srv:2121", "srv:2121", "", anonymous, mail, 21, true},
      {"ftp://srv:2121/inv", "srv:2121", "inv", anonymous, mail, 21, true},
      {"ftp://srv/x", "srv", "x", anonymous, mail, 21, true},
      {"ftp://srv/:2121", "srv", "", anonymous, mail, 2121, true},
      {"ftp://srv/", "srv", "", anonymous, mail, 21, true},
      // A "/" right after the scheme does not start a directory.
      {"ftp:///inv", "/inv", "", anonymous, mail, 21, true},
      {"ftp://srv/inv:21x", "srv", "inv", anonymous, mail, 21, false},
      {"ftp://srv/inv:", "srv", "inv", anonymous, mail, 21, false},
      {"ftp://srv/inv:0", "srv", "inv", anonymous, mail, 21, false},
      {"ftp://srv/inv:65536", "srv", "inv", anonymous, mail, 21, false},
      {"ftp://srv/inv:99999999999999999999", "srv", "inv", anonymous, mail, 21, false},
      {"ftp://srv/inv:-21", "srv", "inv", anonymous, mail, 21, false},
      {"ftp://srv/inv:65535", "srv", "inv", anonymous, mail, 65535, true},
      {"ftp://srv/a:1/b:2", "srv", "a", anonymous, mail, 21, false},
      {"ftp://srv/\xCE\xF2\xF7\xB8\xF2\xFB", "srv", "\xCE\xF2\xF7\xB8\xF2\xFB", anonymous, mail, 21, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FtpTarget target = ParseFtpTarget(c.text);
    EXPECT_EQ(target.host, c.host);
    EXPECT_EQ(target.directory, c.directory);
    EXPECT_EQ(target.user, c.user);
    EXPECT_EQ(target.password, c.password);
    EXPECT_EQ(target.port_valid, c.port_valid);
    if (c.port_valid) {
      EXPECT_EQ(target.port, c.port);
    }
  }
}

TEST(FtpTarget, MaskFtpPasswordHidesExactlyThePassword) {
  struct Case {
    std::string text, masked;
  };
  const std::vector<Case> cases = {
      {"ftp://ivan:secret@srv/inv:2121", "ftp://ivan:******@srv/inv:2121"},
      {"FTP://ivan:a:b@srv", "FTP://ivan:***@srv"},
      {"ftp://ivan:p@ss@srv", "ftp://ivan:*@ss@srv"},
      {"ftp://ivan@srv/inv:2121", "ftp://ivan@srv/inv:2121"},
      {"ftp://srv/inv:2121", "ftp://srv/inv:2121"},
      {"\\\\srv\\inv:x@y", "\\\\srv\\inv:x@y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MaskFtpPassword(c.text), c.masked);
  }
}

}  // namespace
}  // namespace agent::network
