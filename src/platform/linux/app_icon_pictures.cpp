/*
 * Puts five PNG files into the executable's read-only data with the assembler's .incbin, each
 * between a start and an end symbol, and maps an icon id to the bytes between them. The lookup is
 * a linear, exact, case-sensitive match over a fixed table of those five ids.
 */
#include "platform/linux/app_icon_pictures.h"

// The pictures from icons/ are put in the read-only data as they are; the
// build passes their folder as the string ZELVO_ICONS_DIR and rebuilds this file when
// one of them changes.
#define ZELVO_EMBED(symbol, file)                                            \
  asm(".section .rodata\n"                                                   \
      ".balign 16\n"                                                         \
      ".global " #symbol "\n" #symbol ":\n"                                  \
      ".incbin \"" ZELVO_ICONS_DIR "/" file "\"\n"                            \
      ".global " #symbol "_end\n" #symbol "_end:\n"                          \
      ".previous\n");                                                        \
  extern "C" const std::uint8_t symbol[];                                    \
  extern "C" const std::uint8_t symbol##_end[];

// Each use aligns the start symbol to 16 bytes and places the matching _end label right after the
// last included byte, so end minus begin is the file's size.
ZELVO_EMBED(zelvo_icon_blur, "blur.png")
ZELVO_EMBED(zelvo_icon_flower_light, "flower-light.png")
ZELVO_EMBED(zelvo_icon_flower_dark, "flower-dark.png")
ZELVO_EMBED(zelvo_icon_text_light, "text-light.png")
ZELVO_EMBED(zelvo_icon_text_dark, "text-dark.png")

namespace zelvo::platform {

std::span<const std::uint8_t> app_icon_picture(std::string_view id) {
  struct Entry {
    std::string_view id;
    const std::uint8_t* begin;
    const std::uint8_t* end;
  };
  // A function-local static, built on the first call and reused afterwards.
  static const Entry pictures[] = {
      {"blur", zelvo_icon_blur, zelvo_icon_blur_end},
      {"flower-light", zelvo_icon_flower_light, zelvo_icon_flower_light_end},
      {"flower-dark", zelvo_icon_flower_dark, zelvo_icon_flower_dark_end},
      {"text-light", zelvo_icon_text_light, zelvo_icon_text_light_end},
      {"text-dark", zelvo_icon_text_dark, zelvo_icon_text_dark_end},
  };
  for (const auto& p : pictures)
    if (p.id == id) return {p.begin, static_cast<std::size_t>(p.end - p.begin)};
  // Any other id gives an empty span; GtkAppIcon::picture_for treats that as no picture and shows
  // the application's own icon.
  return {};
}

}  // namespace zelvo::platform
