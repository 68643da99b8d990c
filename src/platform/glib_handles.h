// Owning pointers for the GLib objects the platform code hands around, so that every early
// return frees what it took (design convention: RAII for every C handle).
#pragma once

#include <glib-object.h>

#include <memory>

namespace halvion {

template <auto Free>
struct GlibFree {
  template <typename T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using UniqueGError = std::unique_ptr<GError, GlibFree<g_error_free>>;
using UniqueGChars = std::unique_ptr<gchar, GlibFree<g_free>>;
using UniqueGStrv = std::unique_ptr<gchar*, GlibFree<g_strfreev>>;
using UniqueGHashTable = std::unique_ptr<GHashTable, GlibFree<g_hash_table_unref>>;
using UniqueGVariant = std::unique_ptr<GVariant, GlibFree<g_variant_unref>>;
template <typename T>
using UniqueGObject = std::unique_ptr<T, GlibFree<g_object_unref>>;

}  // namespace halvion
