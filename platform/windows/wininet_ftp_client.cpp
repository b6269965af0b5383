// FTP through WinINet, which every Windows has: passive mode, binary transfers.
#include "platform/windows/windows_io.h"

#include <wininet.h>

#include "platform/api/ftp_client.h"

namespace platform {
namespace {

using windows_io::Wide;

// Must run straight after the failing WinINet call, because GetLastError gives the thread's latest
// error code. For an extended error the reason is in the server's reply, so that is added, as in
// "Cannot upload the file (error 12003: 550 Denied)".
std::string LastInternetError(const std::string& what) {
  const DWORD code = ::GetLastError();
  std::string text = what + " (error " + std::to_string(code);
  if (code == ERROR_INTERNET_EXTENDED_ERROR) {
    DWORD server_code = 0;
    char answer[1024] = {};
    DWORD size = sizeof answer;
    if (::InternetGetLastResponseInfoA(&server_code, answer, &size) && size > 0) {
      // On success size counts the characters without the closing zero. Trailing line breaks are
      // dropped so that the closing bracket follows the reply directly.
      std::string reply(answer, size);
      while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
      text += ": " + reply;
    }
  }
  return text + ")";
}

// Holds at most one session and one connection. Get and Put need a successful Connect first and
// answer "Not connected" otherwise.
class WinInetFtpClient final : public FtpClient {
 public:
  ~WinInetFtpClient() override { Close(); }

  shared::Status Connect(const std::string& host, int port, const std::string& user, const std::string& password,
                         const std::string& directory) override {
    // A repeated Connect closes the earlier handles before the members are overwritten.
    Close();
    session_ = ::InternetOpenW(L"Mevrix", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (session_ == nullptr) return shared::Error{LastInternetError("Cannot start WinINet"), host};
    // The Wide temporaries live until the end of the whole statement, so their pointers stay valid
    // during the call.
    connection_ = ::InternetConnectW(session_, Wide(host).c_str(), static_cast<INTERNET_PORT>(port),
                                     user.empty() ? nullptr : Wide(user).c_str(),
                                     password.empty() ? nullptr : Wide(password).c_str(), INTERNET_SERVICE_FTP,
                                     INTERNET_FLAG_PASSIVE, 0);
    if (connection_ == nullptr) {
      // The error text is built before Close, since closing handles may change the last error
      // code.
      const shared::Error error{LastInternetError("Cannot connect to the FTP server"), host};
      Close();
      return error;
    }
    if (!directory.empty() && !::FtpSetCurrentDirectoryW(connection_, Wide(directory).c_str())) {
      const shared::Error error{LastInternetError("Cannot change to the FTP folder"), directory};
      Close();
      return error;
    }
    return shared::Status::Ok();
  }

  shared::Status Get(const std::string& remote_name, const std::string& local_path) override {
    if (connection_ == nullptr) return shared::Error{"Not connected", remote_name};
    // FALSE lets the download replace an existing local file; the reload flag fetches from the
    // server instead of the cache.
    if (!::FtpGetFileW(connection_, Wide(remote_name).c_str(), Wide(local_path).c_str(), FALSE, FILE_ATTRIBUTE_NORMAL,
                       FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0))
      return shared::Error{LastInternetError("Cannot download the file"), remote_name};
    return shared::Status::Ok();
  }

  shared::Status Put(const std::string& local_path, const std::string& remote_name) override {
    if (connection_ == nullptr) return shared::Error{"Not connected", remote_name};
    if (!::FtpPutFileW(connection_, Wide(local_path).c_str(), Wide(remote_name).c_str(), FTP_TRANSFER_TYPE_BINARY, 0))
      return shared::Error{LastInternetError("Cannot upload the file"), remote_name};
    return shared::Status::Ok();
  }

  void Close() override {
    // The connection is closed before the session it came from. Both end up null, so a second
    // Close does nothing.
    if (connection_ != nullptr) ::InternetCloseHandle(connection_);
    if (session_ != nullptr) ::InternetCloseHandle(session_);
    connection_ = session_ = nullptr;
  }

 private:
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
};

}  // namespace

std::unique_ptr<FtpClient> CreateFtpClient() { return std::make_unique<WinInetFtpClient>(); }

}  // namespace platform
