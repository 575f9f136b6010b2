// The refusal of an argument that reads as a root name ending at a slash:
// its advice quotes the argument only where the quoted form, typed, reads
// back as that very path with room for the plot file's ".tec"; otherwise it
// sends the user to the mesh's directory. Every run here ends at the
// refusal, before any file is looked at.
#include <gtest/gtest.h>

#include <string>

#include "convert/conversion.h"
#include "convert/locations.h"
#include "tests/support/run_capture.h"
#include "textio/diagnostics.h"

namespace {

namespace at = locations::conversion;

struct hint_case {
  std::string argument;
  std::string root;    // as the report names it
  std::string advice;  // after "ends at a slash: "
};

const std::string quote = "name a mesh in another directory as ";
const std::string go_there = "run tri2tec in the mesh's directory";

const hint_case hint_cases[] = {
    {"runs/mesh", "runs", quote + "\"'runs/mesh'\""},
    {"runs/my mesh", "runs", quote + "\"'runs/my mesh'\""},  // the quotes keep the blank
    {"/tmp/mesh", "", quote + "\"'/tmp/mesh'\""},
    // 28 characters leave room for ".tec" in the 32 of a file name.
    {"sub/abcdefghijklmnopqrstuvwx", "sub", quote + "\"'sub/abcdefghijklmnopqrstuvwx'\""},
    {" \t sub/abcdefghijklmnopqrstuvwx\t ", "sub", quote + "\"'sub/abcdefghijklmnopqrstuvwx'\""},
    {"sub/abcdefghijklmnopqrstuvwxy", "sub", go_there},
    // Longer than the 32 characters that are read: the rest counts too.
    {"/srv/meshes/channel/channel_9052c", "", go_there},
    {"runs/abcdefghijklmnopqrstuvwxyz0123456789", "runs", go_there},
    // An apostrophe would end the quoted name; the others mean something to
    // a shell inside double quotes.
    {"it's/mesh", "it's", go_there},
    {"runs/it's", "runs", go_there},
    {"runs/a\"b", "runs", go_there},
    {"$HOME/mesh", "$HOME", go_there},
    {"runs/`m`", "runs", go_there},
    {"runs/a\\b", "runs", go_there},
    {"runs/a!b", "runs", go_there},
    // Dropped inside the apostrophes, so the quoted name would be another.
    {"runs/a\nb", "runs", go_there},
    {"runs/a\rb", "runs", go_there},
};

TEST(path_hint, advice_that_works_when_typed) {
  for (const hint_case& c : hint_cases) {
    SCOPED_TRACE(c.argument);
    const run_outcome r = run_capturing([&] { run_conversion({c.argument}); });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report, "At line " + std::to_string(at::root_argument) + " of file " + at::source +
                            "\nRuntime error: Root name '" + c.root +
                            "' ends at a slash: " + c.advice + "\n");
  }
}

}  // namespace
