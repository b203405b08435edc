#include "platform/secrets/libsecret_store.hpp"

#ifdef KORVELL_HAVE_LIBSECRET
#include <gio/gio.h>
#include <libsecret/secret.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvell::platform::secrets {

#ifdef KORVELL_HAVE_LIBSECRET
namespace {

constexpr const char* kBusName = "org.freedesktop.secrets";

const SecretSchema* schema() {
  static const SecretSchema kSchema = {"app.korvell.GenericPassword",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// Takes ownership of a GError and turns it into our error (libsecret messages
// name the failing call, never the secret).
SecretError take_error(GError* error, const char* what) {
  std::string message = std::string(what) + ": " + (error != nullptr ? error->message : "unknown failure");
  if (error != nullptr) g_error_free(error);
  return SecretError{SecretError::Kind::storage, std::move(message)};
}

// Without this check GLib may try to start a bus on its own (dbus-launch),
// which hangs or pops up on a headless machine.
bool session_bus_configured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// True when some process owns the Secret Service name or the bus can start one.
bool bus_offers_secret_service() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    if (error != nullptr) g_error_free(error);
    return false;
  }
  bool offered = false;
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kBusName),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (owned != nullptr) {
    gboolean has_owner = FALSE;
    g_variant_get(owned, "(b)", &has_owner);
    offered = has_owner;
    g_variant_unref(owned);
  }
  if (!offered) {
    GVariant* names = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (names != nullptr) {
      GVariantIter* iter = nullptr;
      const gchar* name = nullptr;
      g_variant_get(names, "(as)", &iter);
      while (!offered && g_variant_iter_loop(iter, "&s", &name)) offered = g_strcmp0(name, kBusName) == 0;
      g_variant_iter_free(iter);
      g_variant_unref(names);
    }
  }
  g_object_unref(bus);
  return offered;
}

}  // namespace

std::expected<std::unique_ptr<LibsecretStore>, SecretError> LibsecretStore::connect() {
  if (!session_bus_configured() || !bus_offers_secret_service()) {
    return std::unexpected(SecretError{SecretError::Kind::unavailable, "no Secret Service on the session bus"});
  }
  std::unique_ptr<LibsecretStore> store(new LibsecretStore());
  // A lookup of an item that never exists proves the service answers
  // without prompting for anything.
  auto probe = store->do_get("korvell-availability-probe", "probe");
  if (!probe) return std::unexpected(SecretError{SecretError::Kind::unavailable, probe.error().message});
  return store;
}

std::expected<std::optional<crypto::SecretBytes>, SecretError> LibsecretStore::do_get(std::string_view service,
                                                                                      std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  gchar* password =
      secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
  if (error != nullptr) return std::unexpected(take_error(error, "Secret Service lookup failed"));
  if (password == nullptr) return std::optional<crypto::SecretBytes>{};
  auto secret = crypto::SecretBytes::copy_of(std::string_view(password));
  secret_password_free(password);  // wipes as it frees
  return std::optional<crypto::SecretBytes>(std::move(secret));
}

std::expected<void, SecretError> LibsecretStore::do_set(std::string_view service, std::string_view account,
                                                        std::string_view secret) {
  const std::string s(service), a(account);
  const std::string label = "Korvell: " + s + " (" + a + ")";
  // libsecret wants a terminated string; keep the copy in a wiped buffer.
  crypto::SecretBytes terminated(secret.size() + 1);
  std::copy(secret.begin(), secret.end(), terminated.data());
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           reinterpret_cast<const gchar*>(terminated.data()), nullptr, &error,
                                           "service", s.c_str(), "account", a.c_str(), nullptr);
  if (!ok || error != nullptr) return std::unexpected(take_error(error, "Secret Service store failed"));
  return {};
}

std::expected<bool, SecretError> LibsecretStore::do_remove(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  gboolean removed =
      secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
  if (error != nullptr) return std::unexpected(take_error(error, "Secret Service delete failed"));
  return removed != FALSE;
}

#else  // no libsecret in this build

std::expected<std::unique_ptr<LibsecretStore>, SecretError> LibsecretStore::connect() {
  return std::unexpected(SecretError{SecretError::Kind::unavailable, "built without Secret Service support"});
}

std::expected<std::optional<crypto::SecretBytes>, SecretError> LibsecretStore::do_get(std::string_view,
                                                                                      std::string_view) {
  return std::unexpected(SecretError{SecretError::Kind::unavailable, "built without Secret Service support"});
}

std::expected<void, SecretError> LibsecretStore::do_set(std::string_view, std::string_view, std::string_view) {
  return std::unexpected(SecretError{SecretError::Kind::unavailable, "built without Secret Service support"});
}

std::expected<bool, SecretError> LibsecretStore::do_remove(std::string_view, std::string_view) {
  return std::unexpected(SecretError{SecretError::Kind::unavailable, "built without Secret Service support"});
}

#endif

}  // namespace korvell::platform::secrets
