#include "api/library.h"

#include "config/builtinconfig.h"
#include "kvo/kvoapi.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace vreader {

namespace {

std::optional<std::string> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

std::string UserConfigPath()
{
    std::string base;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/pelmora/vreader.json";
}

std::string Describe(const Command &c, Library::Operation operation)
{
    const std::string component = " c=" + std::to_string(c.component);
    switch (operation) {
    case Library::Operation::Get:
        return "Get" + component + " p=" + std::to_string(c.property) + " t=" + std::to_string(c.form);
    case Library::Operation::Set:
        return "Set" + component + " p=" + std::to_string(c.property) + " t=" + std::to_string(c.form) +
               " in=" + HexOf(c.input);
    case Library::Operation::Call:
        return "Call" + component + " f=" + std::to_string(c.function) + " in=" + HexOf(c.input);
    }
    return {};
}

// A request and its reply, as the trace shows them.
std::string RequestText(Library::Operation operation, const Command &c, const Reply &reply)
{
    std::string text = Describe(c, operation) + " -> " + std::to_string(reply.code);
    if (operation == Library::Operation::Call)
        text += " st=" + std::to_string(reply.status);
    if (operation != Library::Operation::Set)
        text += " out=" + HexOf(reply.data);
    return text;
}

// A wait and its outcome: the event it reported, or its result code.
std::string WaitText(bool completionsOnly, int32_t timeoutMs, int32_t code, const DeviceEvent &event)
{
    std::string text = std::string("Wait ctl=") + (completionsOnly ? "1" : "0") +
                       " to=" + std::to_string(timeoutMs) + " -> ";
    if (code != KVO_OK)
        return text + std::to_string(code);
    return text + "0 c=" + std::to_string(event.component) + " f=" + std::to_string(event.function) +
           " st=" + std::to_string(event.status) + " out=" + HexOf(event.data);
}

} // namespace

// The library as an instance sees it while it serves one handle, the lock
// held by `lock`.
class Library::Lent final : public DeviceInstance::Host {
public:
    Lent(Library &library, std::unique_lock<std::mutex> &lock, int32_t handle)
        : library_(library), lock_(lock), handle_(handle)
    {
    }

    int64_t Now() override { return library_.Advance(); }
    void Sleep(int32_t ms) override
    {
        const Clock clock = library_.clock_;
        Release([&] { clock.SleepMs(ms); });
    }
    void Release(const std::function<void()> &wait) override
    {
        lock_.unlock();
        wait();
        lock_.lock();
    }
    bool HandleOpen() override { return library_.Find(handle_) != nullptr; }

private:
    Library &library_;
    std::unique_lock<std::mutex> &lock_;
    int32_t handle_;
};

Library &Library::Instance()
{
    static Library library;
    return library;
}

Library::Library()
{
    lastClockMs_ = clock_.NowMs();
    LoadFromUsualPlaces();
}

bool Library::Install(std::string_view text, const std::string &source)
{
    bool used = true;
    Configuration config;
    pcsc::Config pcscConfig;
    stripe::Config stripeConfig;
    try {
        config = ParseConfiguration(text);
        pcscConfig = pcsc::ParseConfig(text);
        stripeConfig = stripe::ParseConfig(text);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vreader: %s: %s; using the built-in configuration\n", source.c_str(), e.what());
        origin_ = "the built-in configuration, because " + source + " is not usable: " + e.what();
        used = false;
        config = ParseConfiguration(BuiltinConfigText());
        pcscConfig = pcsc::ParseConfig(BuiltinConfigText());
        stripeConfig = stripe::ParseConfig(BuiltinConfigText());
    }

    const int64_t now = Advance();
    config_ = std::move(config);
    sessions_.clear();
    readers_.clear();
    for (const InstanceConfig &instance : config_.instances)
        readers_.push_back(std::make_shared<Reader>(instance, now));
    stripe_.Configure(std::move(stripeConfig));
    pcsc_.Configure(std::move(pcscConfig));
    trace_ = Trace(traceOverride_.empty() ? config_.tracePath : traceOverride_, traceFailure_);
    if (used)
        origin_ = source == "built-in" ? "the built-in configuration" : source;
    return used;
}

