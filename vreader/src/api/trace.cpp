#include "api/trace.h"

namespace vreader {

Trace::Trace(std::string path) : path_(std::move(path))
{
    if (Enabled())
        Open();
}

bool Trace::Open() const
{
    if (!file_)
        if (std::FILE *f = std::fopen(path_.c_str(), "a"))
            file_.reset(f, &std::fclose);
    return file_ != nullptr;
}

void Trace::Line(int64_t timeMs, std::string_view text) const
{
    if (!Enabled() || !Open())
        return;
    std::string line = std::to_string(timeMs);
    line += ' ';
    line += text;
    line += '\n';
    // Written out whole at once, so the file is complete whenever it is read.
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fflush(file_.get());
}

} // namespace vreader
