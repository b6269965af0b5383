/*
 * Runs the FTP client against a small server on the loopback interface and compares what lands in
 * the server's folder and in a local one. Most tests start their own pair of folders and server,
 * connect, transfer and then look at the files directly on disk. The failure tests check that
 * refused logins, odd host names, missing files and lost connections give an error and leave the
 * files as they were.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/ftp_client.h"
#include "shared/text/codepage.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using shared::Status;
using shared::text::Ru;
using test_support::FolderEntries;
using test_support::FtpServer;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// A numeric address, so no name lookup is involved.
constexpr char kHost[] = "127.0.0.1";

// Bytes an ASCII-mode transfer or a text stream would change: NUL, CR LF, a lone LF,
// cp1251 letters, 0xFF.
const std::string kBinary = std::string("[Main]\r\nA=\0\n", 12) + "\xC0\xDF\xE0\xFF\x98\r\n";

// A server folder and a local folder, with the server running on the first.
struct Sites {
  TempDir remote;
  TempDir local;
  // Has to stay below remote: members are built in order, and the server's initializer reads
  // remote.path(). Destruction goes the other way, so the server ends before its folder is
  // deleted.
  FtpServer server{remote.path()};
};

// A port that refuses connections: bound, so nobody else takes it, but not listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in this zeroed address, which asks the kernel for any free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      // getsockname has filled in the port the kernel chose, in network byte order. When a call
      // fails port_ stays 0, and the tests assert against that before they use it.
      port_ = ntohs(address.sin_port);
    }
  }
  // The socket stays open for the object's whole life, so the object has to outlive the connection
  // attempt it is meant for.
  ~RefusingPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CurlFtpClient, ConnectLogsInAndEntersOnlyAnExistingDirectory) {
  Sites sites;
  // A port of 0 means there is no server to talk to. Without this check the cases that expect a
  // failure would pass for the wrong reason.
  ASSERT_NE(sites.server.port(), 0);
  fs::create_directories(sites.remote.path() / "inv" / "cfg");
  struct Case {
    const char* name;
    std::string user, password, directory;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"user", FtpServer::kUser, FtpServer::kPassword, "", true},
      {"anonymous", "anonymous", "someone@localhost", "", true},
      {"directory", FtpServer::kUser, FtpServer::kPassword, "inv", true},
      {"nested directory in one step", FtpServer::kUser, FtpServer::kPassword, "inv/cfg", true},
      {"wrong password", FtpServer::kUser, "wrong", "", false},
      {"unknown user", "nobody", FtpServer::kPassword, "", false},
      {"missing directory", FtpServer::kUser, FtpServer::kPassword, "absent", false},
      {"missing nested directory", FtpServer::kUser, FtpServer::kPassword, "inv/absent", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case, so no login or directory carries over from the one before.
    auto client = CreateFtpClient();
    const Status status = client->Connect(kHost, sites.server.port(), c.user, c.password, c.directory);
    EXPECT_EQ(status.ok(), c.ok) << status.error().Text();
  }
}

TEST(CurlFtpClient, ErrorNamesTheHostButNeverThePassword) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  // Unlike any other text in the test, so finding it in the message could only mean that the
  // password leaked into it.
  const std::string password = "Top-Secret-77";
  auto client = CreateFtpClient();
  const Status status = client->Connect(kHost, sites.server.port(), FtpServer::kUser, password, "");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().Text().find(kHost), std::string::npos) << status.error().Text();
  EXPECT_EQ(status.error().Text().find(password), std::string::npos) << status.error().Text();
}

TEST(CurlFtpClient, ConnectFailsWhenNothingListens) {
  const RefusingPort refusing;
  ASSERT_NE(refusing.port(), 0);
  auto client = CreateFtpClient();
  EXPECT_FALSE(client->Connect(kHost, refusing.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
}

TEST(CurlFtpClient, ConnectRefusesHostsThatWouldChangeTheUrl) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  const std::string port = std::to_string(sites.server.port());
  // Each would reach the running server if it were pasted into a URL as it is.
  for (const std::string& host : {std::string(kHost) + ":" + port, "x@" + std::string(kHost), std::string()}) {
    SCOPED_TRACE(host);
    auto client = CreateFtpClient();
    EXPECT_FALSE(client->Connect(host, sites.server.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
  }
}

TEST(CurlFtpClient, GetAndPutKeepBytesAndNamesUnchanged) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  // The server takes names as cp1251 bytes, so a client that sent UTF-8 or left a
  // name unescaped would make a different file there.
  const std::string directory = Ru("Отдел кадров");
  // The client is given names as cp1251 bytes, while the test looks for the same names in UTF-8 on
  // disk, so each path is converted before it is used.
  const fs::path remote_folder = sites.remote.path() / shared::text::Cp1251ToUtf8(directory);
  fs::create_directories(remote_folder);
  auto client = CreateFtpClient();
  ASSERT_TRUE(client->Connect(kHost, sites.server.port(), FtpServer::kUser, FtpServer::kPassword, directory).ok());

  // The last name holds characters with a meaning in a URL: a percent sign starts an escape, "#" a
  // fragment, and ";" sets off parameters. A space and non-Latin letters are covered as well.
  for (const std::string& name : {std::string("tux.ini"), Ru("конфиг №1.ini"), std::string("50% #1;a=b.ini")}) {
    SCOPED_TRACE(name);
    const fs::path on_server = remote_folder / shared::text::Cp1251ToUtf8(name);
    // The content ends with the file's name, so each round expects different bytes and a got.ini
    // left from the round before cannot pass for a new download.
    WriteBytes(on_server.string(), kBinary + name);
    const std::string local = sites.local.File("got.ini");
    const Status got = client->Get(name, local);
    ASSERT_TRUE(got.ok()) << got.error().Text();
    EXPECT_EQ(ReadBytes(local), kBinary + name);

    // With the server's copy gone, Put has to create the file itself, and the different ending
    // shows that these are the uploaded bytes.
    fs::remove(on_server);
    WriteBytes(local, kBinary + "sent");
    const Status put = client->Put(local, name);
    ASSERT_TRUE(put.ok()) << put.error().Text();
    EXPECT_EQ(ReadBytes(on_server.string()), kBinary + "sent");
  }
}

TEST(CurlFtpClient, GetReplacesAnExistingLocalFile) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  WriteBytes(sites.remote.File("tux.ini"), "new");
  const std::string local = sites.local.File("tux.ini");
  // Longer than the new content, so writing over it without cutting it off would leave a visible
  // tail.
  WriteBytes(local, "old content, longer than the new one");
  auto client = CreateFtpClient();
  ASSERT_TRUE(client->Connect(kHost, sites.server.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
  ASSERT_TRUE(client->Get("tux.ini", local).ok());
  EXPECT_EQ(ReadBytes(local), "new");
  // The folder must hold just the one file, with no temporary left beside it.
  EXPECT_EQ(FolderEntries(sites.local.path()), std::vector<std::string>{"tux.ini"});
}

TEST(CurlFtpClient, FailedGetLeavesTheLocalFolderAsItWas) {
  struct Case {
    const char* name;
    bool local_exists;
  };
  // Both starting states matter: a failed download must not create an empty file, and it must not
  // damage one that was already there.
  for (const Case& c : std::vector<Case>{{"no local file", false}, {"existing local file", true}}) {
    SCOPED_TRACE(c.name);
    Sites sites;
    ASSERT_NE(sites.server.port(), 0);
    const std::string local = sites.local.File("tux.ini");
    if (c.local_exists) WriteBytes(local, kBinary);
    auto client = CreateFtpClient();
    ASSERT_TRUE(client->Connect(kHost, sites.server.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
    EXPECT_FALSE(client->Get("missing.ini", local).ok());
    const std::vector<std::string> expected =
        c.local_exists ? std::vector<std::string>{"tux.ini"} : std::vector<std::string>{};
    EXPECT_EQ(FolderEntries(sites.local.path()), expected);
    if (c.local_exists) {
      EXPECT_EQ(ReadBytes(local), kBinary);
    }
  }
}

TEST(CurlFtpClient, TransfersFailWhenNotConnected) {
  const TempDir local;
  WriteBytes(local.File("tux.ini"), "x");
  auto client = CreateFtpClient();
  // This client has not connected yet, so both directions have to report an error. The file to
  // send does exist, so Put cannot fail for want of it.
  EXPECT_FALSE(client->Get("tux.ini", local.File("got.ini")).ok());
  EXPECT_FALSE(client->Put(local.File("tux.ini"), "tux.ini").ok());

  // A failed connect must not leave the previous connection usable either.
  const RefusingPort refusing;
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  // The file is there and the server keeps running, so the Get below would succeed if the client
  // still used its first connection.
  WriteBytes(sites.remote.File("tux.ini"), "x");
  ASSERT_TRUE(client->Connect(kHost, sites.server.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
  // The same client connects again, now to the port that refuses. Only the second attempt may
  // count for the transfer that follows.
  ASSERT_FALSE(client->Connect(kHost, refusing.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
  EXPECT_FALSE(client->Get("tux.ini", local.File("got.ini")).ok());
}

TEST(CurlFtpClient, PutFailsWhenTheLocalFileIsMissing) {
  Sites sites;
  ASSERT_NE(sites.server.port(), 0);
  auto client = CreateFtpClient();
  ASSERT_TRUE(client->Connect(kHost, sites.server.port(), FtpServer::kUser, FtpServer::kPassword, "").ok());
  EXPECT_FALSE(client->Put(sites.local.File("missing.ini"), "tux.ini").ok());
  // The failed upload must not leave an empty file on the server either.
  EXPECT_TRUE(FolderEntries(sites.remote.path()).empty());
}

}  // namespace
}  // namespace platform
