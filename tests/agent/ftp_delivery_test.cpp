/*
 * Runs the FTP delivery code against a test server on the local machine and compares the
 * transferred files byte by byte. Sites prepares a remote and a local directory; a test then opens
 * a target, gets or puts files in the directory the target chose, and closes. After a failure,
 * last_error must explain it without giving away a password. The retry helpers are tested apart,
 * with a counting function in place of a transfer.
 */
#include "agent/network/ftp_delivery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ftp_server.h"
#include "tests/support/temp_dir.h"

namespace agent::network {
namespace {

namespace fs = std::filesystem;
using test_support::FtpServer;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// The login directory and "inv" each hold a where.ini that tells them apart.
struct Sites {
  Sites() {
    fs::create_directories(remote.path() / "inv");
    WriteBytes(remote.File("where.ini"), "login directory");
    WriteBytes((remote.path() / "inv" / "where.ini").string(), "inv");
  }
  // The credentials must bring their own closing "@"; an empty string gives an anonymous target.
  // The rest holds directory and port.
  std::string Target(const std::string& credentials, const std::string& rest) const {
    return "ftp://" + credentials + "127.0.0.1" + rest;
  }
  TempDir remote;
  TempDir local;
  // Must stay declared after remote, whose path it serves; it is also destroyed before that
  // directory.
  FtpServer server{remote.path()};
};

TEST(FtpDelivery, FtpOpenConnectsWhereTheTargetSays) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  const std::string port = std::to_string(sites.server.port());
  const std::string login = std::string(FtpServer::kUser) + ":" + FtpServer::kPassword + "@";
  struct Case {
    const char* name;
    std::string target;
    std::string where;  // the where.ini seen after opening; empty when opening fails
  };
  // The port belongs at the very end, after the directory, unlike in an ordinary URL. Written
  // right after the host it makes opening fail, with or without a directory.
  const std::vector<Case> cases = {
      {"port after the directory", sites.Target(login, "/inv:" + port), "inv"},
      {"anonymous", sites.Target("", "/inv:" + port), "inv"},
      // "x" does not exist on the server: entering it would fail.
      {"one-character directory stays in the login directory", sites.Target(login, "/x:" + port), "login directory"},
      {"empty directory", sites.Target(login, "/:" + port), "login directory"},
      {"port after the host", sites.Target(login, ":" + port), ""},
      {"port after the host and a directory", sites.Target(login, ":" + port + "/inv"), ""},
      // Read as a number's leading digits, this would reach the server.
      {"port with trailing junk", sites.Target(login, "/inv:" + port + "x"), ""},
      {"missing directory", sites.Target(login, "/absent:" + port), ""},
      {"wrong password", sites.Target(std::string(FtpServer::kUser) + ":Wr0ngPw@", "/inv:" + port), ""},
      // The password ends at its "@"; the rest becomes the host and must not show either.
      {"password with \"@\"", sites.Target(std::string(FtpServer::kUser) + ":Wr0ngPw@Hidden@", "/inv:" + port), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = platform::CreateFtpClient();
    FtpDelivery delivery(*client);
    const bool opened = delivery.FtpOpen(c.target);
    ASSERT_EQ(opened, !c.where.empty()) << delivery.last_error().Text();
    if (opened) {
      // Successful cases reuse this local file, so each download has to replace the copy left by
      // the one before.
      const std::string local = sites.local.File("where.ini");
      ASSERT_TRUE(delivery.FtpGet("where.ini", local)) << delivery.last_error().Text();
      EXPECT_EQ(ReadBytes(local), c.where);
    } else {
      const std::string error = delivery.last_error().Text();
      EXPECT_FALSE(error.empty());
      // All three secrets are searched for in each failing case, including "Hidden", which lies
      // after the first "@" and would be taken for part of the host.
      for (const std::string& secret :
           {std::string(FtpServer::kPassword), std::string("Wr0ngPw"), std::string("Hidden")}) {
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
      }
    }
    // Also reached after a failed open, so closing must be possible without a connection.
    delivery.FtpClose();
  }
}

TEST(FtpDelivery, DownloadsAndUploadsInTheTargetDirectory) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  // Line ends, bytes above 0x7F and a closing zero byte would each show a transfer in text mode or
  // one that stops at a zero. The zero is appended as a separate string because one inside the
  // literal would end it.
  const std::string config = std::string("[Main]\r\nServer=\xCF\xD0\xCE\xC4\r\n") + std::string(1, '\0');
  WriteBytes((sites.remote.path() / "inv" / "agent.ini").string(), config);
  auto client = platform::CreateFtpClient();
  FtpDelivery delivery(*client);
  ASSERT_TRUE(delivery.FtpOpen(sites.Target("", "/inv:" + std::to_string(sites.server.port()))))
      << delivery.last_error().Text();

  const std::string local = sites.local.File("agent.ini");
  ASSERT_TRUE(delivery.FtpGet("agent.ini", local)) << delivery.last_error().Text();
  EXPECT_EQ(ReadBytes(local), config);

  // The local copy is changed first, so the uploaded file cannot be mistaken for the downloaded
  // content, and it is stored under a name of its own.
  WriteBytes(local, config + "Changed=1\r\n");
  ASSERT_TRUE(delivery.FtpPut(local, "PC-17.inf")) << delivery.last_error().Text();
  EXPECT_EQ(ReadBytes((sites.remote.path() / "inv" / "PC-17.inf").string()), config + "Changed=1\r\n");

  EXPECT_FALSE(delivery.FtpGet("missing.ini", local));
  EXPECT_FALSE(delivery.last_error().message.empty());
  delivery.FtpClose();
}

TEST(FtpDelivery, RetriesStopAtTheFirstSuccess) {
  struct Case {
    const char* name;
    std::function<bool(const std::function<bool()>&)> retry;
    int succeeds_at;  // 0: never
    int calls;
    bool result;
  };
  // A download is tried at most four times and an upload three, so an upload that would succeed on
  // the fourth call fails after three.
  const std::vector<Case> cases = {
      {"download, first try", DownloadWithRetries, 1, 1, true}, {"download, last try", DownloadWithRetries, 4, 4, true},
      {"download, never", DownloadWithRetries, 0, 4, false},    {"upload, first try", UploadWithRetries, 1, 1, true},
      {"upload, last try", UploadWithRetries, 3, 3, true},      {"upload, too late", UploadWithRetries, 4, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    // True on one call alone. A helper that went on after a success would show in the call count;
    // 0 is never reached because counting starts at 1.
    const bool result = c.retry([&] { return ++calls == c.succeeds_at; });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace agent::network
