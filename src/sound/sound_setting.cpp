#include "sound/sound_setting.h"

#include <gio/gio.h>

namespace zelvo {
namespace {
constexpr const char* SOUND_SCHEMA = "org.gnome.desktop.sound";
constexpr const char* EVENT_SOUNDS_KEY = "event-sounds";
}  // namespace

struct InterfaceSoundSetting::Impl {
  bool looked_up = false;
  GSettings* settings = nullptr;  // null when the desktop has no such setting

  ~Impl() {
    if (settings) g_object_unref(settings);
  }

  void look_up() {
    looked_up = true;
    // g_settings_new aborts the process on a schema that is not installed, so
    // the schema and its key are looked up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, SOUND_SCHEMA, TRUE);
    if (!schema) return;
    if (g_settings_schema_has_key(schema, EVENT_SOUNDS_KEY)) {
      GSettingsSchemaKey* key = g_settings_schema_get_key(schema, EVENT_SOUNDS_KEY);
      if (g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN))
        settings = g_settings_new_full(schema, nullptr, nullptr);
      g_settings_schema_key_unref(key);
    }
    g_settings_schema_unref(schema);
  }
};

InterfaceSoundSetting::InterfaceSoundSetting() : m_impl(std::make_unique<Impl>()) {}
InterfaceSoundSetting::~InterfaceSoundSetting() = default;

bool InterfaceSoundSetting::allowed() {
  if (!m_impl->looked_up) m_impl->look_up();
  if (!m_impl->settings) return true;
  return g_settings_get_boolean(m_impl->settings, EVENT_SOUNDS_KEY) != FALSE;
}

}  // namespace zelvo
