#include <gtest/gtest.h>

#include "commands/links/link_title.h"

namespace zelvo {
namespace {

TEST(TitleFromUrl, MadeFromTheLastSegment) {
  struct Case {
    const char* link;
    const char* want;
  } cases[] = {
      {"https://h.com/photos/my-cat_photo.jpg?size=large#top", "my cat photo"},
      {"https://h.com/a/b/Sunset%20Beach.png", "Sunset%20Beach"},
      {"https://h.com/gallery/", "gallery"},
      {"https://h.com/0123456789abcdef0123.jpg", ""},  // a digest
      {"https://h.com/1699999999999.png", ""},         // a timestamp
      {"https://www.example.com", "www.example"},
      {"https://www.example.com/", "www.example"},
      {"https://h.com:8080/x/.png", "h.com:8080"},  // empty stem
      {"https://h.com/p/---.jpg", "h.com"},          // nothing left after the spaces
      {"https://long.example.com/a-very-long-file-name-that-goes-on-and-on-and-on-well-past-eighty-bytes-of-text-and-then-some-more.jpg",
       "long.example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(title_from_url(c.link), c.want) << c.link;
}

}  // namespace
}  // namespace zelvo
