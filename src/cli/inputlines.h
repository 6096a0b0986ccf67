#pragma once
// The lines of a script on standard input, each as it comes: typed at a
// terminal, with a prompt, line editing and a history kept between
// sessions (libedit), or read from a pipe or a file one line at a time, so
// that each is answered before the next arrives.

#include <QString>
#include <cstddef>
#include <optional>

namespace pelmora::cli {

class InputLines {
public:
    // The longest line taken: a line is one APDU, and input without line
    // ends (/dev/zero) must not fill the memory.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    InputLines();
    ~InputLines();
    InputLines(const InputLines &) = delete;
    InputLines &operator=(const InputLines &) = delete;

    // Standard input is a terminal a person types at.
    bool Interactive() const { return interactive_; }
    // The next line, without its line end; nothing at the end of the input.
    // A line longer than kMaxLineBytes comes back cut there, with TooLong().
    std::optional<QString> Next(const QString &prompt);
    bool TooLong() const { return tooLong_; }

private:
    bool interactive_ = false;
    bool tooLong_ = false;
    QString historyFile_;
};

} // namespace pelmora::cli
