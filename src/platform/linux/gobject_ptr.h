#pragma once
// Owning pointers for GLib objects: the reference goes with the pointer.
#include <glib-object.h>

#include <memory>

namespace zelvo::platform {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to obj.
template <class T>
GObjectPtr<T> ref_object(T* obj) {
  return GObjectPtr<T>(obj ? static_cast<T*>(g_object_ref(obj)) : nullptr);
}

}  // namespace zelvo::platform
