// Connecting files to channels: creation, no truncation at open, rewind with
// truncation at the next write, reconnection, and the open failures.
#include <gtest/gtest.h>
#include <fcntl.h>     // open
#include <sys/stat.h>  // umask, stat

#include <filesystem>
#include <string>

#include "support.h"
#include "textio.h"

namespace {

namespace fs = std::filesystem;

class Units : public unit_support::TextLayer {
 protected:
  static void put(int unit, std::string_view text) {
    static const textio::Format a("(A)");
    textio::write_formatted(unit, a, {text});
  }
  static std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }
};

TEST_F(Units, MissingFileIsCreatedEmptyWithModeLessUmask) {
  const struct {
    mode_t mask;
    const char* name;
    fs::perms expected;
  } rows[] = {
      {022, "a.vasp", fs::perms(0644)},
      {027, "b.vasp", fs::perms(0640)},
      {0, "c.vasp", fs::perms(0666)},
  };
  for (const auto& r : rows) {
    mode_t old = ::umask(r.mask);
    textio::open_unit(17, r.name);
    ::umask(old);
    ASSERT_TRUE(fs::exists(r.name)) << r.name;
    EXPECT_EQ(fs::file_size(r.name), 0u) << r.name;
    EXPECT_EQ(fs::status(r.name).permissions() & fs::perms::all, r.expected) << r.name;
  }
}

TEST_F(Units, ExistingFileIsNotTruncatedAtOpen) {
  put_file("keep.txt", "abc\ndef\n");
  textio::open_unit(18, "keep.txt");
  EXPECT_EQ(file_text("keep.txt"), "abc\ndef\n");
  std::string line(4, ' ');
  textio::read_record(18, line);
  EXPECT_EQ(line, "abc ");
}

TEST_F(Units, NameBlanksAreDropped) {
  textio::open_unit(19, " TRAN_A1    ");
  EXPECT_TRUE(fs::exists("TRAN_A1"));
  EXPECT_EQ(textio::units::file_name(19), path("TRAN_A1"));
}

TEST_F(Units, RewindThenWriteLeavesExactlyWhatWasWritten) {
  const struct {
    const char* old_content;
    std::vector<const char*> records;
    const char* expected;
  } rows[] = {
      {"1111\n2222\n3333\n", {"ab"}, "ab\n"},
      {"1111\n2222\n3333\n", {"ab", "cd"}, "ab\ncd\n"},
      {"1111\n2222\n3333\n", {""}, "\n"},
      {"x\n", {"longer record", "and another"}, "longer record\nand another\n"},
      {"", {"new"}, "new\n"},
  };
  for (const auto& r : rows) {
    put_file("POSCAR", r.old_content);
    textio::open_unit(20, "POSCAR");
    textio::rewind_unit(20);
    for (const char* rec : r.records) put(20, rec);
    textio::units::close_all(true);
    EXPECT_EQ(file_text("POSCAR"), r.expected) << r.old_content;
  }
}

TEST_F(Units, TheFirstRecordAfterARewindEndsTheFileAtOnce) {
  // whatever happens to the run after that record, no earlier record
  // follows it in the file
  put_file("POSCAR", "old 1\nold 2\nold 3\n");
  textio::open_unit(20, "POSCAR");
  textio::rewind_unit(20);
  put(20, "new");
  EXPECT_EQ(file_text("POSCAR"), "new\n");
  put(20, "later");
  textio::units::close_all(true);
  EXPECT_EQ(file_text("POSCAR"), "new\nlater\n");
}

TEST_F(Units, RewindAfterReadingOrWritingStartsAtTheFirstRecord) {
  put_file("f.txt", "first\nsecond\n");
  textio::open_unit(17, "f.txt");
  std::string line(6, ' ');
  textio::read_record(17, line);
  textio::read_record(17, line);
  textio::rewind_unit(17);
  textio::read_record(17, line);
  EXPECT_EQ(line, "first ");

  textio::rewind_unit(17);
  put(17, "one");
  put(17, "two");
  textio::rewind_unit(17);
  textio::read_record(17, line);
  EXPECT_EQ(line, "one   ");
  textio::read_record(17, line);
  EXPECT_EQ(line, "two   ");
  EXPECT_FAILURE(textio::read_record(17, line), 24, 17, path("f.txt"));
}

