#include "platform/secret_service_credential_store.h"

// The D-Bus path calls give each operation a fresh answer from the service (libsecret's object
// proxies cache properties such as Locked and only refresh them from a running main loop,
// which a worker thread does not have).
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <string>
#include <utility>
#include <variant>

#include "platform/glib_handles.h"

namespace halvion {
namespace {

constexpr char kItemInterface[] = "org.freedesktop.Secret.Item";
constexpr char kCollectionInterface[] = "org.freedesktop.Secret.Collection";
constexpr char kDefaultAlias[] = "default";
// The blob is bytes to us; the service stores it as given.
constexpr char kBlobContentType[] = "application/octet-stream";

const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = kGenericCredentialSchemaName;
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {kGenericCredentialTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

template <typename T>
using Outcome = std::variant<T, CredentialStoreError>;

template <typename T>
bool failed(const Outcome<T>& outcome) {
  return std::holds_alternative<CredentialStoreError>(outcome);
}
template <typename T>
CredentialStoreError take_error(Outcome<T>& outcome) {
  return std::move(std::get<CredentialStoreError>(outcome));
}

CredentialStoreError store_error(std::uint32_t code, std::string detail) {
  return CredentialStoreError{code, std::move(detail)};
}

// Sorts a library failure into the codes of credential_store.h.
CredentialStoreError error_from(const GError* error) {
  if (error == nullptr) return store_error(kCredentialStoreInternalError, "unknown failure");
  std::uint32_t code = kCredentialStoreInternalError;
  if (error->domain == SECRET_ERROR) {
    if (error->code == SECRET_ERROR_IS_LOCKED) code = kCredentialStoreLocked;
    if (error->code == SECRET_ERROR_NO_SUCH_OBJECT) code = kCredentialStoreNotFound;
  } else if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        code = kCredentialStoreUnavailable;
        break;
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_NO_REPLY:
        code = kCredentialStoreTimeout;
        break;
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
        code = kCredentialStoreNotFound;
        break;
      default:
        break;
    }
  } else if (error->domain == G_IO_ERROR) {
    if (error->code == G_IO_ERROR_TIMED_OUT) code = kCredentialStoreTimeout;
    if (error->code == G_IO_ERROR_CLOSED) code = kCredentialStoreUnavailable;
  }
  return store_error(code, error->message ? error->message : "");
}

// A failure of a call on one item found by a search. The item may have been deleted since
// (another writer replaced it, say): gnome-keyring then answers that the object or its method
// does not exist, which for us is "not found".
CredentialStoreError item_error_from(const GError* error) {
  if (error != nullptr && error->domain == G_DBUS_ERROR &&
      (error->code == G_DBUS_ERROR_UNKNOWN_METHOD || error->code == G_DBUS_ERROR_UNKNOWN_OBJECT)) {
    return store_error(kCredentialStoreNotFound, error->message ? error->message : "");
  }
  return error_from(error);
}

// A text the service can carry: D-Bus strings are UTF-8 without NUL characters.
bool is_dbus_text(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

using UniqueService = UniqueGObject<SecretService>;

Outcome<UniqueService> connect_service() {
  GError* raw = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  UniqueGError error(raw);
  if (service == nullptr) {
    return store_error(kCredentialStoreUnavailable,
                       error ? error->message : "no secret service on the session bus");
  }
  return UniqueService(service);
}

// Asks the service for one property of one object.
Outcome<UniqueGVariant> read_property(SecretService* service, const char* object_path,
                                      const char* interface_name, const char* property) {
  GDBusProxy* proxy = G_DBUS_PROXY(service);
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), object_path,
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", interface_name, property), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  UniqueGError error(raw);
  if (reply == nullptr) return item_error_from(error.get());
  UniqueGVariant owned_reply(reply);
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  return UniqueGVariant(value);
}

// The collection writes go to: the configured path, else the default alias ("" when the
// service has no default collection).
Outcome<std::string> target_collection(SecretService* service,
                                       const std::optional<std::string>& configured) {
  if (configured) return *configured;
  GError* raw = nullptr;
  UniqueGChars path(
      secret_service_read_alias_dbus_path_sync(service, kDefaultAlias, nullptr, &raw));
  UniqueGError error(raw);
  if (error) return error_from(error.get());
  return std::string(path ? path.get() : "");
}

Outcome<bool> collection_locked(SecretService* service, const std::string& collection_path) {
  auto locked = read_property(service, collection_path.c_str(), kCollectionInterface, "Locked");
  if (failed(locked)) {
    CredentialStoreError error = take_error(locked);
    // A collection that does not exist is not a place to keep credentials in.
    if (error.not_found()) error.code = kCredentialStoreUnavailable;
    return error;
  }
  GVariant* value = std::get<UniqueGVariant>(locked).get();
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
    return store_error(kCredentialStoreInternalError, "collection reported no lock state");
  }
  return static_cast<bool>(g_variant_get_boolean(value));
}

