/*
 * Plays a writer's arm, rename and disarm against a cancel placed at a chosen moment, on real
 * files in a temporary folder. The guard shares a flag with its caller: a cancel sets it, a later
 * arm refuses, and a cancel while armed either makes the coming rename fail or arrives too late to
 * undo it.
 */
#include "base/commit_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;

// The writer's steps around the rename, with a cancel at each moment: before the file is
// registered, between registering and the rename, after the rename.
TEST(CommitGuard, TheCancelsMomentDecides) {
  enum class Moment { none, beforeArm, beforeRename, afterRename };
  struct Case {
    Moment cancel;
    bool armed, taken, renamed;
  };
  const Case cases[] = {
      {Moment::none, true, false, true},
      {Moment::beforeArm, false, false, false},
      {Moment::beforeRename, true, true, false},
      {Moment::afterRename, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cancel));
    test::TempDir dir;
    const fs::path temporary = dir / "qlrimg.pdb.abcdefghijkl.tmp";
    const fs::path target = dir / "qlrimg.pdb";
    std::ofstream(temporary) << "new";
    std::atomic<int> flag{0};
    CommitGuard guard(flag);

    if (c.cancel == Moment::beforeArm) guard.cancel();
    const bool armed = guard.arm(temporary.string());
    EXPECT_EQ(armed, c.armed);
    bool renamed = false;
    if (armed) {
      if (c.cancel == Moment::beforeRename) guard.cancel();
      std::error_code error;
      fs::rename(temporary, target, error);
      renamed = !error;
      if (c.cancel == Moment::afterRename) guard.cancel();
      // True when a cancel came while the file was registered, even after the rename: the target
      // then stays although the flag is set.
      EXPECT_EQ(guard.disarm(), c.taken);
    }
    EXPECT_EQ(renamed, c.renamed);
    EXPECT_EQ(fs::exists(target), c.renamed);
    EXPECT_EQ(flag.load(), c.cancel == Moment::none ? 0 : 1);
    // Holds too where arm refused and nothing was registered.
    EXPECT_FALSE(guard.disarm()) << "idle again";
  }
}

}  // namespace
}  // namespace vurovaz
