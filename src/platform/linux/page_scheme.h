#pragma once
// Our page's own scheme, zelvo://localhost/: the embedded page files by path,
// the raw calls of the page (POST /__zelvo__/invoke/<command>) and the large
// answers the bridge keeps for it (GET /__zelvo__/answer/<token>, their JSON text).
#include <webkit2/webkit2.h>

#include "core/runtime.h"
#include "core/shared_bytes.h"
#include "platform/linux/bridge.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/shell_config.h"

namespace zelvo::platform {

inline constexpr const char* PAGE_SCHEME = "zelvo";
inline constexpr const char* PAGE_URI = "zelvo://localhost/";

class PageScheme {
 public:
  PageScheme(const PageFiles& files, Bridge& bridge, Runtime& runtime)
      : m_files(files), m_bridge(bridge), m_runtime(runtime) {}
  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_asset(WebKitURISchemeRequest* request, const char* path);
  void start_raw_call(WebKitURISchemeRequest* request, const char* command_path);
  void serve_answer(WebKitURISchemeRequest* request, const char* token);

  const PageFiles& m_files;
  Bridge& m_bridge;
  Runtime& m_runtime;
};

// Finishes a scheme request with a status, a content type, headers and a body
// (from its byte `skip` on).
void finish_request(WebKitURISchemeRequest* request, int status, const char* content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body,
                    std::size_t skip = 0);
// The same with bytes that other holders share; they stay alive until WebKit has read them.
void finish_request_shared(WebKitURISchemeRequest* request, int status, const char* content_type,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           const SharedBytes& body);

}  // namespace zelvo::platform
