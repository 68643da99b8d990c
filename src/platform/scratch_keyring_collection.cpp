/*
 * Drives a running keyring daemon over D-Bus to create, lock, unlock and delete one collection. An
 * instance holds only the collection's object path, and each operation gets the service again
 * through service(). Creating and unlocking send the same constant password, encoded for the
 * session, through call(), while lock() goes through libsecret. An empty path marks a moved-from
 * object, whose destructor deletes nothing.
 */
#include "platform/scratch_keyring_collection.h"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "platform/glib_handles.h"

namespace halvion {
namespace {

constexpr char kKeyringInterface[] = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kCollectionPassword[] = "scratch-collection-password";

Error failure(const char* what, const GError* error) {
  return make_error(std::string(what) + ": " + (error ? error->message : "unknown failure"));
}

// Opening the session here is a precondition of encoded_password(), which encodes for that
// session.
Result<UniqueGObject<SecretService>> service() {
  GError* raw = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  UniqueGError error(raw);
  if (s == nullptr) return failure("no secret service", error.get());
  return UniqueGObject<SecretService>(s);
}

// The collection password as the daemon's session expects a secret: (oayays).
GVariant* encoded_password(SecretService* s) {
  SecretValue* value = secret_value_new(kCollectionPassword, -1, "text/plain");
  GVariant* encoded = secret_service_encode_dbus_secret(s, value);
  secret_value_unref(value);
  return encoded;
}

// A floating `parameters` is consumed by the D-Bus call, so callers do not free what they pass.
// The timeout of -1 means the library's default.
Result<UniqueGVariant> call(SecretService* s, const char* path, const char* interface_name,
                            const char* method, GVariant* parameters) {
  GDBusProxy* proxy = G_DBUS_PROXY(s);
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), path, interface_name,
      method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  UniqueGError error(raw);
  if (reply == nullptr) return failure(method, error.get());
  return UniqueGVariant(reply);
}

}  // namespace

Result<ScratchKeyringCollection> ScratchKeyringCollection::create(const std::string& label) {
  ASSIGN_OR_RETURN(auto s, service());
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                        g_variant_new_string(label.c_str()));
  // g_variant_new ends the builder and takes over the floating password value, so neither is freed
  // here.
  GVariant* parameters = g_variant_new("(a{sv}@(oayays))", &properties, encoded_password(s.get()));
  ASSIGN_OR_RETURN(auto reply, call(s.get(), kServicePath, kKeyringInterface,
                                    "CreateWithMasterPassword", parameters));
  const gchar* path = nullptr;
  // The & makes `path` point into `reply`; the constructor's std::string copies it before `reply`
  // is freed.
  g_variant_get(reply.get(), "(&o)", &path);
  return ScratchKeyringCollection(path);
}

ScratchKeyringCollection::ScratchKeyringCollection(ScratchKeyringCollection&& other) noexcept
    : path_(std::move(other.path_)) {
  // A moved-from string may keep its text, and then both destructors would ask to delete the same
  // collection.
  other.path_.clear();
}

ScratchKeyringCollection::~ScratchKeyringCollection() {
  if (path_.empty()) return;
  // A locked collection can still be deleted; the prompt path it answers is "/" (none).
  auto s = service();
  // A destructor has no way to report a failure, so both outcomes are dropped.
  if (s.ok()) {
    (void)call(s->get(), path_.c_str(), "org.freedesktop.Secret.Collection", "Delete", nullptr);
  }
}

Status ScratchKeyringCollection::lock() {
  ASSIGN_OR_RETURN(auto s, service());
  const gchar* paths[] = {path_.c_str(), nullptr};
  GError* raw = nullptr;
  gchar** locked = nullptr;
  gint count = secret_service_lock_dbus_paths_sync(s.get(), paths, nullptr, &locked, &raw);
  UniqueGStrv locked_paths(locked);
  UniqueGError error(raw);
  if (count < 0 || error) return failure("lock", error.get());
  return ok_status();
}

Status ScratchKeyringCollection::unlock() {
  ASSIGN_OR_RETURN(auto s, service());
  // The password has to be the one create() used. The o format requires a valid object path, so
  // this must not be called on a moved-from object.
  GVariant* parameters = g_variant_new("(o@(oayays))", path_.c_str(), encoded_password(s.get()));
  ASSIGN_OR_RETURN(auto reply, call(s.get(), kServicePath, kKeyringInterface,
                                    "UnlockWithMasterPassword", parameters));
  return ok_status();
}

}  // namespace halvion
