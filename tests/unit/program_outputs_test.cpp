// The one output transaction of our programs: all outputs in place or the
// earlier ones as they were, what a rename replaced put back when a later
// one is refused, a replaced directory checked aside and put back, the
// removals only with a complete set, and nothing hidden left behind.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // chdir

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "program/outputs.h"
#include "textio.h"

namespace {

namespace fs = std::filesystem;
using program::Outputs;

// The problem of a commit that must be refused; the path it names is
// given in path.
std::string refusal(program::Outputs& files, std::string* path = nullptr) {
  try {
    files.commit();
  } catch (const program::OutputProblem& p) {
    if (path != nullptr) *path = p.path;
    return p.line;
  }
  ADD_FAILURE() << "the commit went through";
  return {};
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Transaction : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/outputs_test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir("/"), 0);
    fs::remove_all(dir_);
  }

  static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static void write(int unit, const std::string& line) {
    static const textio::Format a("(A)");
    textio::write_formatted(unit, a, {line});
  }
  // Every name below the test's directory.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      found.insert(fs::relative(e.path(), dir_).string());
    return found;
  }

  std::string dir_;
};

TEST_F(Transaction, CommitPutsEveryFileInPlaceAndRemovesTheEarlierOnes) {
  put("a", "old a\n");
  put("stale", "old stale\n");
  {
    Outputs files("prog");
    files.open(20, "a");
    write(20, "new a");
    files.open(21, "b");
    write(21, "new b");
    files.remove_at_commit("stale");
    files.commit();
  }
  EXPECT_EQ(text_of("a"), "new a\n");
  EXPECT_EQ(text_of("b"), "new b\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a", "b"}));
}

TEST_F(Transaction, ARefusedRenamePutsBackTheFilesReplacedBeforeIt) {
  // (told, the line of a refusal after two outputs replaced)
  for (auto [told, tail] : {std::pair{Outputs::PutBack::told, "; a put back as it was; b put back as it was"},
                            std::pair{Outputs::PutBack::quiet, ""}}) {
    put("a", "old a\n");
    put("stale", "old stale\n");
    Outputs files("prog", told);
    files.open(20, "a");
    write(20, "new a");
    files.open(21, "b");  // new: put back by removing it
    write(21, "new b");
    files.open(22, "c");
    write(22, "new c");
    files.remove_at_commit("stale");
    // c becomes a directory that is not empty: its rename is refused
    fs::create_directory("c");
    put("c/x", "mine\n");
    std::string path;
    EXPECT_EQ(refusal(files, &path), std::string("prog: cannot write c: Is a directory") + tail);
    EXPECT_EQ(path, "c");
    EXPECT_EQ(text_of("a"), "old a\n");
    EXPECT_EQ(text_of("stale"), "old stale\n");
    EXPECT_EQ(text_of("c/x"), "mine\n");
    EXPECT_EQ(names(), (std::set<std::string>{"a", "c", "c/x", "stale"}));
    fs::remove_all("c");
  }
}

TEST_F(Transaction, DiscardRemovesTheTemporariesAndLeavesTheFiles) {
  put("a", "old a\n");
  {
    Outputs files("prog");
    files.open(20, "a");
    write(20, "new a");
    files.discard();
  }
  {
    Outputs files("prog");  // left without a commit: discarded
    files.open(20, "a");
    write(20, "new a");
  }
  EXPECT_EQ(text_of("a"), "old a\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a"}));
}

// A directory replaced by its rules: checked aside, removed by them.
struct Rules {
  std::string refusal;
  std::set<std::string> checked, removed;
  program::Replacing replacing() {
    return {[this](const std::string& aside) {
              checked.insert(text_of(aside + "/t"));
              return refusal;
            },
            [this](const std::string& aside) {
              removed.insert(text_of(aside + "/t"));
              fs::remove_all(aside);
              return std::string();
            }};
  }
};

TEST_F(Transaction, ADirectoryIsReplacedAfterItsCheck) {
  fs::create_directory("scan");
  put("scan/t", "old\n");
  Rules rules;
  const program::Replacing how = rules.replacing();
  {
    Outputs files("prog");
    const std::string temp = files.directory("scan", "scan", &how);
    put(temp + "/t", "new\n");
    files.commit();
  }
  EXPECT_EQ(text_of("scan/t"), "new\n");
  EXPECT_EQ(rules.checked, (std::set<std::string>{"old\n"}));
  EXPECT_EQ(rules.removed, (std::set<std::string>{"old\n"}));
  EXPECT_EQ(names(), (std::set<std::string>{"scan", "scan/t"}));
}

TEST_F(Transaction, ARefusedCheckKeepsTheEarlierDirectory) {
  fs::create_directory("scan");
  put("scan/t", "old\n");
  Rules rules;
  rules.refusal = "t was added";
  const program::Replacing how = rules.replacing();
  Outputs files("prog");
  const std::string temp = files.directory("scan", "scan", &how);
  put(temp + "/t", "new\n");
  EXPECT_EQ(refusal(files), "prog: scan: t was added; not replaced");
  EXPECT_EQ(text_of("scan/t"), "old\n");
  EXPECT_TRUE(rules.removed.empty());
  EXPECT_EQ(names(), (std::set<std::string>{"scan", "scan/t"}));
}

TEST_F(Transaction, ADirectoryReplacedBeforeARefusedRenameIsPutBack) {
  fs::create_directory("scan");
  put("scan/t", "old\n");
  Rules rules;
  const program::Replacing how = rules.replacing();
  Outputs files("prog", Outputs::PutBack::told);
  const std::string temp = files.directory("scan", "scan", &how);
  put(temp + "/t", "new\n");
  files.open(20, "frames");
  write(20, "frames");
  fs::create_directory("frames");
  put("frames/x", "mine\n");
  EXPECT_EQ(refusal(files), "prog: cannot write frames: Is a directory; scan put back as it was");
  EXPECT_EQ(text_of("scan/t"), "old\n");
  EXPECT_TRUE(rules.removed.empty());
  EXPECT_EQ(names(), (std::set<std::string>{"frames", "frames/x", "scan", "scan/t"}));
}

}  // namespace
