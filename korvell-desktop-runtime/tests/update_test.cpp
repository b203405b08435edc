#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <memory>

#include "desktop_runtime/update/staged_release.hpp"
#include "desktop_runtime/update/staged_update_install.hpp"
#include "desktop_runtime/update/update_channel.hpp"
#include "desktop_runtime/update/update_manifest.hpp"
#include "desktop_runtime/update/update_staging.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/write.hpp"
#include "runtime_test_support/fake_http_server.hpp"
#include "runtime_test_support/test_signing.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

using runtime_test_support::FakeHttpServer;
using runtime_test_support::FakeResponse;
using runtime_test_support::RecordedRequest;
using runtime_test_support::TestSigningKey;

const model::ClockReading kNow{false, 1700000000, 0};  // 2023-11-14T22:13:20Z

TEST(UpdateChannel, ReadsOnlyWellFormedFiles) {
  struct Case {
    std::string text;
    std::optional<UpdateChannel> channel;
  };
  const Case cases[] = {
      {R"({"channel":"beta"})", UpdateChannel::beta}, {R"({"channel":"beta","other":1})", UpdateChannel::beta},
      {R"(["beta"])", UpdateChannel::beta},           {R"({"channel":{"beta":null}})", UpdateChannel::beta},
      {R"({"channel":"Beta"})", std::nullopt},        {R"({"channel":"beta","channel":"beta"})", std::nullopt},
      {R"({"channel":"beta"} x)", std::nullopt},      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_update_channel_file(c.text), c.channel) << c.text;
}

TEST(UpdateChannel, SavesAndCaches) {
  testing::TempFolder temp;
  UpdateChannelSetting setting(temp.path());
  EXPECT_EQ(setting.load(), UpdateChannel::stable);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "update-channel.json"));
  ASSERT_TRUE(setting.save(UpdateChannel::beta));
  EXPECT_EQ(setting.load(), UpdateChannel::beta);
  EXPECT_EQ(UpdateChannelSetting(temp.path()).load(), UpdateChannel::beta);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
  EXPECT_EQ(UpdateChannelSetting(std::nullopt).save(UpdateChannel::beta).error(), "no app data dir");
}

TEST(ReleaseVersion, ComparesNumerically) {
  EXPECT_EQ(parse_release_version("1.2"), parse_release_version("1.2.0"));
  EXPECT_GT(parse_release_version("1.10.0"), parse_release_version("1.9.9"));
  EXPECT_EQ(parse_release_version("+1.x.99999999999"), (ReleaseVersion{1, 0, 0}));
}

struct ManifestFixture {
  std::shared_ptr<TestSigningKey> key = std::make_shared<TestSigningKey>();
  std::string platform_url = "https://example.invalid/korvell-2.0.0.tar.gz";
  std::string sha = std::string(64, 'a');
  std::uint64_t size = 100;
  std::string version = "2.0.0";
  std::string channel = "stable";
  std::string expires = "2023-11-15T00:00:00Z";
  std::string notes = "n";

  std::string text(bool sign = true) const {
    LatestManifest m;
    m.version = version;
    m.channel = channel == "beta" ? UpdateChannel::beta : UpdateChannel::stable;
    m.expires = expires;
    LatestPlatform p{"sig", platform_url, sha, size, std::nullopt};
    std::string signature = key->sign_base64(signed_text(m, kPlatformKey, p));
    platform::json::Object platform_entry{{"signature", "sig"}, {"url", platform_url}, {"sha256", sha}, {"size", size}};
    if (sign) platform_entry.set("signature_v2", signature);
    platform::json::Object doc{{"version", version},
                               {"notes", notes},
                               {"platforms", platform::json::Object{{std::string(kPlatformKey), platform_entry}}},
                               {"channel", channel},
                               {"expires", expires}};
    return platform::json::write(platform::json::Value(doc));
  }
  UpdateFeedConfig config() const { return {key->public_key_base64(), "https://feed/stable/latest/latest.json"}; }
};

std::string failure_detail(const ManifestCheck& check) {
  if (const auto* f = std::get_if<ManifestFailed>(&check)) {
    return std::to_string(static_cast<int>(f->error.kind)) + ":" + f->error.detail;
  }
  return "ok";
}

