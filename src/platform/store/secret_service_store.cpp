// libsecret calls behind SecretServiceStore; entries are keyed by the attribute "entry".
#include "platform/store/secret_service_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>

namespace zirh {

namespace {

// Connect checks that a session bus and a service can be reached, then returns a store that holds
// no connection of its own. Read, Write and Erase each make a separate blocking libsecret call,
// and all pass the same schema and attribute, so what one writes the others find.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.zirh.Credentials", SECRET_SCHEMA_NONE, {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Takes ownership of the error: its text is copied before the free, and a null error gives a fixed
// message.
std::string TakeMessage(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// Without a session bus address or a bus socket, GLib would try to launch a bus of its own.
bool SessionBusAvailable() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

std::unique_ptr<SecretServiceStore> SecretServiceStore::Connect(std::string& error) {
  if (!SessionBusAvailable()) {
    error = "no D-Bus session bus";
    return nullptr;
  }
  GError* gerror = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &gerror);
  if (!service) {
    error = "no Secret Service: " + TakeMessage(gerror);
    return nullptr;
  }
  // The service was fetched only to prove that it answers, so this reference is dropped; later
  // calls let libsecret find the service itself.
  g_object_unref(service);
  return std::unique_ptr<SecretServiceStore>(new SecretServiceStore());
}

std::optional<std::string> SecretServiceStore::Read(const std::string& entry) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "entry", entry.c_str(), nullptr);
  if (error) g_error_free(error);
  // Null means either no such entry or a failed lookup; the caller cannot tell the two apart.
  if (!secret) return std::nullopt;
  std::string value(secret);
  secret_password_free(secret);
  return value;
}

bool SecretServiceStore::Write(const std::string& entry, const std::string& secret) {
  GError* error = nullptr;
  std::string label = "Zırh: " + entry;
  gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                           "entry", entry.c_str(), nullptr);
  if (error) g_error_free(error);
  return ok;
}

bool SecretServiceStore::Erase(const std::string& entry) {
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "entry", entry.c_str(), nullptr);
  // The call also returns false when nothing matched, so success is judged by the error alone and
  // erasing an absent entry returns true.
  if (error) {
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace zirh
