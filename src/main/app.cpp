#include "main/app.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "main/context.h"
#include "main/registrars.h"
#include "platform/shell.h"
#include "sound/sound_player.h"
#include "store/picture_server.h"
#include "store/setup.h"

namespace zelvo {
namespace {

constexpr std::size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

[[noreturn]] void die(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::exit(1);
}

[[noreturn]] void fail_to_run(const std::string& text) {
  std::fprintf(stderr, "error while running zelvo: %s\n", text.c_str());
  std::exit(1);
}

// The context is large (its window icon alone is 4 MiB of pixels), so it is
// built on a thread of its own with a big stack while this thread waits.
std::unique_ptr<AppContext> build_context_on_thread() {
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, CONTEXT_STACK_BYTES) != 0 ||
      pthread_create(&thread, &attr, context_thread_main, nullptr) != 0)
    die("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_setname_np(thread, "create-context");
  void* result = nullptr;
  if (int rc = pthread_join(thread, &result); rc != 0) die(std::strerror(rc));
  if (!result) std::exit(101);  // the thread has written what went wrong
  return std::unique_ptr<AppContext>(static_cast<AppContext*>(result));
}

// The picture server's answer as the page receives it: a picture carries the
// year-long cache and any-origin headers; an error answer carries nothing.
platform::SchemeResponse picture_response(const StateSlot& slot, std::string_view uri) {
  PictureResponse picture = media_scheme_handler(slot, uri);
  platform::SchemeResponse response{picture.status, {}, {}, {}};
  if (picture.status == 200) {
    response.content_type = std::move(picture.content_type);
    // WebKit shows fetch() only the headers given here, so the type goes in them too.
    response.headers = {{"Content-Type", response.content_type},
                        {"Cache-Control", PICTURE_CACHE_CONTROL},
                        {"Access-Control-Allow-Origin", PICTURE_ALLOW_ORIGIN}};
    response.body = std::move(picture.body);
  }
  return response;
}

// The shell's part of the context; the page files are unpacked as they are asked for.
Result<platform::ShellConfig> shell_config(AppContext context) {
  if (context.windows.empty()) return err("the application context configures no window");
  if (!find_page_asset(context.assets, context.main_window().page))
    return err("the page " + context.main_window().page + " is not among the embedded assets");
  platform::PageFiles page_files = [assets = context.assets](std::string_view path)
      -> Result<std::optional<platform::PageFile>> {
    const PageAsset* asset = find_page_asset(assets, path);
    if (!asset) return std::optional<platform::PageFile>{};
    auto bytes = ZELVO_TRY(decompress_page_asset(*asset));
    return std::optional<platform::PageFile>{platform::PageFile{std::string(content_type_for(asset->path)), std::move(bytes)}};
  };
  return platform::ShellConfig{std::move(context.identity), std::move(context.windows.front()),
                               std::move(context.icon), std::move(page_files)};
}

}  // namespace

void run_app(const AppOptions& options) {
  platform::ShellOptions shell_options;
  shell_options.automation = options.automation;
  // A test run must never hand its window over to a zelvo that is already running.
  shell_options.unique = !options.automation;
  platform::ShellBuilder builder(shell_options);
  builder.file_dialogs();
  builder.register_uri_scheme("jorva", picture_response);
  builder.setup([] { return setup_app(); });
  builder.install_services([](Services& services) {
    static SoundPlayer sounds;  // lives as long as the process, on the main thread
    services.sounds = &sounds;
  });

  auto table = std::make_shared<CommandTable>();
  register_all_commands(*table);
  if (options.extra_commands) options.extra_commands(*table);
  builder.invoke_handler([table](Services& services, Call call, Resolver resolve) {
    return invoke_handler(*table, services, std::move(call), std::move(resolve));
  });

  std::unique_ptr<AppContext> context = build_context_on_thread();

  auto config = shell_config(std::move(*context));
  if (!config) fail_to_run(config.error().text);
  auto shell = builder.build(std::move(*config));
  if (!shell) fail_to_run(shell.error().text);
  std::exit((*shell)->run());
}

}  // namespace zelvo
