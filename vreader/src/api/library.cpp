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

// The operation on a configured reader or a PC/SC device alike.
template <typename Target>
Reply Dispatch(Target &target, Library::Operation operation, const Command &command)
{
    switch (operation) {
    case Library::Operation::Get: return target.Get(command);
    case Library::Operation::Set: return target.Set(command);
    case Library::Operation::Call: return target.Call(command);
    }
    return {};
}

} // namespace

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
    try {
        config = ParseConfiguration(text);
        pcscConfig = pcsc::ParseConfig(text);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vreader: %s: %s; using the built-in configuration\n", source.c_str(), e.what());
        origin_ = "the built-in configuration, because " + source + " is not usable: " + e.what();
        used = false;
        config = ParseConfiguration(BuiltinConfigText());
        pcscConfig = pcsc::ParseConfig(BuiltinConfigText());
    }

    const int64_t now = Advance();
    config_ = std::move(config);
    sessions_.clear();
    readers_.clear();
    for (const InstanceConfig &spec : config_.instances)
        readers_.push_back(std::make_unique<Reader>(spec, now));
    pcsc_.Configure(std::move(pcscConfig));
    trace_ = Trace(traceOverride_.empty() ? config_.tracePath : traceOverride_);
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
    trace_ = Trace(path.empty() ? config_.tracePath : path);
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
    // A new enumeration asks pcscd afresh for its readers.
    if (position == 0)
        pcsc_.Refresh();
    const size_t at = static_cast<size_t>(position);
    const size_t configured = config_.instances.size();
    if (at < configured) {
        name = config_.instances[at].name;
        return KVO_OK;
    }
    if (at - configured < pcsc_.Names().size()) {
        name = pcsc_.Names()[at - configured];
        return KVO_OK;
    }
    return KVO_END_OF_LIST;
}

int32_t Library::Open(const char *name, int32_t &handle)
{
    std::lock_guard lock(mutex_);
    Reader *found = nullptr;
    for (auto &reader : readers_)
        if (reader->Config().name == name)
            found = reader.get();
    int32_t code = KVO_OK;
    std::shared_ptr<pcsc::Device> reader;
    if (!found && lastHandle_ < std::numeric_limits<int32_t>::max())
        reader = pcsc_.Open(name, code);
    if (reader) {
        handle = ++lastHandle_;
        sessions_[handle] = Session{nullptr, std::move(reader), 0};
    } else if (!found || found->Config().faults.openFails ||
               lastHandle_ == std::numeric_limits<int32_t>::max()) {
        code = KVO_ERR_NO_DEVICE;
    } else {
        Advance();
        handle = ++lastHandle_;
        sessions_[handle] = Session{found, nullptr, 0};
        found->Opened();
    }
    trace_.Line(timeMs_, std::string(name) + (code == KVO_OK ? " #" + std::to_string(handle) : "") +
                             " Open -> " + std::to_string(code));
    return code;
}

int32_t Library::Close(int32_t handle)
{
    std::lock_guard lock(mutex_);
    Session *session = Find(handle);
    if (!session)
        return KVO_ERR_BAD_HANDLE;
    TraceLine(session, handle, "Close -> 0");
    sessions_.erase(handle);
    return KVO_OK;
}

Library::Session *Library::Find(int32_t handle)
{
    const auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : &it->second;
}

bool Library::Answering(Session &session) const
{
    // Faults are the configured instances' own.
    if (!session.reader)
        return true;
    const int32_t limit = session.reader->Config().faults.hangAfterRequests;
    ++session.requests;
    return limit == 0 || session.requests <= limit;
}

void Library::TraceLine(const Session *session, int32_t handle, const std::string &text) const
{
    if (!trace_.Enabled())
        return;
    const std::string name = session->reader
                                 ? session->reader->Config().name
                                 : std::string(pcsc::Instances::kPrefix) + session->pcsc->Reader();
    trace_.Line(timeMs_, name + " #" + std::to_string(handle) + ' ' + text);
}