CredentialStoreError locked_error() {
  return store_error(kCredentialStoreLocked, "the keyring is locked");
}

// Fails with kCredentialStoreLocked when the collection we write to is locked. Called where
// nothing was found, so that "locked" is not mistaken for "absent".
std::optional<CredentialStoreError> check_not_locked(
    SecretService* service, const std::optional<std::string>& configured) {
  auto collection = target_collection(service, configured);
  if (failed(collection)) return take_error(collection);
  const std::string& path = std::get<std::string>(collection);
  if (path.empty()) return std::nullopt;  // no default collection: nothing can hide there
  auto locked = collection_locked(service, path);
  if (failed(locked)) return take_error(locked);
  if (std::get<bool>(locked)) return locked_error();
  return std::nullopt;
}

struct SearchHits {
  UniqueGStrv unlocked;
  UniqueGStrv locked;
};

Outcome<SearchHits> search_target(SecretService* service, const std::string& target) {
  UniqueGHashTable attributes(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attributes.get(), const_cast<char*>(kGenericCredentialTargetAttribute),
                      const_cast<char*>(target.c_str()));
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  GError* raw = nullptr;
  gboolean ok = secret_service_search_for_dbus_paths_sync(
      service, credential_schema(), attributes.get(), nullptr, &unlocked, &locked, &raw);
  SearchHits hits{UniqueGStrv(unlocked), UniqueGStrv(locked)};
  UniqueGError error(raw);
  if (!ok) return error_from(error.get());
  return hits;
}

bool any(const UniqueGStrv& paths) { return paths && paths.get()[0] != nullptr; }

