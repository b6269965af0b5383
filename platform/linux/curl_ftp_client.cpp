#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/api/file_system.h"
#include "platform/api/ftp_client.h"

namespace platform {
namespace {

using shared::Error;

// The biggest file a download keeps in memory before it replaces the local file,
// the same bound ReadWholeFile puts on uploads.
constexpr size_t kMaxDownloadSize = 512UL * 1024 * 1024;
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kResponseTimeoutSeconds = 30;
// A transfer slower than this for that long has stalled.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 30;

// libcurl with its TLS, Kerberos and LDAP libraries doubles the agent's memory, and
// only a run whose target is an FTP server needs it: it is loaded at the first FTP
// connection, never at start-up. The header gives the types and constants only.
constexpr char kCurlLibrary[] = "libcurl.so.4";

struct CurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  char* (*easy_escape)(CURL*, const char*, int) = nullptr;
  void (*free)(void*) = nullptr;
  std::string error;  // why the library could not be used; empty when it can
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr && error.empty()) error = std::string("libcurl lacks ") + name;
  return function != nullptr;
}

// Loaded once and kept for the rest of the process.
const CurlApi& Curl() {
  static const CurlApi api = [] {
    CurlApi loaded;
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      loaded.error = std::string("Cannot load ") + kCurlLibrary + (reason != nullptr ? std::string(": ") + reason : "");
      return loaded;
    }
    bool bound = Bind(library, "curl_global_init", loaded.global_init, loaded.error);
    bound = Bind(library, "curl_easy_init", loaded.easy_init, loaded.error) && bound;
    bound = Bind(library, "curl_easy_setopt", loaded.easy_setopt, loaded.error) && bound;
    bound = Bind(library, "curl_easy_perform", loaded.easy_perform, loaded.error) && bound;
    bound = Bind(library, "curl_easy_cleanup", loaded.easy_cleanup, loaded.error) && bound;
    bound = Bind(library, "curl_easy_strerror", loaded.easy_strerror, loaded.error) && bound;
    bound = Bind(library, "curl_easy_escape", loaded.easy_escape, loaded.error) && bound;
    bound = Bind(library, "curl_free", loaded.free, loaded.error) && bound;
    if (bound && loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) loaded.error = "Cannot start libcurl";
    return loaded;
  }();
  return api;
}

// Names go on the wire as the bytes they are (code page 1251), as the Windows FTP
// functions send ANSI names; each segment is escaped, the "/" between them kept.
std::string EscapePath(CURL* curl, std::string_view path) {
  std::string escaped;
  size_t begin = 0;
  for (;;) {
    const size_t slash = path.find('/', begin);
    const std::string_view segment = path.substr(begin, slash == std::string_view::npos ? slash : slash - begin);
    if (!segment.empty()) {
      char* part = Curl().easy_escape(curl, segment.data(), static_cast<int>(segment.size()));
      if (part != nullptr) {
        escaped += part;
        Curl().free(part);
      }
    }
    if (slash == std::string_view::npos) break;
    escaped += '/';
    begin = slash + 1;
  }
  return escaped;
}

// A host name goes into the URL unescaped, so anything that would change the
// meaning of the URL (a ":port", "user@", a path) is refused rather than obeyed.
bool IsPlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || std::strchr(":/@?#[]\\%", c) != nullptr) return false;
  }
  return true;
}

// A host with "@" in it holds the end of a password that had one; that part is hidden.
std::string HostForDisplay(const std::string& host) {
  const size_t at = host.rfind('@');
  return at == std::string::npos ? host : std::string(at, '*') + host.substr(at);
}

size_t AppendToString(char* data, size_t size, size_t count, void* user) {
  auto* content = static_cast<std::string*>(user);
  const size_t bytes = size * count;
  if (content->size() + bytes > kMaxDownloadSize) return 0;  // aborts the transfer
  content->append(data, bytes);
  return bytes;
}

size_t ReadFromView(char* buffer, size_t size, size_t count, void* user) {
  auto* rest = static_cast<std::string_view*>(user);
  const size_t bytes = std::min(size * count, rest->size());
  std::memcpy(buffer, rest->data(), bytes);
  rest->remove_prefix(bytes);
  return bytes;
}

