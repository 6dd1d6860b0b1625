/*
 * Turns an import's result into the page's JSON answer: each added save goes through
 * serialize_item, while the id and failure lists go in unchanged.
 */
#include "commands/imports/import_result.h"

namespace zelvo {

Json serialize_import_result(const ImportResult& result) {
  Json added = Json::array();
  for (const Item& item : result.added) added.push_back(serialize_item(item));
  Json out = Json::object();
  out["added"] = std::move(added);
  out["duplicates"] = result.duplicates;
  out["failed"] = result.failed;
  if (result.collection_deleted) out["collectionDeleted"] = true;
  return out;
}

}  // namespace zelvo