int32_t Library::LoadFile(const std::string &path)
{
    const auto text = ReadFile(path);
    if (!text) {
        std::fprintf(stderr, "vreader: cannot read %s; using the built-in configuration\n", path.c_str());
        Install(BuiltinConfigText(), "built-in");
        origin_ = "the built-in configuration, because " + path + " cannot be read";
        return KVO_ERR_BAD_ARGUMENT;
    }
    return Install(*text, path) ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
}

int32_t Library::LoadFromUsualPlaces()
{
    if (const char *env = std::getenv("PELMORA_VREADER_CONFIG"); env && *env)
        return LoadFile(env);
    const std::string path = UserConfigPath();
    std::error_code error;
    if (!path.empty() && std::filesystem::exists(path, error))
        return LoadFile(path);
    Install(BuiltinConfigText(), "built-in");
    origin_ = "the built-in configuration (PELMORA_VREADER_CONFIG is not set and " +
              (path.empty() ? std::string("there is no home folder") : path + " does not exist") + ")";
    return KVO_OK;
}

std::string Library::ConfigOrigin()
{
    std::lock_guard lock(mutex_);
    return origin_;
}

void Library::SetTrace(const std::string &path)
{
    std::lock_guard lock(mutex_);
    traceOverride_ = path;
    trace_ = Trace(path.empty() ? config_.tracePath : path, traceFailure_);
}

void Library::OnTraceFailure(TraceFailureHandler handler)
{
    std::lock_guard lock(mutex_);
    traceFailure_ = handler;
    trace_.SetFailureHandler(handler);
}

int32_t Library::ReloadConfig(const char *path)
{
    std::lock_guard lock(mutex_);
    return path ? LoadFile(path) : LoadFromUsualPlaces();
}

int32_t Library::LoadConfigText(const char *text)
{
    std::lock_guard lock(mutex_);
    return Install(text ? std::string_view(text) : std::string_view{}, "configuration text")
               ? KVO_OK
               : KVO_ERR_BAD_ARGUMENT;
}

void Library::SetClock(KvoNowFn now, KvoSleepFn sleep, void *context)
{
    std::lock_guard lock(mutex_);
    Advance();
    clock_.SetHooks(now, sleep, context);
    lastClockMs_ = clock_.NowMs();
}

int64_t Library::Advance()
{
    const int64_t now = clock_.NowMs();
    if (now > lastClockMs_)
        timeMs_ += now - lastClockMs_;
    lastClockMs_ = now;
    for (auto &reader : readers_)
        reader->AdvanceTo(timeMs_);
    return timeMs_;
}

int32_t Library::Enumerate(int32_t position, std::string &name)
{
    std::lock_guard lock(mutex_);
    if (position < 0)
        return KVO_ERR_BAD_ARGUMENT;
    // A new enumeration looks for stripe readers and asks pcscd afresh for
    // its readers.
    if (position == 0) {
        stripe_.Refresh();
        pcsc_.Refresh();
    }
    const size_t at = static_cast<size_t>(position);
    const size_t configured = config_.instances.size();
    if (at < configured) {
        name = config_.instances[at].name;
        return KVO_OK;
    }
    const size_t stripes = stripe_.Names().size();
    if (at - configured < stripes) {
        name = stripe_.Names()[at - configured];
        return KVO_OK;
    }
    if (at - configured - stripes < pcsc_.Names().size()) {
        name = pcsc_.Names()[at - configured - stripes];
        return KVO_OK;
    }
    return KVO_END_OF_LIST;
}

int32_t Library::PcscReaders(std::vector<std::string> &names)
{
    std::lock_guard lock(mutex_);
    names.clear();
    if (!pcsc::SystemHasPcsc())
        return KVO_ERR_NOT_SUPPORTED;
    pcsc::Instances::Listing listing = pcsc_.Ask();
    switch (listing.service) {
    case pcsc::Instances::Service::Off: return KVO_ERR_NOT_SUPPORTED;
    case pcsc::Instances::Service::Unreachable: return KVO_ERR_NO_SERVICE;
    case pcsc::Instances::Service::Running: break;
    }
    names = std::move(listing.names);
    return KVO_OK;
}

