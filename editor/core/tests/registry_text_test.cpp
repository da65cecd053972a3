// The words a failed registry request is shown in.

#include "zuv_editor_core/registry_text.hpp"

#include <gtest/gtest.h>

namespace zuv_editor {
namespace {

// Status 0 alone does not bring the plain sentence. The offline and the too_large case both have
// it, but only the one with the code "network" has its message replaced; the other messages come
// back word for word.
TEST(RegistryFailureText, NoReplyInPlainWordsElseTheRegistrysOwn) {
    const struct {
        const char* rule;
        zuv_circuit::RegistryError error;
        std::string_view text;
    } cases[] = {
        {"offline: the transport's words stay out of sight",
         {.code = "network",
          .message = "Couldn't reach the Circuit API: Could not resolve host: circuits.zuv.dev",
          .status = 0},
         "Zuv couldn't connect. Check your internet connection and try again."},
        {"a reply that refused: the registry's words",
         {.code = "not_found", .message = "No Circuit acme.sky.", .status = 404},
         "No Circuit acme.sky."},
        {"no status but not the network's fault",
         {.code = "too_large", .message = "The package is larger than Zuv allows.", .status = 0},
         "The package is larger than Zuv allows."},
    };
    for (const auto& c : cases) {
        // Puts the rule's words into a failure's output, since the rows share one expectation.
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(registry_failure_text(c.error), c.text);
    }
}

}  // namespace
}  // namespace zuv_editor
