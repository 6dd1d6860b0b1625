#pragma once
// What one import command brought in. Every import answers this record: the
// new saves, the ids of saves that already held the same bytes, and one text
// per picture that failed ("name: reason" for a file, the reason alone for
// raw bytes, a link, the clipboard or a drag).
#include <string>
#include <vector>

#include "commands/saves/item_record.h"
#include "core/json.h"

namespace zelvo {

struct ImportResult {
  std::vector<Item> added;              // as read back, in the order imported
  std::vector<std::string> duplicates;  // one id per duplicate picture, in the order met
  std::vector<std::string> failed;
  // The collection the pictures were to go into was deleted while they came:
  // those saves were kept in the gallery, in no collection.
  bool collection_deleted = false;
};

// {"added": [Item...], "duplicates": [...], "failed": [...]}, keys in that order,
// then "collectionDeleted": true when it is so (absent otherwise).
Json serialize_import_result(const ImportResult& result);

}  // namespace zelvo
