#pragma once
// The library's PC/SC instances: one for each reader pcscd reports, or for
// the two readers of a dual-interface device (readergroups.h), named
// "PCSC: " and the name of the reader (the contact slot, where there is
// one). The list is taken when the host starts an enumeration (KvoEnum at
// position 0) and kept until the next start; without pcscd, or with no
// reader, it is empty, and nothing is said. Asked (KvoPcscReaders), the
// instances tell which of the two it is.

#include "config/pcscconfig.h"
#include "pcscapi.h"
#include "pcscdevice.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vreader::pcsc {

class Instances {
public:
    // Whether there is anything to list, and why not.
    enum class Service {
        Off,         // the configuration switches PC/SC off, or the build has none
        Unreachable, // pcscd does not answer (not running, or not installed)
        Running,     // pcscd answers, with or without readers
    };
    struct Listing {
        Service service = Service::Off;
        std::vector<std::string> names; // the instances its readers make now
    };

    explicit Instances(Connector connector = SystemConnector()) : connector_(std::move(connector)) {}

    void Configure(Config config);
    // Asks pcscd for its readers again.
    void Refresh();
    // Asks pcscd what it has now, leaving the names listed (Names) as they are.
    Listing Ask() const;
    const std::vector<std::string> &Names() const { return names_; }
    // The device of a PC/SC instance name, whether or not it was listed
    // (a reader plugged in since is found); null, with KVO_ERR_NO_DEVICE in
    // `code`, for any other name or a reader pcscd does not know now.
    std::shared_ptr<Device> Open(const std::string &name, int32_t &code) const;

private:
    Connector connector_;
    Config config_;
    std::vector<std::string> names_;
};

} // namespace vreader::pcsc