TEST_F(Units, ReconnectingWritesAndClosesTheEarlierFile) {
  std::size_t before = open_descriptors();
  textio::open_unit(19, "TRAN_A1");
  textio::rewind_unit(19);
  put(19, "r1");
  put(19, "r2");
  put(19, "r3");
  textio::open_unit(19, "TRAN_A2");
  // the earlier file is complete on disk and its descriptor is closed
  EXPECT_EQ(file_text("TRAN_A1"), "r1\nr2\nr3\n");
  EXPECT_EQ(open_descriptors(), before + 1);
  EXPECT_EQ(textio::units::file_name(19), path("TRAN_A2"));
  textio::rewind_unit(19);
  put(19, "s1");
  textio::units::close_all(true);
  EXPECT_EQ(file_text("TRAN_A2"), "s1\n");
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(Units, ReconnectingTheSameFileKeepsThePosition) {
  put_file("same.txt", "1\n2\n");
  textio::open_unit(17, "same.txt");
  std::int32_t n = 0;
  textio::read_list(17, {n});
  textio::open_unit(17, " same.txt  ");
  textio::read_list(17, {n});
  EXPECT_EQ(n, 2);
}

TEST_F(Units, OpenFailures) {
  fs::create_directory("sub");
  put_file("plain", "x\n");
  std::string long_name(300, 'n');
  const struct {
    const char* name;
    int message;
  } rows[] = {
      {"sub", 30},          // a directory
      {"nodir/x", 29},      // a directory in the path that does not exist
      {"plain/x", 43},      // a component that is not a directory
      {long_name.c_str(), 43},  // too long
  };
  for (const auto& r : rows) EXPECT_FAILURE(textio::open_unit(17, r.name), r.message, 17, path(r.name));
  // nothing left after dropping blanks
  EXPECT_FAILURE_NO_FILE(textio::open_unit(18, ""), 43, 18);
  EXPECT_FAILURE_NO_FILE(textio::open_unit(18, "            "), 43, 18);
  EXPECT_FALSE(fs::exists("nodir"));
}

TEST_F(Units, NewFilesAreMadeHereOrRefused) {
  put_file("taken", "earlier\n");
  put_file("link_target", "earlier\n");
  fs::create_symlink("link_target", "to_file");
  fs::create_symlink("missing_target", "dangling");
  const struct {
    const char* name;
    bool made;
  } rows[] = {
      {"fresh", true},
      {"taken", false},     // an existing file
      {"to_file", false},   // a symlink is never followed
      {"dangling", false},  // not even to make its target
  };
  mode_t old = ::umask(027);
  for (const auto& r : rows) {
    EXPECT_EQ(textio::open_new_unit(21, r.name), r.made) << r.name;
    if (r.made) put(21, "written");
  }
  ::umask(old);
  textio::units::close_all(true);
  EXPECT_EQ(file_text("fresh"), "written\n");
  EXPECT_EQ(fs::status("fresh").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(file_text("taken"), "earlier\n");
  EXPECT_EQ(file_text("link_target"), "earlier\n");
  EXPECT_FALSE(fs::exists("missing_target"));
  EXPECT_FAILURE(textio::open_new_unit(21, "nodir/x"), 29, 21, path("nodir/x"));
}

TEST_F(Units, RefusedWritesStopWith38) {
  fs::create_symlink("/dev/full", "full");
  // the first record after the rewind goes out at once and is refused
  textio::open_unit(20, "full");
  textio::rewind_unit(20);
  EXPECT_FAILURE(put(20, "Direct"), 38, 20, path("full"));
  // the console is written record by record
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  textio::units::reset(in_.fd(), full);
  EXPECT_FAILURE_NO_FILE(textio::write_list(textio::kConsoleOut, {"lost"}), 38, textio::kConsoleOut);
  textio::units::reset(in_.fd(), out_.fd());
  ::close(full);
}

TEST_F(Units, RefusalOfLaterRecordsIsReportedByTheEnd) {
  fs::create_symlink("/dev/full", "full2");
  textio::open_unit(19, "full2");
  // records may wait in a buffer: the refusal shows at a write or, at the
  // latest, when the channels are closed
  bool refused = false;
  try {
    put(19, "a");
    put(19, "b");
  } catch (const textio::Failure& f) {
    refused = true;
    EXPECT_EQ(f.message, 38);
    EXPECT_EQ(f.unit, 19);
    EXPECT_EQ(f.file, path("full2"));
  }
  if (!refused) EXPECT_FAILURE(textio::units::close_all(true), 38, 19, path("full2"));
}

// With console blocks on, console records wait until something needs them
// out: a read of standard input (the prompt shows before the wait), a file
// record handed to the system, a warning, or the end.
TEST_F(Units, ConsoleBlocksGoOutBeforeTheyAreNeeded) {
  const struct {
    const char* event;
    void (*happen)();
  } rows[] = {
      {"a read of standard input", [] {
         double v = 0;
         textio::read_list(textio::kConsoleIn, {v});
       }},
      {"the first record of a file", [] {
         textio::open_unit(20, "out");
         textio::rewind_unit(20);
         put(20, "record");
       }},
      {"a warning", [] { textio::warn("units test: a warning the test expects"); }},
      {"the end", [] { textio::units::close_all(true); }},
  };
  for (const auto& r : rows) {
    set_stdin("2.5\n");
    textio::units::set_console_blocks(true);
    const std::string before = console();  // the rows before this one
    textio::write_list(textio::kConsoleOut, {"prompt"});
    textio::write_list(textio::kConsoleOut, {"second"});
    EXPECT_EQ(console(), before) << r.event;
    r.happen();
    EXPECT_EQ(console(), before + " prompt\n second\n") << r.event;
  }
}

TEST_F(Units, AFullConsoleBlockGoesOutInOrder) {
  textio::units::set_console_blocks(true);
  std::string expected;
  for (int i = 0; i < 5000; ++i) {  // about 120 KiB: more than one block
    const std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 40), '.');
    put(textio::kConsoleOut, line);
    expected += line + "\n";
  }
  EXPECT_FALSE(console().empty());
  EXPECT_EQ(expected.compare(0, console().size(), console()), 0);
  textio::units::close_all(true);
  EXPECT_EQ(console(), expected);
}

