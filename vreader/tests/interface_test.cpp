// The C interface seen from a host: enumeration, opening, identification,
// configuration loading, and the checks every entry point makes on the
// request record and on handles.

#include "kvo/kvoapi.h"
#include "programdriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points the usual places at an empty folder, so that the built-in
// configuration is the one in force.
class BuiltinConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vreader_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ::unsetenv("PELMORA_VREADER_CONFIG");
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ASSERT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteFile(const fs::path &path, const std::string &text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::vector<std::string> Enumerate()
    {
        std::vector<std::string> names;
        std::vector<char> out(256);
        KvoRequest r{};
        r.OutData = reinterpret_cast<uint8_t *>(out.data());
        r.OutCapacity = static_cast<int32_t>(out.size());
        int32_t code;
        while ((code = KvoEnum(&r)) == KVO_OK) {
            EXPECT_EQ(r.OutLength, static_cast<int32_t>(std::strlen(out.data())) + 1);
            names.emplace_back(out.data());
        }
        EXPECT_EQ(code, KVO_END_OF_LIST);
        return names;
    }

    fs::path dir_;
};

const char kSmallConfig[] = R"({
  "pcsc": { "enabled": false },
  "models": [ { "name": "Tolvane M2", "transport": "motorised", "software": "S2" } ],
  "instances": [ { "name": "Only_One", "model": "Tolvane M2", "software": "OVERRIDDEN" } ]
})";

