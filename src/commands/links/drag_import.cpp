/*
 * Describes a drag for the page and imports its picture bytes. describe_drag takes the link from
 * drag_link and builds a preview only when there are bytes but no link. serialize_drag_source
 * writes null for absent fields, and import_drag_image_task saves the bytes as a titled picture.
 */
#include "commands/links/drag_import.h"

#include "commands/imports/import_image.h"
#include "drag/drag_link.h"
#include "media/preview.h"

namespace zelvo {

DragSource describe_drag(const DragContents& contents) {
  DragSource source;
  source.url = drag_link(contents);
  source.data = contents.image.has_value();
  if (!source.url && contents.image) source.preview = media::preview_data_url(contents.image->bytes);
  return source;
}

Json serialize_drag_source(const DragSource& source) {
  Json out = Json::object();
  out["url"] = source.url ? Json(*source.url) : Json(nullptr);
  out["data"] = source.data;
  out["preview"] = source.preview ? Json(*source.preview) : Json(nullptr);
  return out;
}

ImportResult import_drag_image_task(AppState& state, const DragImage& image,
                                    std::optional<std::int64_t> collection_id,
                                    std::optional<std::uint64_t> generation) {
  ImportResult result;
  Status imported =
      import_image(state, image.bytes, {image.ext, DROPPED_IMAGE_TITLE, "", collection_id, {}, generation}, result);
  // A failure goes into the result's failed list, so the task always returns a result rather than
  // an error.
  if (!imported.ok()) result.failed.push_back(imported.error().text);
  return result;
}

}  // namespace zelvo
