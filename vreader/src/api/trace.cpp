#include "api/trace.h"

#include <fstream>

namespace vreader {

void Trace::Line(int64_t timeMs, std::string_view text) const
{
    if (!Enabled())
        return;
    // Opened per line so that the file is complete whenever it is read.
    std::ofstream out(path_, std::ios::app);
    if (out)
        out << timeMs << ' ' << text << '\n';
}

} // namespace vreader