TEST_F(BuiltinConfig, EnumerationListsTheInstancesEndsWith62AndRestartsAtZero)
{
    const std::vector<std::string> names = Enumerate();
    for (const char *expected :
         {"Vantrel_COM1", "Vantrel_COM2", "Vantrel_COM3", "Vantrel_COM4", "Ostrel_COM5", "Generic_COM6",
          "Faulty_NoOpen", "Faulty_Hangs", "Faulty_NoTakeIn", "Faulty_PulledEarly"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(names.front(), "Vantrel_COM1");

    // The position stays put at the end; 0 starts over, also while a
    // device is open.
    DeviceClient device;
    ASSERT_EQ(device.Open("Vantrel_COM1"), KVO_OK);
    KvoRequest r{};
    char out[64];
    r.OutData = reinterpret_cast<uint8_t *>(out);
    r.OutCapacity = sizeof out;
    r.AuxValue = static_cast<int32_t>(names.size());
    EXPECT_EQ(KvoEnum(&r), KVO_END_OF_LIST);
    EXPECT_EQ(r.AuxValue, static_cast<int32_t>(names.size()));
    r.AuxValue = 0;
    ASSERT_EQ(KvoEnum(&r), KVO_OK);
    EXPECT_STREQ(out, "Vantrel_COM1");
    EXPECT_EQ(r.AuxValue, 1);
    EXPECT_EQ(Enumerate(), names);
}

TEST_F(BuiltinConfig, InstancesIdentifyTheirModelAndSoftware)
{
    struct Case {
        const char *instance, *model, *software;
    };
    for (const Case &c : {Case{"Vantrel_COM1", "Tolvane M4", "TOBRIN 4.12 M4"},
                          Case{"Vantrel_COM2", "Tolvane M1", "TOBRIN 4.12 M1"},
                          Case{"Vantrel_COM3", "Tolvane M2", "TOBRIN 4.12 M2"},
                          Case{"Vantrel_COM4", "Tolvane M3", "TOBRIN 4.12 M3"},
                          Case{"Ostrel_COM5", "Ostrel PX", "OSTREL PX 2.03"},
                          Case{"Generic_COM6", "Generic Insert Reader", "GIR 1.0"}}) {
        SCOPED_TRACE(c.instance);
        DeviceClient device;
        ASSERT_EQ(device.Open(c.instance), KVO_OK);
        ASSERT_EQ(device.Get(0, 0, 2), KVO_OK);
        EXPECT_EQ(device.record.OutLength, static_cast<int32_t>(std::strlen(c.model)) + 1);
        EXPECT_EQ(device.Text(), c.model);
        EXPECT_EQ(device.record.OutData[device.record.OutLength - 1], 0);
        ASSERT_EQ(device.Get(0, 1, 2), KVO_OK);
        EXPECT_EQ(device.Text(), c.software);
        EXPECT_EQ(device.Close(), KVO_OK);
    }
}

TEST_F(BuiltinConfig, HandlesAreDistinctAndStayValidUntilClosed)
{
    DeviceClient first, second;
    ASSERT_EQ(first.Open("Vantrel_COM1"), KVO_OK);
    ASSERT_EQ(second.Open("Vantrel_COM1"), KVO_OK);
    EXPECT_NE(first.handle, 0);
    EXPECT_NE(second.handle, 0);
    EXPECT_NE(first.handle, second.handle);

    EXPECT_EQ(first.Close(), KVO_OK);
    EXPECT_EQ(first.Close(), KVO_ERR_BAD_HANDLE);
    EXPECT_EQ(first.TransportStatus(), -1);
    EXPECT_EQ(second.TransportStatus(), 0);

    // A handle once closed is never handed out again.
    DeviceClient third;
    ASSERT_EQ(third.Open("Vantrel_COM1"), KVO_OK);
    EXPECT_NE(third.handle, first.handle);
}

TEST_F(BuiltinConfig, OpenRefusesUnknownNamesAndMissingArguments)
{
    int32_t handle = 77;
    EXPECT_EQ(KvoOpen("No_Such_Reader", &handle), KVO_ERR_NO_DEVICE);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(KvoOpen("vantrel_com1", &handle), KVO_ERR_NO_DEVICE); // names are case-sensitive
    EXPECT_EQ(KvoOpen("Faulty_NoOpen", &handle), KVO_ERR_NO_DEVICE);
    EXPECT_EQ(KvoOpen(nullptr, &handle), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KvoOpen("Vantrel_COM1", nullptr), KVO_ERR_BAD_ARGUMENT);
}

TEST_F(BuiltinConfig, EveryOperationRefusesABadHandle)
{
    DeviceClient closed;
    ASSERT_EQ(closed.Open("Vantrel_COM1"), KVO_OK);
    ASSERT_EQ(closed.Close(), KVO_OK);

    uint8_t out[16];
    for (int32_t handle : {0, -1, 123456, closed.handle}) {
        SCOPED_TRACE(handle);
        KvoRequest r{};
        r.OutData = out;
        r.OutCapacity = sizeof out;
        r.Component = 130;
        r.PropertyType = 1;
        EXPECT_EQ(KvoGet(handle, &r), KVO_ERR_BAD_HANDLE);
        EXPECT_EQ(KvoSet(handle, &r), KVO_ERR_BAD_HANDLE);
        EXPECT_EQ(KvoCall(handle, &r), KVO_ERR_BAD_HANDLE);
        EXPECT_EQ(KvoWait(handle, &r), KVO_ERR_BAD_HANDLE);
        EXPECT_EQ(KvoClose(handle), KVO_ERR_BAD_HANDLE);
    }
}

TEST_F(BuiltinConfig, MalformedRequestRecordsAreRefused)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Vantrel_COM1"), KVO_OK);
    const int32_t h = device.handle;

    using Op = std::function<int32_t(KvoRequest *)>;
    const Op enumerate = [](KvoRequest *r) { return KvoEnum(r); };
    const Op get = [h](KvoRequest *r) { return KvoGet(h, r); };
    const Op set = [h](KvoRequest *r) { return KvoSet(h, r); };
    const Op call = [h](KvoRequest *r) { return KvoCall(h, r); };
    const Op wait = [h](KvoRequest *r) { return KvoWait(h, r); };

    for (const Op &op : {enumerate, get, set, call, wait})
        EXPECT_EQ(op(nullptr), KVO_ERR_BAD_ARGUMENT);

    // Each case spoils one field of a record that is otherwise good for
    // every operation listed (indicator property 0 / function 0).
    const uint8_t green[4] = {2, 0, 0, 0};
    struct Case {
        const char *what;
        std::function<void(KvoRequest &)> spoil;
        std::vector<Op> ops;
    };
    const std::vector<Case> cases = {
        {"negative InLength", [](KvoRequest &r) { r.InLength = -1; }, {set, call}},
        {"oversized InLength", [](KvoRequest &r) { r.InLength = 1 << 30; }, {set, call}},
        {"InData missing", [](KvoRequest &r) { r.InData = nullptr; }, {set, call}},
        {"negative OutCapacity", [](KvoRequest &r) { r.OutCapacity = -1; }, {enumerate, get, call, wait}},
        {"negative AuxValue", [](KvoRequest &r) { r.AuxValue = -1; }, {enumerate}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Op &op : c.ops) {
            uint8_t out[16];
            KvoRequest r{};
            r.Component = 129;
            r.PropertyType = 1;
            r.InData = green;
            r.InLength = 4;
            r.OutData = out;
            r.OutCapacity = sizeof out;
            c.spoil(r);
            EXPECT_EQ(op(&r), KVO_ERR_BAD_ARGUMENT);
        }
    }
    // None of them reached the indicator.
    ASSERT_EQ(device.Get(129, 0, 1), KVO_OK);
    EXPECT_EQ(device.record.OutData[0], 0);
}

TEST_F(BuiltinConfig, AReplyThatDoesNotFitIsNotWrittenAtAll)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Vantrel_COM1"), KVO_OK);
    const int32_t h = device.handle;

    struct Case {
        const char *what;
        int32_t capacity;
        int32_t needed;
        std::function<int32_t(KvoRequest &)> op;
    };
    const std::vector<Case> cases = {
        {"instance name", 12, 13,
         [](KvoRequest &r) {
             r.AuxValue = 0;
             return KvoEnum(&r);
         }},
        {"model text", 10, 11,
         [h](KvoRequest &r) {
             r.Component = 0, r.PropertyId = 0, r.PropertyType = 2;
             return KvoGet(h, &r);
         }},
        {"status int32", 3, 4,
         [h](KvoRequest &r) {
             r.Component = 130, r.PropertyId = 0, r.PropertyType = 1;
             return KvoGet(h, &r);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> buffer(static_cast<size_t>(c.capacity) + 8, 0xA5);
        KvoRequest r{};
        r.OutData = buffer.data();
        r.OutCapacity = c.capacity;
        EXPECT_EQ(c.op(r), KVO_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(r.OutLength, c.needed);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xA5), static_cast<long>(buffer.size()));

        r.OutData = nullptr;
        r.OutCapacity = 4096;
        EXPECT_EQ(c.op(r), KVO_ERR_BUFFER_TOO_SMALL);
    }
}

TEST_F(BuiltinConfig, RequestsOutsideTheReaderAreRefused)
{
    DeviceClient m4, m2;
    ASSERT_EQ(m4.Open("Vantrel_COM1"), KVO_OK);
    ASSERT_EQ(m2.Open("Vantrel_COM3"), KVO_OK);
    struct Case {
        const char *what;
        int32_t expected;
        std::function<int32_t()> op;
    };
    const std::vector<Case> cases = {
        {"unknown component", KVO_ERR_NOT_SUPPORTED, [&] { return m4.Get(77, 0, 1); }},
        {"unknown property", KVO_ERR_NOT_SUPPORTED, [&] { return m4.Get(130, 99, 1); }},
        {"unknown function", KVO_ERR_NOT_SUPPORTED, [&] { return m4.Call(130, 200); }},
        {"no contactless unit", KVO_ERR_NOT_SUPPORTED,
         [&] {
             return m2.Call(14, 129, {0x3E, 0xDF, 0x7E, 1, 1});
         }},
        {"read-only model", KVO_ERR_NOT_SUPPORTED,
         [&] {
             return m4.Set(0, 0, 2, {'X', 0});
         }},
        {"read-only status", KVO_ERR_NOT_SUPPORTED,
         [&] {
             return m4.Set(130, 0, 1, {0, 0, 0, 0});
         }},
        {"text read as int32", KVO_ERR_BAD_ARGUMENT, [&] { return m4.Get(0, 0, 1); }},
        {"unknown form", KVO_ERR_BAD_ARGUMENT, [&] { return m4.Get(130, 0, 9); }},
        {"colour out of range", KVO_ERR_BAD_ARGUMENT,
         [&] {
             return m4.Set(129, 0, 1, {7, 0, 0, 0});
         }},
        {"int32 of three bytes", KVO_ERR_BAD_ARGUMENT,
         [&] {
             return m4.Set(129, 0, 1, {2, 0, 0});
         }},
        {"motorised intake as int32", KVO_ERR_BAD_ARGUMENT,
         [&] {
             return m4.Set(130, 3, 1, {1, 0, 0, 0});
         }},
        {"intake byte not 00/01", KVO_ERR_BAD_ARGUMENT, [&] { return m4.Set(130, 3, 3, {2}); }},
        {"short contactless command", KVO_ERR_BAD_ARGUMENT,
         [&] {
             return m4.Call(14, 129, {0x3E, 0xDF, 0x7E, 1});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(), c.expected);
    }
}

TEST_F(BuiltinConfig, SettingsReadBackInTheirForm)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Vantrel_COM1"), KVO_OK);
    struct Case {
        int32_t component, property, form;
        std::vector<uint8_t> value;
    };
    for (const Case &c :
         {Case{129, 0, 1, {2, 0, 0, 0}}, Case{130, 4, 1, {0x10, 0x20, 0, 0}}, Case{130, 255, 3, {1}},
          Case{2, 46, 4, {0}}, Case{2, 46, 3, {0}}, Case{130, 3, 3, {1}}}) {
        SCOPED_TRACE(std::to_string(c.component) + "/" + std::to_string(c.property));
        ASSERT_EQ(device.Set(c.component, c.property, c.form, c.value), KVO_OK);
        ASSERT_EQ(device.Get(c.component, c.property, c.form), KVO_OK);
        EXPECT_EQ(
            std::vector<uint8_t>(device.record.OutData, device.record.OutData + device.record.OutLength),
            c.value);
    }
}

TEST_F(BuiltinConfig, ConfigurationIsLookedForInTheUsualPlacesInOrder)
{
    const fs::path xdgFile = dir_ / "pelmora" / "vreader.json";
    const fs::path envFile = dir_ / "elsewhere.json";
    WriteFile(envFile, kSmallConfig);

    // The variable names the file to use.
    ::setenv("PELMORA_VREADER_CONFIG", envFile.c_str(), 1);
    EXPECT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    EXPECT_EQ(Enumerate(), std::vector<std::string>{"Only_One"});

    // Without it, the user's configuration folder.
    ::unsetenv("PELMORA_VREADER_CONFIG");
    EXPECT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    EXPECT_EQ(Enumerate().front(), "Vantrel_COM1");
    WriteFile(xdgFile, std::string(kSmallConfig));
    EXPECT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    EXPECT_EQ(Enumerate(), std::vector<std::string>{"Only_One"});

    // XDG_CONFIG_HOME unset: $HOME/.config.
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", dir_.c_str(), 1);
    WriteFile(dir_ / ".config" / "pelmora" / "vreader.json", kSmallConfig);
    EXPECT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    EXPECT_EQ(Enumerate(), std::vector<std::string>{"Only_One"});

    // A named file that cannot be read: the built-in configuration.
    ::setenv("PELMORA_VREADER_CONFIG", (dir_ / "missing.json").c_str(), 1);
    EXPECT_NE(KvoReloadConfig(nullptr), KVO_OK);
    EXPECT_EQ(Enumerate().front(), "Vantrel_COM1");
}

TEST_F(BuiltinConfig, InstanceFieldsOverrideTheirModel)
{
    ASSERT_EQ(KvoLoadConfigText(kSmallConfig), KVO_OK);
    DeviceClient device;
    ASSERT_EQ(device.Open("Only_One"), KVO_OK);
    ASSERT_EQ(device.Get(0, 1, 2), KVO_OK);
    EXPECT_EQ(device.Text(), "OVERRIDDEN");
    EXPECT_EQ(device.Set(130, 3, 3, {1}), KVO_OK); // motorised, as the model says
}

TEST_F(BuiltinConfig, UnusableConfigurationFallsBackToTheBuiltInOne)
{
    const std::vector<std::string> builtin = Enumerate();
    for (
        const char *text : {
            "",
            "{ not json",
            "[1, 2]",
            R"({"instances": []})",
            R"({"instances": [{"name": "A", "model": "Nowhere"}]})",
            R"({"models": [{"name": "M", "latch": "yes"}], "instances": [{"name": "A", "model": "M"}]})",
            R"({"models": [{"name": "M"}], "instances": [{"name": "A", "model": "M", "deck": ["x"]}]})",
            R"({"models": [{"name": "M"}], "hand": {"seatMs": 0}, "instances": [{"name": "A", "model": "M"}]})",
            R"({"models": [{"name": "M", "transport": "hover"}], "instances": [{"name": "A", "model": "M"}]})",
            R"({"models": [{"name": "M"}], "instances": [{"name": "A", "model": "M"}, {"name": "A", "model": "M"}]})",
        }) {
        SCOPED_TRACE(text);
        ASSERT_EQ(KvoLoadConfigText(kSmallConfig), KVO_OK);
        EXPECT_NE(KvoLoadConfigText(text), KVO_OK);
        EXPECT_EQ(Enumerate(), builtin);
    }
    EXPECT_NE(KvoLoadConfigText(nullptr), KVO_OK);
    EXPECT_EQ(Enumerate(), builtin);
}

TEST_F(BuiltinConfig, ReloadingForgetsOpenHandles)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Vantrel_COM1"), KVO_OK);
    ASSERT_EQ(KvoLoadConfigText(kSmallConfig), KVO_OK);
    EXPECT_EQ(device.TransportStatus(), -1);
    EXPECT_EQ(device.Close(), KVO_ERR_BAD_HANDLE);
}