Reply Library::Request(int32_t handle, Operation operation, const Command &command)
{
    std::lock_guard lock(mutex_);
    Session *session = Find(handle);
    if (!session)
        return Reply{KVO_ERR_BAD_HANDLE, KVO_STATUS_FAILED, {}};
    Reply reply;
    if (!Answering(*session)) {
        reply = Reply{KVO_ERR_NOT_RESPONDING, KVO_STATUS_FAILED, {}};
    } else if (session->pcsc) {
        reply = Dispatch(*session->pcsc, operation, command);
    } else {
        Advance();
        reply = Dispatch(*session->reader, operation, command);
    }
    if (trace_.Enabled()) {
        std::string text = Describe(command, operation) + " -> " + std::to_string(reply.code);
        if (operation == Operation::Call)
            text += " st=" + std::to_string(reply.status);
        if (operation != Operation::Set)
            text += " out=" + HexOf(reply.data);
        TraceLine(session, handle, text);
    }
    return reply;
}

int32_t Library::Wait(int32_t handle, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                      DeviceEvent &event)
{
    std::unique_lock lock(mutex_);
    Session *session = Find(handle);
    if (!session)
        return KVO_ERR_BAD_HANDLE;
    // Trace lines are made only when somebody reads them: a wait comes with
    // every request and every poll.
    const auto trace = [&](const Session *s, const auto &outcome) {
        if (trace_.Enabled())
            TraceLine(s, handle,
                      std::string("Wait ctl=") + (completionsOnly ? "1" : "0") +
                          " to=" + std::to_string(timeoutMs) + " -> " + outcome());
    };
    const auto eventText = [&] {
        return "0 c=" + std::to_string(event.component) + " f=" + std::to_string(event.function) +
               " st=" + std::to_string(event.status) + " out=" + HexOf(event.data);
    };
    const auto code = [](int32_t c) { return [c] { return std::to_string(c); }; };
    if (!Answering(*session)) {
        trace(session, code(KVO_ERR_NOT_RESPONDING));
        return KVO_ERR_NOT_RESPONDING;
    }
    if (session->pcsc) {
        // The device waits on its own; other handles go on meanwhile.
        const std::shared_ptr<pcsc::Device> reader = session->pcsc;
        lock.unlock();
        const int32_t waited = reader->Wait(completionsOnly, timeoutMs, capacity, event);
        lock.lock();
        if (const Session *s = Find(handle))
            trace(s, [&] { return waited == KVO_OK ? eventText() : std::to_string(waited); });
        return waited;
    }

    const int64_t deadline = Advance() + std::max(timeoutMs, 0);
    for (;;) {
        // A reload while this wait slept forgets the handle.
        session = Find(handle);
        if (!session)
            return KVO_ERR_BAD_HANDLE;
        const int64_t now = Advance();
        Reader &reader = *session->reader;
        if (const DeviceEvent *next = reader.Events().Peek(completionsOnly)) {
            if (next->data.size() > capacity) {
                event = *next; // left queued; the caller learns the size needed
                trace(session, code(KVO_ERR_BUFFER_TOO_SMALL));
                return KVO_ERR_BUFFER_TOO_SMALL;
            }
            event = *next;
            reader.Events().Remove(next);
            trace(session, eventText);
            return KVO_OK;
        }
        if (now >= deadline) {
            const int32_t none = timeoutMs > 0 ? KVO_ERR_TIMEOUT : KVO_ERR_NO_EVENT;
            trace(session, code(none));
            return none;
        }
        // Sleep until the reader next changes by itself, or the deadline.
        int64_t wake = deadline;
        if (const auto due = reader.NextEventAt())
            wake = std::min(wake, std::max(*due, now + 1));
        const Clock clock = clock_;
        lock.unlock();
        clock.SleepMs(static_cast<int32_t>(wake - now));
        lock.lock();
        // A clock that does not move would keep this loop going for ever.
        if (Advance() == now) {
            if (Session *s = Find(handle))
                trace(s, code(KVO_ERR_TIMEOUT));
            return KVO_ERR_TIMEOUT;
        }
    }
}

} // namespace vreader