class CurlFtpClient final : public FtpClient {
 public:
  CurlFtpClient() = default;
  ~CurlFtpClient() override { Close(); }
  CurlFtpClient(const CurlFtpClient&) = delete;
  CurlFtpClient& operator=(const CurlFtpClient&) = delete;

  Status Connect(const std::string& host, int port, const std::string& user, const std::string& password,
                 const std::string& directory) override {
    Close();
    host_ = HostForDisplay(host);
    if (!IsPlainHost(host)) return Error{"Invalid FTP host name", host_};
    if (port < 1 || port > 65535) return Error{"Invalid FTP port", host_};
    if (!Curl().error.empty()) return Error{"Cannot start an FTP connection (" + Curl().error + ")", host_};
    curl_ = Curl().easy_init();
    if (curl_ == nullptr) return Error{"Cannot start an FTP connection", host_};

    base_url_ = "ftp://" + host + ":" + std::to_string(port) + "/";
    const std::string escaped_directory = EscapePath(curl_, directory);
    if (!escaped_directory.empty()) base_url_ += escaped_directory + "/";

    Curl().easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    Curl().easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    Curl().easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl_, CURLOPT_USERNAME, user.c_str());
    Curl().easy_setopt(curl_, CURLOPT_PASSWORD, password.c_str());
    Curl().easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    Curl().easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 0L);
    Curl().easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    Curl().easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
    Curl().easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    Curl().easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);

    // Logging in and changing to the directory without a transfer; the handle keeps
    // the connection open for the transfers that follow.
    Curl().easy_setopt(curl_, CURLOPT_URL, base_url_.c_str());
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    Status connected = Perform("Cannot connect to the FTP server");
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, 0L);
    if (!connected) Close();
    return connected;
  }

  Status Get(const std::string& remote_name, const std::string& local_path) override {
    if (curl_ == nullptr) return Error{"Not connected to an FTP server", remote_name};
    std::string content;
    const std::string url = base_url_ + EscapePath(curl_, remote_name);
    Curl().easy_setopt(curl_, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, AppendToString);
    Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, &content);
    Status fetched = Perform("Cannot download " + remote_name + " from the FTP server");
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, nullptr);
    Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
    if (!fetched) return fetched;
    return ReplaceFile(local_path, content);
  }

  Status Put(const std::string& local_path, const std::string& remote_name) override {
    if (curl_ == nullptr) return Error{"Not connected to an FTP server", remote_name};
    const auto content = ReadWholeFile(local_path);
    if (!content) return content.error();
    std::string_view rest = *content;
    const std::string url = base_url_ + EscapePath(curl_, remote_name);
    Curl().easy_setopt(curl_, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    Curl().easy_setopt(curl_, CURLOPT_READFUNCTION, ReadFromView);
    Curl().easy_setopt(curl_, CURLOPT_READDATA, &rest);
    Curl().easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(rest.size()));
    Status sent = Perform("Cannot upload " + remote_name + " to the FTP server");
    Curl().easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    Curl().easy_setopt(curl_, CURLOPT_READFUNCTION, nullptr);
    Curl().easy_setopt(curl_, CURLOPT_READDATA, nullptr);
    Curl().easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    return sent;
  }

  void Close() override {
    if (curl_ != nullptr) Curl().easy_cleanup(curl_);
    curl_ = nullptr;
    base_url_.clear();
  }

 private:
  // The error names curl's reason and the host; the URL is left out, as nothing
  // but the host and path is in it anyway and the credentials never are.
  Status Perform(const std::string& what) {
    error_[0] = '\0';
    const CURLcode code = Curl().easy_perform(curl_);
    if (code == CURLE_OK) return Status::Ok();
    const std::string reason = error_[0] != '\0' ? error_ : Curl().easy_strerror(code);
    return Error{what + " (" + reason + ")", host_};
  }

  CURL* curl_ = nullptr;
  std::string host_;
  std::string base_url_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace

std::unique_ptr<FtpClient> CreateFtpClient() { return std::make_unique<CurlFtpClient>(); }

}  // namespace platform