int32_t Library::Open(const char *name, int32_t &handle)
{
    std::lock_guard lock(mutex_);
    int32_t code = KVO_ERR_NO_DEVICE;
    std::shared_ptr<DeviceInstance> instance;
    if (lastHandle_ < std::numeric_limits<int32_t>::max())
        instance = OpenInstance(name, code);
    if (instance) {
        handle = ++lastHandle_;
        sessions_[handle] = Session{std::move(instance), 0};
    }
    trace_.Line(timeMs_, std::string(name) + (code == KVO_OK ? " #" + std::to_string(handle) : "") +
                             " Open -> " + std::to_string(code));
    return code;
}

std::shared_ptr<DeviceInstance> Library::OpenInstance(const std::string &name, int32_t &code)
{
    for (const std::shared_ptr<Reader> &reader : readers_) {
        if (reader->Name() != name)
            continue;
        if (reader->Config().faults.openFails)
            return nullptr;
        Advance();
        reader->Opened();
        code = KVO_OK;
        return reader;
    }
    if (std::shared_ptr<DeviceInstance> stripe = stripe_.Open(name, code);
        stripe || code != KVO_ERR_NO_DEVICE)
        return stripe;
    return pcsc_.Open(name, code);
}

int32_t Library::Close(int32_t handle)
{
    std::lock_guard lock(mutex_);
    Session *session = Find(handle);
    if (!session)
        return KVO_ERR_BAD_HANDLE;
    TraceLine(*session, handle, "Close -> 0");
    sessions_.erase(handle);
    return KVO_OK;
}

Library::Session *Library::Find(int32_t handle)
{
    const auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : &it->second;
}

bool Library::Answering(Session &session)
{
    const int64_t limit = session.instance->AnswersPerHandle();
    ++session.requests;
    return limit == 0 || session.requests <= limit;
}

void Library::TraceLine(const Session &session, int32_t handle, const std::string &text) const
{
    if (trace_.Enabled())
        trace_.Line(timeMs_, session.instance->Name() + " #" + std::to_string(handle) + ' ' + text);
}

Reply Library::Request(int32_t handle, Operation operation, const Command &command)
{
    std::unique_lock lock(mutex_);
    Session *session = Find(handle);
    if (!session)
        return Reply{KVO_ERR_BAD_HANDLE, KVO_STATUS_FAILED, {}};
    Reply reply{KVO_ERR_NOT_RESPONDING, KVO_STATUS_FAILED, {}};
    if (Answering(*session)) {
        Lent host(*this, lock, handle);
        reply = session->instance->Request(host, operation, command);
    }
    // Trace lines are made only when somebody reads them.
    if (const Session *served = Find(handle); served && trace_.Enabled())
        TraceLine(*served, handle, RequestText(operation, command, reply));
    return reply;
}

int32_t Library::Wait(int32_t handle, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                      DeviceEvent &event)
{
    std::unique_lock lock(mutex_);
    Session *session = Find(handle);
    if (!session)
        return KVO_ERR_BAD_HANDLE;
    int32_t code = KVO_ERR_NOT_RESPONDING;
    if (Answering(*session)) {
        // Held here, the instance outlives a reload or a close while it waits.
        const std::shared_ptr<DeviceInstance> instance = session->instance;
        Lent host(*this, lock, handle);
        code = instance->Wait(host, completionsOnly, timeoutMs, capacity, event);
    }
    // A handle forgotten while the wait let go of the library gets no line;
    // a wait comes with every request and every poll.
    if (const Session *waited = Find(handle); waited && trace_.Enabled())
        TraceLine(*waited, handle, WaitText(completionsOnly, timeoutMs, code, event));
    return code;
}

} // namespace vreader
