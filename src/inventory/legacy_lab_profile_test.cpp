/*
 * Runs tables of environment entries against the legacy lab functions to pin down when the
 * fallback is on, which variable supplies a value, how a port is read and what a host lookup
 * needs. The environments come from environment_of, which passes no current directory, so the real
 * variables and files of the machine play no part. Where a case can end in a value or an error,
 * one expected column holds either text; the port table marks its single error with -1 instead.
 */
#include "inventory/legacy_lab_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "inventory/local_environment_testing.h"

namespace halvion {
namespace {

// Covers trimming and letter case of the value: " TRUE " becomes "true" and counts. The name gets
// no such leniency, because keys are compared exactly, so the lower-case flag name is simply
// another variable.
TEST(LegacyCredentialFallback, IsOnOnlyForTheProcessFlagValuesThatSayYes) {
  struct Case {
    const char* entry;  // process environment entry, or nullptr for none
    bool enabled;
  } cases[] = {
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=1", true},
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK= TRUE ", true},
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=yes", true},
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=On", true},
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=2", false},
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=enabled", false},
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=", false},
      {"ferrow_allow_insecure_local_credential_fallback=1", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    const LocalEnvironment environment = c.entry ? environment_of({c.entry}) : environment_of({});
    EXPECT_EQ(legacy_credential_fallback_enabled(environment), c.enabled)
        << (c.entry ? c.entry : "no flag");
  }
}

// The entry does reach the map, so a plain find would return "1". The answer must still be false
// because the entry's origin is kFile, which catches a lookup that ignores origins.
TEST(LegacyCredentialFallback, CannotBeSwitchedOnByAnEnvLocalFile) {
  const LocalEnvironment environment =
      environment_of({}, "FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=1\n");
  EXPECT_FALSE(legacy_credential_fallback_enabled(environment));
}

TEST(LegacySshVariables, TryTheCredentialPrefixThenTheProfilePrefix) {
  EXPECT_EQ(legacy_ssh_variable_names(kLegacyLabPrefixes, "USERNAME"),
            (std::vector<std::string>{"FERROW_CREDENTIAL_LAB_NOKIA_USERNAME",
                                      "FERROW_PROFILE_LAB_NOKIA_USERNAME"}));
  // With a single prefix the list has one name, so callers may not count on a second.
  const std::string_view one[] = {"ONLY"};
  EXPECT_EQ(legacy_ssh_variable_names(one, "HOST"), (std::vector<std::string>{"ONLY_HOST"}));

  // A blank value counts as absent, so "   " under the first prefix gives way to "prof" under the
  // second. A process value comes back with its blanks, while the same padding in a file is gone
  // before the lookup, since the file parser trims it. The error names the first prefix even when
  // the blank variable had the second.
  struct Case {
    std::initializer_list<const char*> process;
    const char* file;
    const char* expected;  // the value, or the error text
  } cases[] = {
      {{"FERROW_CREDENTIAL_LAB_NOKIA_USERNAME=cred", "FERROW_PROFILE_LAB_NOKIA_USERNAME=prof"},
       "", "cred"},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_USERNAME=   ", "FERROW_PROFILE_LAB_NOKIA_USERNAME=prof"},
       "", "prof"},
      {{"FERROW_PROFILE_LAB_NOKIA_USERNAME= padded "}, "", " padded "},
      {{}, "FERROW_PROFILE_LAB_NOKIA_USERNAME= from file ", "from file"},
      {{"FERROW_PROFILE_LAB_NOKIA_USERNAME= "}, "",
       "Missing SSH credential config value: FERROW_CREDENTIAL_LAB_NOKIA_USERNAME"},
      {{}, "", "Missing SSH credential config value: FERROW_CREDENTIAL_LAB_NOKIA_USERNAME"},
  };
  for (const Case& c : cases) {
    // The temporary environment is destroyed at the end of this statement, so the result must not
    // point into it.
    Result<SecretString> value =
        legacy_ssh_config_value(environment_of(c.process, c.file), kLegacyLabPrefixes, "USERNAME");
    EXPECT_EQ(value.ok() ? std::string(value->view()) : value.error(), c.expected);
  }
}

TEST(LegacySshPort, AcceptsOnlyAPlainDecimalNumber) {
  // Blanks matter by source: " 2201 " from a file is trimmed to 2201, but " 2201" from the process
  // keeps its blank and is refused. Leading zeros stay decimal, so "0022" is 22. 65536 must fail
  // rather than wrap to 0 in 16 bits.
  struct Case {
    std::initializer_list<const char*> process;
    const char* file;
    // An int, so that -1 lies outside every valid port.
    int expected;  // -1: "Invalid SSH credential port for FERROW_CREDENTIAL_LAB_NOKIA"
  } cases[] = {
      {{}, "", 22},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=  "}, "", 22},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=2222"}, "", 2222},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=+22"}, "", 22},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=0022"}, "", 22},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=0"}, "", 0},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=65535"}, "", 65535},
      {{"FERROW_PROFILE_LAB_NOKIA_PORT=2200"}, "", 2200},
      {{}, "FERROW_CREDENTIAL_LAB_NOKIA_PORT= 2201 ", 2201},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT= 2201"}, "", -1},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=abc"}, "", -1},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=65536"}, "", -1},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=-1"}, "", -1},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=+"}, "", -1},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=++22"}, "", -1},
      {{"FERROW_CREDENTIAL_LAB_NOKIA_PORT=22.0"}, "", -1},
      {{"FERROW_PROFILE_LAB_NOKIA_PORT=x"}, "", -1},
  };
  for (const Case& c : cases) {
    const LocalEnvironment environment = environment_of(c.process, c.file);
    Result<std::uint16_t> port = legacy_ssh_credential_port(environment, kLegacyLabPrefixes);
    // Names the failing case, as the checks below print only results. An empty process list has no
    // first element to read, so the file text stands in.
    SCOPED_TRACE(c.process.size() ? *c.process.begin() : c.file);
    if (c.expected < 0) {
      // Stops the test before error() is read from a successful result; the remaining cases are
      // then not run.
      ASSERT_FALSE(port.ok());
      EXPECT_EQ(port.error(), "Invalid SSH credential port for FERROW_CREDENTIAL_LAB_NOKIA");
    } else {
      ASSERT_TRUE(port.ok()) << port.error();
      EXPECT_EQ(*port, c.expected);
    }
  }
}

