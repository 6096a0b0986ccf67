// atrdecode reading its input as it arrives: the line reader, and the
// command on a pipe that stays open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "atrdecode_lines.h"

namespace kvo::atr::test {
namespace {

// Hands its text out in pieces of `piece` characters, as a pipe does, and
// counts the line ends it has handed out.
class TrickleBuf : public std::streambuf {
 public:
  TrickleBuf(std::string text, std::size_t piece)
      : text_(std::move(text)), piece_(piece) {}
  std::size_t LineEndsGiven() const { return lineEnds_; }

 protected:
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    const std::size_t n = std::min(piece_, text_.size() - at_);
    char *begin = text_.data() + at_;
    lineEnds_ += static_cast<std::size_t>(std::count(begin, begin + n, '\n'));
    at_ += n;
    setg(begin, begin, begin + n);
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
  std::size_t lineEnds_ = 0;
};

TEST(AtrDecodeLines, LinesWhateverPiecesTheyArriveIn) {
  struct Case {
    std::string input;
    std::size_t maxLength;
    // "!" for a line too long.
    std::vector<std::string> lines;
  };
  const std::string wide(70000, 'a');  // more than one read
  const std::vector<Case> cases = {
      {"", 8, {}},
      {"\n", 8, {""}},
      {"a\nbb\n\nccc", 8, {"a", "bb", "", "ccc"}},
      {"x\r\n", 8, {"x\r"}},
      {"abcd\nab\n", 3, {"!", "ab"}},
      {"abc\nabcd", 3, {"abc", "!"}},
      {"abcdefghij\n\nabc\n", 3, {"!", "", "abc"}},
      {wide + "\nb", kMaxLineLength, {wide, "b"}},
      {wide + "\n", 69999, {"!"}},
  };
  for (const Case &c : cases) {
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, c.input.size() + 1}) {
      TrickleBuf in(c.input, piece);
      const LineReader *reader = nullptr;
      // Before it waits for input, every line already given is read.
      LineReader lines(in, c.maxLength, [&] {
        EXPECT_EQ(reader->Number(), in.LineEndsGiven());
      });
      reader = &lines;
      std::vector<std::string> got;
      std::string_view line;
      for (LineReader::Status s;
           (s = lines.Next(line)) != LineReader::Status::End;) {
        got.emplace_back(s == LineReader::Status::TooLong ? "!" : line);
        EXPECT_EQ(lines.Number(), got.size());
      }
      EXPECT_EQ(got, c.lines)
          << c.input.substr(0, 20) << " in pieces of " << piece;
    }
  }
}

TEST(AtrDecodeLines, WrappingAroundTheHex) {
  struct Case {
    std::string_view text;
    std::string_view hex;
    bool starts;
    bool wrappingOnly;
  };
  const Case cases[] = {
      {"3B 02 14 50", "3B 02 14 50", false, false},
      {"  ATR: 3B 02 14 50  ", "3B 02 14 50", true, false},
      {"ATR=3B021450", "3B021450", true, false},
      {"atr : 3b", "3b", true, false},
      {"{0x3B, 0x02};", "0x3B, 0x02", true, false},
      {"0x14, 0x50 };", "0x14, 0x50", false, false},
      {"ATR:", "", true, true},
      {"};", "", false, true},
      {"", "", false, false},
      // No label without its ':' or '='.
      {"ATR 3B", "ATR 3B", false, false},
  };
  for (const Case &c : cases) {
    const AtrText t = UnwrapAtrText(c.text);
    EXPECT_EQ(t.text, c.hex) << c.text;
    EXPECT_EQ(c.text.substr(t.offset, t.text.size()), t.text) << c.text;
    EXPECT_EQ(t.starts, c.starts) << c.text;
    EXPECT_EQ(t.wrappingOnly, c.wrappingOnly) << c.text;
  }
}

// Waits for a line end on `fd`, for at most `seconds` (a guard against a
// hang, not a speed check).
std::string ReadLine(int fd, int seconds) {
  std::string text;
  char c = 0;
  while (text.empty() || text.back() != '\n') {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, seconds * 1000) != 1 || read(fd, &c, 1) != 1) break;
    text += c;
  }
  return text;
}

// pcsc_scan | atrdecode: each report comes while the input stays open.
TEST(AtrDecodeStream, ReportsWhileTheInputStaysOpen) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
      close(fd);
    execl(KVO_ATRDECODE_PATH, "atrdecode", "--json", "--no-list",
          static_cast<char *>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  signal(SIGPIPE, SIG_IGN);

  for (const std::string atr : {"3B 00", "ATR: 3B 02 14 50"}) {
    const std::string line = atr + "\n";
    ASSERT_EQ(write(toChild[1], line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    const std::string report = ReadLine(fromChild[0], 30);
    EXPECT_TRUE(
        report.starts_with("{\"input\":\"" + atr.substr(atr.find('3')) + "\""))
        << atr << ": " << report;
  }
  close(toChild[1]);
  EXPECT_EQ(ReadLine(fromChild[0], 30), "");
  close(fromChild[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace kvo::atr::test