TEST_F(BuiltinConfig, TraceHasALinePerOperationWithItsReply)
{
    const fs::path trace = dir_ / "trace.txt";
    const std::string config = R"({
      "trace": ")" + trace.string() +
                               R"(",
      "models": [ { "name": "Tolvane M2", "transport": "motorised" } ],
      "instances": [ { "name": "R", "model": "Tolvane M2" } ] })";
    ASSERT_EQ(KvoLoadConfigText(config.c_str()), KVO_OK);

    DeviceClient device;
    ASSERT_EQ(device.Open("R"), KVO_OK);
    device.Set(129, 0, 1, {2, 0, 0, 0});
    device.Call(1, 128);
    device.Get(130, 0, 1);
    device.Get(0, 7, 2);
    device.Close();

    const std::string h = " R #" + std::to_string(device.handle) + " ";
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(' '))); // without the time
    EXPECT_EQ(lines, (std::vector<std::string>{
                         h + "Open -> 0",
                         h + "Set c=129 p=0 t=1 in=02000000 -> 0",
                         h + "Call c=1 f=128 in= -> 0 st=0 out=",
                         h + "Get c=130 p=0 t=1 -> 0 out=00000000",
                         h + "Get c=0 p=7 t=2 -> 50 out=",
                         h + "Close -> 0",
                     }));
}

} // namespace

