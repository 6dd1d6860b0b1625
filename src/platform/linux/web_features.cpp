#include "platform/linux/web_features.h"

#include <cstring>

namespace zelvo::platform {
namespace {

// Features are found by identifier; one this WebKit lacks is left alone.
void set_feature(WebKitSettings* settings, const char* identifier, bool enabled) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0, n = webkit_feature_list_get_length(features); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, enabled);
      break;
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace

bool composite_damage_only(const char* full_redraw) {
  return !(full_redraw && *full_redraw && std::strcmp(full_redraw, "0") != 0);
}

void choose_web_features(WebKitSettings* settings) {
  // Compositing the whole window in software GL for a small change (a
  // keystroke under the blurred glass) costs tens of milliseconds a frame.
  set_feature(settings, "UseDamagingInformationForCompositing", composite_damage_only(g_getenv("ZELVO_FULL_REDRAW")));
}

}  // namespace zelvo::platform