TEST(UpdateManifest, ChecksSignatureExpiryChannelAndVersion) {
  ManifestFixture f;
  auto check = [&](const ManifestFixture& m, std::string running = "1.0.0") {
    return check_manifest_body(m.text(), f.config(), running, UpdateChannel::stable, kNow);
  };
  EXPECT_TRUE(std::holds_alternative<ManifestAvailable>(check(f)));
  EXPECT_TRUE(std::holds_alternative<ManifestUpToDate>(check(f, "2.0")));
  ManifestFixture beta = f;
  beta.channel = "beta";
  EXPECT_TRUE(std::holds_alternative<ManifestChannelMismatch>(check(beta)));
  ManifestFixture expired = f;
  expired.expires = "2023-11-14T22:13:20Z";
  EXPECT_EQ(failure_detail(check(expired)), "3:update manifest expired");
  ManifestFixture upper = f;
  upper.sha = std::string(63, 'a') + "A";
  EXPECT_EQ(failure_detail(check(upper)), "3:latest.json platform");
  ManifestFixture http = f;
  http.platform_url = "http://example.invalid/a";
  EXPECT_EQ(failure_detail(check(http)), "3:latest.json platform");
  ManifestFixture space = f;
  space.platform_url = "https://example.invalid/a b";
  EXPECT_EQ(failure_detail(check(space)), "3:latest.json field");
  EXPECT_EQ(failure_detail(check_manifest_body(f.text(false), f.config(), "1.0.0", UpdateChannel::stable, kNow)), "4:");
  TestSigningKey other;
  auto wrong_key = f.config();
  wrong_key.key = other.public_key_base64();
  EXPECT_EQ(failure_detail(check_manifest_body(f.text(), wrong_key, "1.0.0", UpdateChannel::stable, kNow)), "4:");
  EXPECT_EQ(failure_detail(check_manifest_body(std::string(65537, ' '), f.config(), "1", UpdateChannel::stable, kNow)),
            "3:latest.json too large");
}

TEST(UpdateManifest, NotesAreNotSigned) {
  ManifestFixture f;
  f.notes = "changed";
  EXPECT_TRUE(std::holds_alternative<ManifestAvailable>(
      check_manifest_body(f.text(), f.config(), "1.0.0", UpdateChannel::stable, kNow)));
}

TEST(ReleaseNotes, AreCleanedAndCut) {
  EXPECT_EQ(sanitize_release_notes("  a\x01"
                                   "b\u202e\n "),
            "ab");
  EXPECT_EQ(sanitize_release_notes(std::string(600, 'x')), std::string(500, 'x') + "\u2026");
  EXPECT_FALSE(update_disabled_value("01"));
  EXPECT_FALSE(update_disabled_value("1 "));
  EXPECT_TRUE(update_disabled_value("1"));
}

// A tar.gz of Korvell.app/bin/korvell and Korvell.app/data.
std::string make_bundle_archive(const std::string& program) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* client, const void* buffer, size_t n) -> la_ssize_t {
        static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  auto add = [&](const char* path, const std::string& content, int mode) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, path);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, mode);
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  };
  add("Korvell.app/bin/korvell", program, 04755);
  add("Korvell.app/data", "payload", 0666);
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

struct FeedFixture {
  TestSigningKey key;
  std::string archive = make_bundle_archive("new program");
  std::string manifest;
  std::unique_ptr<FakeHttpServer> server;
  runtime_test_support::TlsIdentity tls = runtime_test_support::make_test_tls_identity();
  testing::TempFolder temp;

  FeedFixture() {
    server = std::make_unique<FakeHttpServer>(
        [this](const RecordedRequest& r) {
          if (r.target.ends_with("latest.json")) return FakeResponse{200, manifest};
          if (r.target == "/a.tar.gz") return FakeResponse{200, archive};
          return FakeResponse{404, ""};
        },
        tls);
    runtime_test_support::write_ca_file(tls, temp.path() / "ca.pem");
  }
  void publish(std::string version, std::string sha, std::uint64_t size) {
    LatestManifest m;
    m.version = version;
    m.expires = "2999-01-01T00:00:00Z";
    LatestPlatform p{"sig", server->base_url() + "/a.tar.gz", sha, size, std::nullopt};
    p.signature_v2 = key.sign_base64(signed_text(m, kPlatformKey, p));
    platform::json::Object entry{
        {"signature", "sig"}, {"url", p.url}, {"sha256", sha}, {"size", size}, {"signature_v2", *p.signature_v2}};
    manifest = platform::json::write(platform::json::Value(
        platform::json::Object{{"version", version},
                               {"platforms", platform::json::Object{{std::string(kPlatformKey), entry}}},
                               {"expires", "2999-01-01T00:00:00Z"}}));
  }
  std::string archive_sha() const {
    return platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(archive)));
  }
  ServiceHttpClient http() const { return ServiceHttpClient({.ca_file = temp.path() / "ca.pem"}); }
  UpdateFeedConfig config() const {
    return {key.public_key_base64(), server->base_url() + "/desktop/stable/latest/latest.json"};
  }
};