// Each line of a text is one record, the last one too when no line feed
// ends it: on the console one record at a time or gathered in blocks, and
// in a file from its first record on.
TEST_F(Units, EachLineOfATextIsOneRecord) {
  const struct {
    const char* text;
    const char* records;
  } rows[] = {
      {"a\nb\n", "a\nb\n"}, {"a\nbc", "a\nbc\n"}, {"", ""}, {"\n\n", "\n\n"}, {"last", "last\n"}, {"x\n\ny", "x\n\ny\n"},
  };
  for (const bool blocks : {false, true}) {
    for (const auto& r : rows) {
      const std::string before = console();
      textio::units::set_console_blocks(blocks);
      textio::write_lines(textio::kConsoleOut, r.text);
      textio::write_lines(textio::kConsoleOut, r.text);
      textio::units::close_all(true);
      EXPECT_EQ(unit_support::shown(console().substr(before.size())), unit_support::shown(std::string(r.records) + r.records))
          << unit_support::shown(r.text) << (blocks ? " in blocks" : " record by record");
    }
  }
  for (const auto& r : rows) {
    open_with(21, "lines", "");
    textio::write_lines(21, r.text);
    textio::write_lines(21, r.text);
    textio::units::close_all(true);
    EXPECT_EQ(unit_support::shown(file_text("lines")), unit_support::shown(std::string(r.records) + r.records))
        << unit_support::shown(r.text);
  }
}

TEST_F(Units, ARefusedConsoleWriteOfLinesStopsWith38) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  textio::units::reset(in_.fd(), full);
  EXPECT_FAILURE_NO_FILE(textio::write_lines(textio::kConsoleOut, "one\ntwo\n"), 38, textio::kConsoleOut);
  textio::units::reset(in_.fd(), out_.fd());
  ::close(full);
}

TEST_F(Units, ARefusedConsoleBlockStopsWith38) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  textio::units::reset(in_.fd(), full);
  textio::units::set_console_blocks(true);
  textio::write_list(textio::kConsoleOut, {"waits in the block"});
  EXPECT_FAILURE_NO_FILE(textio::units::close_all(true), 38, textio::kConsoleOut);
  textio::units::reset(in_.fd(), out_.fd());
  ::close(full);
}

}  // namespace

// The first line of a failure report is what scripts match: every message
// text, with the channel and the file filled in, as the system words it.
TEST(FailureText, EveryMessageReadsAsTheSystemWordsIt) {
  const struct {
    int number;
    const char* text;
  } table[] = {
      {24, "end-of-file during read, unit 17, file /r/x"},
      {59, "list-directed I/O syntax error, unit 17, file /r/x"},
      {64, "input conversion error, unit 17, file /r/x"},
      {9, "permission to access file denied, unit 17, file /r/x"},
      {29, "file not found, unit 17, file /r/x"},
      {43, "file name speci" "fication error, unit 17, file /r/x"},
      {30, "open failure, unit 17, file /r/x"},
      {38, "error during write, unit 17, file /r/x"},
      {39, "error during read, unit 17, file /r/x"},
      {66, "output statement overflows record, unit 17, file /r/x"},
  };
  for (const auto& row : table) EXPECT_EQ(textio::failure_text(row.number, 17, "/r/x"), row.text) << row.number;
}
