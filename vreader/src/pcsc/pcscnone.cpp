// A build without pcsc-lite: no PC/SC context can be established, so the
// library lists no PC/SC instances.

#include "pcscapi.h"

namespace vreader::pcsc {

Connector SystemConnector()
{
    return []() -> std::unique_ptr<Context> { return nullptr; };
}

bool SystemHasPcsc()
{
    return false;
}

} // namespace vreader::pcsc