// Reads one item found by a search. kCredentialStoreNotFound when it vanished meanwhile.
CredentialReadResult read_item(SecretService* service, const char* item_path,
                               const std::string& target) {
  GError* raw = nullptr;
  SecretValue* value =
      secret_service_get_secret_for_dbus_path_sync(service, item_path, nullptr, &raw);
  UniqueGError error(raw);
  if (value == nullptr) {
    if (error) return item_error_from(error.get());
    // No secret and no error: the item was deleted or locked after the search.
    auto locked = read_property(service, item_path, kItemInterface, "Locked");
    if (failed(locked)) return take_error(locked);
    GVariant* state = std::get<UniqueGVariant>(locked).get();
    if (g_variant_is_of_type(state, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(state)) {
      return locked_error();
    }
    return store_error(kCredentialStoreInternalError, "the service returned no secret");
  }
  GenericCredential credential;
  credential.target = target;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  credential.blob = SecretString(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(value);

  auto label = read_property(service, item_path, kItemInterface, "Label");
  if (failed(label)) return take_error(label);
  GVariant* label_value = std::get<UniqueGVariant>(label).get();
  if (g_variant_is_of_type(label_value, G_VARIANT_TYPE_STRING)) {
    credential.comment = g_variant_get_string(label_value, nullptr);
  }
  return credential;
}

std::optional<CredentialStoreError> check_target(std::string_view target) {
  if (target.empty() || !is_dbus_text(target)) {
    return store_error(kCredentialStoreInvalidParameter,
                       "the target must be non-empty UTF-8 text");
  }
  return std::nullopt;
}

// The service and the items a search for `target` found, which read and remove start from.
struct TargetLookup {
  UniqueService service;
  SearchHits hits;
};

Outcome<TargetLookup> look_up_target(const std::string& target) {
  if (auto invalid = check_target(target)) return *invalid;
  auto service = connect_service();
  if (failed(service)) return take_error(service);
  TargetLookup lookup{std::move(std::get<UniqueService>(service)), {}};
  auto search = search_target(lookup.service.get(), target);
  if (failed(search)) return take_error(search);
  lookup.hits = std::move(std::get<SearchHits>(search));
  return lookup;
}

}  // namespace

CredentialStoreStatus SecretServiceCredentialStore::write(const GenericCredential& credential) {
  if (auto invalid = check_target(credential.target)) return *invalid;
  if (!is_dbus_text(credential.comment)) {
    return store_error(kCredentialStoreInvalidParameter, "the comment must be UTF-8 text");
  }
  auto service_outcome = connect_service();
  if (failed(service_outcome)) return take_error(service_outcome);
  SecretService* service = std::get<UniqueService>(service_outcome).get();

  auto collection = target_collection(service, collection_path_);
  if (failed(collection)) return take_error(collection);
  const std::string& collection_path = std::get<std::string>(collection);
  if (collection_path.empty()) {
    return store_error(kCredentialStoreUnavailable, "the secret service has no default collection");
  }
  // Creating an item in a locked collection would start an unlock prompt.
  auto locked = collection_locked(service, collection_path);
  if (failed(locked)) return take_error(locked);
  if (std::get<bool>(locked)) return locked_error();

  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "xdg:schema", kGenericCredentialSchemaName);
  g_variant_builder_add(&attributes, "{ss}", kGenericCredentialTargetAttribute,
                        credential.target.c_str());
  UniqueGHashTable properties(g_hash_table_new_full(
      g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
  g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                      g_variant_ref_sink(g_variant_new_string(credential.comment.c_str())));
  g_hash_table_insert(properties.get(),
                      const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                      g_variant_ref_sink(g_variant_builder_end(&attributes)));

  // libsecret copies the blob into its own memory, which it wipes when it frees it.
  SecretValue* value = secret_value_new(credential.blob.data(),
                                        static_cast<gssize>(credential.blob.size()),
                                        kBlobContentType);
  GError* raw = nullptr;
  UniqueGChars item(secret_service_create_item_dbus_path_sync(
      service, collection_path.c_str(), properties.get(), value, SECRET_ITEM_CREATE_REPLACE,
      nullptr, &raw));
  secret_value_unref(value);
  UniqueGError error(raw);
  if (!item) {
    CredentialStoreError failure = error_from(error.get());
    // A collection that went away is no "not found" for a write.
    if (failure.not_found()) failure.code = kCredentialStoreUnavailable;
    return failure;
  }
  return {};
}

CredentialReadResult SecretServiceCredentialStore::read(std::string_view target_view) {
  const std::string target(target_view);
  auto lookup = look_up_target(target);
  if (failed(lookup)) return take_error(lookup);
  SecretService* service = std::get<TargetLookup>(lookup).service.get();
  const SearchHits& hits = std::get<TargetLookup>(lookup).hits;
  if (any(hits.unlocked)) {
    for (gchar** path = hits.unlocked.get(); *path != nullptr; ++path) {
      CredentialReadResult result = read_item(service, *path, target);
      if (result.ok() || !result.error().not_found()) return result;
    }
  }
  if (any(hits.locked)) return locked_error();
  if (auto locked = check_not_locked(service, collection_path_)) return *locked;
  return store_error(kCredentialStoreNotFound, "no credential with that target");
}

CredentialStoreStatus SecretServiceCredentialStore::remove(std::string_view target_view) {
  const std::string target(target_view);
  auto lookup = look_up_target(target);
  if (failed(lookup)) return take_error(lookup);
  SecretService* service = std::get<TargetLookup>(lookup).service.get();
  const SearchHits& hits = std::get<TargetLookup>(lookup).hits;
  // Deleting only the unlocked copies would leave the secret behind and report success.
  if (any(hits.locked)) return locked_error();
  bool deleted = false;
  if (any(hits.unlocked)) {
    for (gchar** path = hits.unlocked.get(); *path != nullptr; ++path) {
      GError* raw = nullptr;
      gboolean ok = secret_service_delete_item_dbus_path_sync(service, *path, nullptr, &raw);
      UniqueGError error(raw);
      if (ok) {
        deleted = true;
        continue;
      }
      CredentialStoreError failure = item_error_from(error.get());
      if (!failure.not_found()) return failure;  // gone meanwhile is fine
    }
  }
  if (deleted) return {};
  if (auto locked = check_not_locked(service, collection_path_)) return *locked;
  return store_error(kCredentialStoreNotFound, "no credential with that target");
}

}  // namespace halvion
