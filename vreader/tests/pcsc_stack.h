#pragma once
// Support for tests against a real PC/SC stack: pcscd with vsmartcard's
// vpcd reader (scripts/pcscd-test-env.sh starts one), into which
// vreader-vicc puts a demo card. vpcd's reader holds one card at a time, so
// the tests that use it, in whichever test program, take turns through a
// lock file. Header-only: the program's integration tests use it too.
//
// vpcd serves two readers, "Virtual PCD 00 00" and "Virtual PCD 00 01" on
// the next port; the library takes them for the contact slot and the
// contactless field of one dual-interface reader, so both belong to the
// one instance "PCSC: Virtual PCD 00 00" and to the one turn.
//
// Environment: PELMORA_VICC (the tool; else bin/vreader-vicc of the build
// the test program belongs to), PELMORA_VPCD_READER (default "Virtual PCD
// 00 00"), PELMORA_VPCD_PORT (default 35963, that reader's port) and
// PELMORA_VPCD_FIELD_PORT (default 35964, the port of its field).

#include "kvo/contract.h"
#include "kvo/kvoapi.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pcsc_stack {

inline std::string Env(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

inline std::string VpcdReader()
{
    return Env("PELMORA_VPCD_READER", "Virtual PCD 00 00");
}

inline std::string VpcdInstance()
{
    return "PCSC: " + VpcdReader();
}

inline std::string VpcdPort()
{
    return Env("PELMORA_VPCD_PORT", "35963");
}

inline std::string VpcdFieldPort()
{
    return Env("PELMORA_VPCD_FIELD_PORT", "35964");
}

// The card tool: PELMORA_VICC, or bin/vreader-vicc one or two folders above
// the test program (its build's top); empty when there is none.
inline std::string ViccPath()
{
    if (const std::string set = Env("PELMORA_VICC", ""); !set.empty())
        return set;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    for (std::filesystem::path dir = self.parent_path(); dir.has_relative_path(); dir = dir.parent_path()) {
        const std::filesystem::path tool = dir / "bin" / "vreader-vicc";
        if (std::filesystem::exists(tool, error))
            return tool.string();
    }
    return {};
}

// Whether the device library lists `instance` (a fresh enumeration).
inline bool Listed(const std::string &instance)
{
    uint8_t out[512];
    KvoRequest r{};
    r.OutData = out;
    r.OutCapacity = sizeof out;
    while (KvoEnum(&r) == KVO_OK)
        if (instance == reinterpret_cast<const char *>(out))
            return true;
    return false;
}

// Why the stack tests cannot run here; empty when they can.
inline std::string Unavailable()
{
    if (ViccPath().empty())
        return "vreader-vicc was not found (set PELMORA_VICC)";
    if (!Listed(VpcdInstance()))
        return "pcscd with vpcd's reader is not reachable (\"" + VpcdInstance() +
               "\" is not listed); start it with scripts/pcscd-test-env.sh start";
    return {};
}

// Whether the library sees a card in vpcd's reader: pcscd notices a new
// card only on its next poll of the reader, and a tool that connects
// before that finds the reader empty.
inline bool CardSeen()
{
    int32_t handle = 0;
    if (KvoOpen(VpcdInstance().c_str(), &handle) != KVO_OK)
        return false;
    uint8_t out[16] = {};
    KvoRequest r{};
    r.Component = KVO_COMP_TRANSPORT;
    r.PropertyId = KVO_TR_STATUS;
    r.PropertyType = KVO_TYPE_INT32;
    r.OutData = out;
    r.OutCapacity = sizeof out;
    const bool seen = KvoGet(handle, &r) == KVO_OK && (out[0] & KVO_TR_SEATED);
    KvoClose(handle);
    return seen;
}

// pcscd learns that vpcd's card has gone by polling it (every 0.4 s). A
// card that leaves in the middle of a command is marked gone at once, but
// a new card that arrives before the next poll hides the departure from
// pcscd's poller, which then never reports the new one: after a card has
// left, the next goes in only once pcscd has surely polled.
inline std::chrono::steady_clock::time_point &LastDeparture()
{
    static std::chrono::steady_clock::time_point at{};
    return at;
}

inline void LetPcscdSeeTheDeparture()
{
    std::this_thread::sleep_until(LastDeparture() + std::chrono::seconds(1));
}

// Holds vpcd's reader for one test; other test programs wait their turn.
class ReaderTurn {
public:
    ReaderTurn()
    {
        const std::string path = Env("TMPDIR", "/tmp") + "/pelmora-vpcd-" + VpcdPort() + ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~ReaderTurn()
    {
        LetPcscdSeeTheDeparture();
        if (fd_ >= 0)
            ::close(fd_); // lets go of the lock
    }
    ReaderTurn(const ReaderTurn &) = delete;
    ReaderTurn &operator=(const ReaderTurn &) = delete;

private:
    int fd_ = -1;
};

// A demo card in vpcd's reader (or the one on `port`): vreader-vicc
// running with the given arguments (card id and options) while the object
// lives or until Pull.
class VirtualCard {
public:
    explicit VirtualCard(std::string port = VpcdPort()) : port_(std::move(port)) {}
    ~VirtualCard() { Pull(); }
    VirtualCard(const VirtualCard &) = delete;
    VirtualCard &operator=(const VirtualCard &) = delete;

    bool Insert(const std::vector<std::string> &arguments)
    {
        Pull();
        LetPcscdSeeTheDeparture();
        std::vector<std::string> all{ViccPath(), "--port", port_};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            pid_ = -1;
        return pid_ > 0;
    }

    // Stops the tool (SIGTERM: it closes its connection, and vpcd sees the
    // card leave); its exit status, or -1 when it was not running.
    int Pull()
    {
        if (pid_ <= 0)
            return -1;
        LastDeparture() = std::chrono::steady_clock::now();
        ::kill(pid_, SIGTERM);
        int status = 0;
        // It stops within a tenth of a second; one that does not is killed.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }

    // The tool has ended by itself (for example after --pull-after).
    bool Ended()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            LastDeparture() = std::chrono::steady_clock::now();
        }
        return pid_ <= 0;
    }

private:
    std::string port_;
    pid_t pid_ = -1;
};

// Polls `done` every 20 ms, up to `limit`; whether it came true.
template <typename Condition> bool WithinRealTime(std::chrono::milliseconds limit, Condition done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace pcsc_stack
