/*
 * Checks that a new web view composites only the damaged area and that the ZELVO_FULL_REDRAW
 * variable turns this off. composite_damage_only is tested as a plain function of the variable's
 * text; damage_only_in_new_view then builds a real view with make_web_view and reads the feature
 * back from that view's settings, so it needs an X display.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/web_features.h"
#include "platform/linux/web_view.h"

namespace zelvo::platform {
namespace {

// Matched by exact string comparison against each identifier in WebKit's full feature list.
constexpr const char* DAMAGE = "UseDamagingInformationForCompositing";

TEST(WebFeatures, OnlyTheDamageIsCompositedUnlessAFullRedrawIsAskedFor) {
  struct Case {
    const char* full_redraw;
    bool damage_only;
  };
  // Unset, empty and "0" keep damage-only compositing; any other tested value, "1" or "yes", asks
  // for a full redraw.
  const Case cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}};
  for (const auto& c : cases)
    EXPECT_EQ(composite_damage_only(c.full_redraw), c.damage_only) << (c.full_redraw ? c.full_redraw : "(unset)");
}

// The feature as the settings of a new view hold it; fails when this WebKit
// has no such feature, so a WebKit that renamed it is noticed.
bool damage_only_in_new_view() {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitWebView* view = make_web_view(context, manager, WebViewOptions{});
  // The view's floating reference is sunk so the view stays held through gtk_widget_destroy until
  // the g_object_unref below.
  g_object_ref_sink(view);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false, enabled = false;
  // The scan runs over every feature; when the identifier is absent, found and enabled both stay
  // false.
  for (gsize i = 0, n = webkit_feature_list_get_length(features); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), DAMAGE) == 0) {
      found = true;
      enabled = webkit_settings_get_feature_enabled(settings, feature);
    }
  }
  webkit_feature_list_unref(features);
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
  g_object_unref(manager);
  g_object_unref(context);
  EXPECT_TRUE(found) << DAMAGE << " is not a feature of this WebKit";
  return enabled;
}

TEST(WebFeatures, AViewCompositesOnlyTheDamageAndTheVariableTurnsItOff) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
  const char* before = g_getenv("ZELVO_FULL_REDRAW");
  const std::string saved = before ? before : "";
  // The variable is cleared for the first view and set for the second, then put back as it was, or
  // unset if it was unset.
  g_unsetenv("ZELVO_FULL_REDRAW");
  EXPECT_TRUE(damage_only_in_new_view());
  g_setenv("ZELVO_FULL_REDRAW", "1", TRUE);
  EXPECT_FALSE(damage_only_in_new_view());
  if (before) g_setenv("ZELVO_FULL_REDRAW", saved.c_str(), TRUE);
  else g_unsetenv("ZELVO_FULL_REDRAW");
}

}  // namespace
}  // namespace zelvo::platform
