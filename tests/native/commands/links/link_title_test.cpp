/*
 * Checks title_from_url against a table of links, each paired with the title it should give. An
 * empty want means no title is made at all. The cases cover percent-decoding, cutting off the
 * query and fragment, separators turned into spaces, and what is given instead when the last
 * segment leaves nothing usable.
 */
#include <gtest/gtest.h>

#include "commands/links/link_title.h"

namespace zelvo {
namespace {

// Escapes that decode to bytes which are not UTF-8 expect replacement characters in their place.
// An overlong file name gives the host rather than a cut name. A long hex run or a long run of
// digits gives no title.
TEST(TitleFromUrl, MadeFromTheLastSegment) {
  struct Case {
    const char* link;
    const char* want;
  } cases[] = {
      {"https://h.com/photos/my-cat_photo.jpg?size=large#top", "my cat photo"},
      {"https://h.com/a/b/Sunset%20Beach.png", "Sunset Beach"},
      {"https://h.com/caf%C3%A9%20photo%20%231.jpg", "caf\xC3\xA9 photo #1"},
      {"https://h.com/caf%c3%a9.jpg", "caf\xC3\xA9"},
      {"https://h.com/%FFbad%C3%20name.jpg", "\xEF\xBF\xBD" "bad\xEF\xBF\xBD name"},  // no UTF-8
      {"https://h.com/100%25%20pure.png", "100% pure"},
      {"https://h.com/50%-off%2.png", "50% off%2"},  // a "%" without two hex digits stays
      {"https://h.com/what%3F.jpg?x=1", "what?"},    // an escaped "?" belongs to the name
      {"https://h.com/a%2Fb.png", "a/b"},
      {"https://h.com/photo.jpg?name=x%20y/z.png", "photo"},
      {"https://h.com/photo.jpg#a/b%20c.png", "photo"},
      {"https://www.example.com?file=a/b.png", "www.example"},
      {"https://www.example.com#x/y.png", "www.example"},
      {"https://h.com/%20%20.png", "h.com"},  // only blanks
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
  // Streaming the link into the failure message names the failing row, since every case shares
  // this one test.
  for (const Case& c : cases) EXPECT_EQ(title_from_url(c.link), c.want) << c.link;
}

}  // namespace
}  // namespace zelvo