TEST(UpdateStaging, StagesOnceOverHttpsAndTheVerifierAcceptsIt) {
  FeedFixture f;
  f.publish("2.0.0", f.archive_sha(), f.archive.size());
  auto updates = f.temp.path() / "updates";
  std::vector<int> progress;
  auto sink = [&](int p, std::string_view) { progress.push_back(p); };
  auto outcome = check_and_stage_update(f.http(), f.config(), "1.0.0", false, updates, false, sink);
  ASSERT_TRUE(std::holds_alternative<UpdateStaged>(outcome));
  EXPECT_EQ(progress.back(), 100);
  auto entry = updates / "2.0.0";
  EXPECT_EQ(*read_staged_record(entry / "korvell-update.json"), std::pair(std::string("2.0.0"), f.archive_sha()));
  EXPECT_EQ(std::filesystem::status(entry / "Korvell.app/bin/korvell").permissions() & std::filesystem::perms::all,
            static_cast<std::filesystem::perms>(0755));
  EXPECT_TRUE(check_staged_release(entry, f.key.public_key_base64()));

  progress.clear();
  auto again = check_and_stage_update(f.http(), f.config(), "1.0.0", false, updates, false, sink);
  EXPECT_TRUE(std::holds_alternative<UpdateStaged>(again));
  EXPECT_TRUE(progress.empty());

  // A planted file in the staged bundle no longer matches the signed archive.
  std::ofstream(entry / "Korvell.app/bin/extra") << "x";
  EXPECT_FALSE(check_staged_release(entry, f.key.public_key_base64()));
}

TEST(UpdateStaging, RefusesADigestMismatchAndAnOversizedOffer) {
  FeedFixture f;
  f.publish("2.0.0", std::string(64, 'b'), f.archive.size());
  auto updates = f.temp.path() / "updates";
  auto outcome = check_and_stage_update(f.http(), f.config(), "1.0.0", false, updates, false, {});
  ASSERT_TRUE(std::holds_alternative<UpdateStagingFailed>(outcome));
  EXPECT_EQ(std::get<UpdateStagingFailed>(outcome).sentence,
            "The update download didn't match its signature and was removed.");
  EXPECT_FALSE(std::filesystem::exists(updates / "2.0.0"));
  f.publish("2.0.0", f.archive_sha(), kArtifactMaxBytes + 1);
  EXPECT_TRUE(std::holds_alternative<UpdateStagingFailed>(
      check_and_stage_update(f.http(), f.config(), "1.0.0", false, updates, false, {})));
  EXPECT_EQ(f.server->requests().size(), 3u);  // no download for the oversized offer
}

TEST(UpdateStaging, NotCheckedReasons) {
  FeedFixture f;
  auto sentence = [](const UpdateCheckOutcome& o) { return std::get<UpdateNotChecked>(o).sentence; };
  EXPECT_EQ(sentence(check_and_stage_update(f.http(), f.config(), "1", false, f.temp.path(), true, {})),
            "Updates are managed by your organization.");
  EXPECT_EQ(sentence(check_and_stage_update(f.http(), {"", "x"}, "1", false, f.temp.path(), false, {})),
            "Updates come from official Korvell builds.");
  EXPECT_EQ(sentence(check_and_stage_update(f.http(), f.config(), "1", false, std::string("why"), false, {})), "why");
}

TEST(UpdateInstall, VerifiesSwapsAndRelaunches) {
  FeedFixture f;
  f.publish("2.0.0", f.archive_sha(), f.archive.size());
  auto root = f.temp.path() / "opt";
  std::filesystem::create_directories(root / "Korvell.app/bin");
  std::ofstream(root / "Korvell.app/bin/korvell") << "old program";
  auto updates = f.temp.path() / "updates";
  ASSERT_TRUE(std::holds_alternative<UpdateStaged>(
      check_and_stage_update(f.http(), f.config(), "1.0.0", false, updates, false, {})));
  std::filesystem::create_directories(updates / "0.9.0/Korvell.app");
  std::ofstream(updates / "0.9.0/korvell-update.json") << staged_update_record("0.9.0", std::string(64, 'c'));

  EventLog log(f.temp.path() / "log");
  StagedUpdateOutcomeSlot slot;
  std::optional<std::filesystem::path> relaunched;
  LaunchUpdateSettings settings{root / "Korvell.app/bin/korvell", updates, "1.0.0", KORVELL_UPDATE_VERIFY_PATH,
                                f.key.public_key_base64()};
  settings.event_log = &log;
  settings.outcome = &slot;
  settings.relaunch = [&](const std::filesystem::path& exe) { relaunched = exe; };
  auto lock = apply_staged_update_at_launch(settings);
  EXPECT_TRUE(lock.has_value());
  EXPECT_EQ(relaunched, settings.executable);
  std::ifstream in(root / "Korvell.app/bin/korvell");
  std::string program;
  std::getline(in, program);
  EXPECT_EQ(program, "new program");
  EXPECT_FALSE(std::filesystem::exists(updates / "2.0.0"));
  EXPECT_FALSE(std::filesystem::exists(updates / "0.9.0"));
  // The relaunch did not replace this process: reported, not silent.
  EXPECT_EQ(slot.take()->stage, "relaunch");
}