namespace {

std::string Origin()
{
    char text[4096];
    return KvoConfigOrigin(text, sizeof text) == KVO_OK ? std::string(text) : std::string("(failed)");
}

TEST_F(BuiltinConfig, SaysWhereItsConfigurationCameFrom)
{
    EXPECT_NE(Origin().find("the built-in configuration (PELMORA_VREADER_CONFIG is not set"),
              std::string::npos)
        << Origin();

    const fs::path file = dir_ / "mine.json";
    WriteFile(file, kSmallConfig);
    ASSERT_EQ(KvoReloadConfig(file.c_str()), KVO_OK);
    EXPECT_EQ(Origin(), file.string());

    ASSERT_NE(KvoReloadConfig((dir_ / "missing.json").c_str()), KVO_OK);
    EXPECT_EQ(Origin(),
              "the built-in configuration, because " + (dir_ / "missing.json").string() + " cannot be read");

    WriteFile(file, "{ not json");
    ASSERT_NE(KvoReloadConfig(file.c_str()), KVO_OK);
    EXPECT_EQ(Origin().rfind("the built-in configuration, because " + file.string() + " is not usable: ", 0),
              0u)
        << Origin();

    char small[4];
    EXPECT_EQ(KvoConfigOrigin(small, sizeof small), KVO_ERR_BUFFER_TOO_SMALL);
}

TEST_F(BuiltinConfig, TracesToTheFileTheHostNamesAlsoAfterAReload)
{
    const fs::path trace = dir_ / "trace.txt";
    ASSERT_EQ(KvoSetTrace(trace.c_str()), KVO_OK);
    ASSERT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    int32_t handle = 0;
    ASSERT_EQ(KvoOpen("Vantrel_COM1", &handle), KVO_OK);
    KvoClose(handle);
    ASSERT_EQ(KvoSetTrace(nullptr), KVO_OK);
    KvoOpen("Vantrel_COM1", &handle); // no longer traced
    KvoClose(handle);

    std::ifstream in(trace);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Vantrel_COM1 #"), std::string::npos);
    EXPECT_NE(lines[0].find(" Open -> 0"), std::string::npos);
    EXPECT_NE(lines[1].find(" Close -> 0"), std::string::npos);
}

} // namespace