// The first three cases each break one condition and satisfy the ones checked before it: flag off
// with a good id and host, wrong letter case in the id with flag and host set, then no host. The
// last meets all three, with the host under the second prefix.
TEST(LegacySshProfileHost, NeedsTheFlagTheLabIdAndAHost) {
  const char* on = "FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=1";
  struct Case {
    std::initializer_list<const char*> process;
    const char* id;
    const char* expected;
  } cases[] = {
      {{"FERROW_CREDENTIAL_LAB_NOKIA_HOST=10.0.0.1"}, "lab-nokia",
       "Legacy SSH profile lab-nokia requires FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=1 "
       "for development fallback."},
      {{on, "FERROW_CREDENTIAL_LAB_NOKIA_HOST=10.0.0.1"}, "Lab-Nokia",
       "Unknown SSH credential: Lab-Nokia"},
      {{on}, "lab-nokia", "Missing SSH credential config value: FERROW_CREDENTIAL_LAB_NOKIA_HOST"},
      {{on, "FERROW_PROFILE_LAB_NOKIA_HOST=lab.example"}, "lab-nokia", "lab.example"},
  };
  for (const Case& c : cases) {
    Result<std::string> host = legacy_ssh_profile_host_in(environment_of(c.process), c.id);
    EXPECT_EQ(host.ok() ? *host : host.error(), c.expected);
  }
}

}  // namespace
}  // namespace halvion