TEST(UpdateInstall, AFailedExecOfTheNewReleaseIsReported) {
  // The production relaunch: the staged program is text without an
  // interpreter line, which the kernel refuses to execute, so execv returns.
  FeedFixture f;
  f.publish("2.0.0", f.archive_sha(), f.archive.size());
  auto root = f.temp.path() / "opt";
  std::filesystem::create_directories(root / "Korvell.app/bin");
  std::ofstream(root / "Korvell.app/bin/korvell") << "old program";
  auto updates = f.temp.path() / "updates";
  ASSERT_TRUE(std::holds_alternative<UpdateStaged>(
      check_and_stage_update(f.http(), f.config(), "1.0.0", false, updates, false, {})));
  EventLog log(f.temp.path() / "log");
  StagedUpdateOutcomeSlot slot;
  LaunchUpdateSettings settings{root / "Korvell.app/bin/korvell", updates, "1.0.0", KORVELL_UPDATE_VERIFY_PATH,
                                f.key.public_key_base64()};
  settings.event_log = &log;
  settings.outcome = &slot;
  settings.relaunch = relaunch_current_exe;
  EXPECT_TRUE(apply_staged_update_at_launch(settings).has_value());
  EXPECT_EQ(slot.take(), (StagedUpdateOutcome{std::string(kUpdateRelaunchFailedSentence), "relaunch"}));
  auto logged = platform::files::read_text_file(f.temp.path() / "log", 4096);
  ASSERT_TRUE(logged);
  EXPECT_NE(logged->find("update install failed at launch: relaunch: "), std::string::npos);
}

TEST(UpdateInstall, AFailedVerificationRemovesTheEntryAndATimeoutKeepsIt) {
  struct Case {
    std::string verifier_script;
    std::chrono::milliseconds timeout;
    std::string stage;
    bool entry_kept;
  };
  const Case cases[] = {
      {"#!/bin/sh\nexit 1\n", std::chrono::milliseconds(5000), "stage_integrity", false},
      {"#!/bin/sh\nexec sleep 30\n", std::chrono::milliseconds(200), "codesign_timeout", true},
  };
  for (const auto& c : cases) {
    testing::TempFolder temp;
    auto root = temp.path() / "opt";
    std::filesystem::create_directories(root / "Korvell.app/bin");
    auto updates = temp.path() / "updates";
    std::filesystem::create_directories(updates / "2.0.0/Korvell.app");
    std::ofstream(updates / "2.0.0/korvell-update.json") << staged_update_record("2.0.0", std::string(64, 'c'));
    auto script = temp.path() / "verify.sh";
    std::ofstream(script) << c.verifier_script;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    EventLog log(temp.path() / "log");
    StagedUpdateOutcomeSlot slot;
    LaunchUpdateSettings settings{root / "Korvell.app/bin/korvell", updates, "1.0.0", script, "key"};
    settings.verify_timeout = c.timeout;
    settings.event_log = &log;
    settings.outcome = &slot;
    bool relaunched = false;
    settings.relaunch = [&](const auto&) { relaunched = true; };
    apply_staged_update_at_launch(settings);
    EXPECT_FALSE(relaunched);
    EXPECT_EQ(slot.take()->stage, c.stage);
    EXPECT_EQ(std::filesystem::exists(updates / "2.0.0"), c.entry_kept);
  }
}

TEST(UpdateInstall, BundleLayout) {
  EXPECT_EQ(app_bundle_path("/opt/Korvell.app/bin/korvell"), std::filesystem::path("/opt/Korvell.app"));
  EXPECT_FALSE(app_bundle_path("/opt/Other.app/bin/korvell"));
  EXPECT_FALSE(app_bundle_path("/opt/Korvell.app/lib/korvell"));
}

}  // namespace
}  // namespace korvell::desktop_runtime
