// The real program in a real (virtual) X display, as a user meets it: it
// runs a deck of cards on a motorised and on a manual virtual reader, the
// user presses SAM 1, Encode and Eject and closes the contactless card's
// message box, and afterwards the photo file, the settings store and the
// device trace say what happened. A screenshot of the window in the middle
// of a card is kept in the build folder for review.

#include "app/mainforminventory.h"
#include "layout/formbuilder.h"
#include "support/printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace pelmora;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    return condition();
}

// An Xvfb server of our own on the first free display number.
class VirtualDisplay {
public:
    bool Start()
    {
        for (int n = 70; n < 100; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            name_ = QStringLiteral(":%1").arg(n);
            server_.start(QStringLiteral("Xvfb"),
                          {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server_.waitForStarted(5000))
                return false;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            return WaitFor([&] { return QFile::exists(socket); }, 10000);
        }
        return false;
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    QString Name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// One line of the device trace: "<ms> <instance> #<handle> <request> -> ...".
QStringList TraceLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

int CountIn(const QStringList &lines, const QString &what)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.contains(what) ? 1 : 0;
    return n;
}

// The photo the program last read, put together from the READ BINARY
// replies in the trace (each reply without its status word).
QByteArray PhotoFromTrace(const QStringList &lines)
{
    QByteArray photo;
    bool reading = false;
    for (const QString &l : lines) {
        const int in = l.indexOf(QStringLiteral("Call c=2 f=133 in=00B0"));
        if (in >= 0) {
            const QByteArray apdu = QByteArray::fromHex(l.mid(in + 18, 10).toLatin1());
            const int offset = (uchar(apdu[2]) << 8) | uchar(apdu[3]);
            reading = apdu.size() == 5 && uchar(apdu[2]) < 0x80 && offset >= 2;
            if (reading && offset == 2)
                photo.clear();
        }
        const bool reply = l.contains(QStringLiteral(" c=2 f=133 st=2 out=")) ||
                           (in >= 0 && l.contains(QStringLiteral("st=0 out=")));
        if (reading && reply) {
            const QByteArray data = QByteArray::fromHex(l.section(QStringLiteral("out="), 1).toLatin1());
            photo += data.left(data.size() - 2);
            reading = false;
        }
    }
    return photo;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it): "
                             << "the end-to-end run needs a virtual X display";
        ASSERT_TRUE(display_.Start()) << "Xvfb did not start";
        ASSERT_TRUE(home_.isValid());
        trace_ = home_.filePath(QStringLiteral("trace.txt"));

        // Our own reader configuration, with a device trace.
        QFile source(QStringLiteral(PELMORA_E2E_CONFIG));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QJsonObject config = QJsonDocument::fromJson(source.readAll()).object();
        config[QStringLiteral("trace")] = trace_;
        QFile out(home_.filePath(QStringLiteral("vreader.json")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(config).toJson());
    }

    void StoreSetting(const QString &key, const QString &value)
    {
        QSettings s(SettingsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Settings/") + key, value);
    }
    QString SettingsFile() const { return home_.filePath(QStringLiteral("config/Pelmora/Pelmora.conf")); }

    void Launch()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), display_.Name());
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("PELMORA_VREADER_CONFIG"), home_.filePath(QStringLiteral("vreader.json")));
        program_.setProcessEnvironment(env);
        program_.setWorkingDirectory(home_.path());
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(QStringLiteral(PELMORA_BINARY), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // Closes the program as a user would (SIGTERM runs the normal close).
    void Close()
    {
        program_.terminate();
        ASSERT_TRUE(program_.waitForFinished(15000));
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);
    }

    bool Alive() { return program_.state() == QProcess::Running; }

    QStringList Trace() const { return TraceLines(trace_); }
    bool WaitForTrace(const QString &what, int count, int timeoutMs)
    {
        return WaitFor([&] { return CountIn(Trace(), what) >= count; }, timeoutMs);
    }

    int Tool(const QString &tool, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_.Name());
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished(15000);
        return p.exitCode();
    }

    // Clicks the middle of a main-window control. The window fills the
    // screen (no window manager), so its controls sit where the
    // proportional layout puts them.
    void Click(const char *name)
    {
        const auto find = [](const QString &n) -> const ControlRow * {
            for (const ControlRow &s : MainFormControls())
                if (s.name == n)
                    return &s;
            return nullptr;
        };
        const ControlRow *spec = find(QLatin1String(name));
        ASSERT_NE(spec, nullptr) << name;
        QRect r(spec->rect.left, spec->rect.top, spec->rect.width, spec->rect.height);
        if (const ControlRow *frame = find(spec->parent))
            r.translate(frame->rect.left, frame->rect.top);
        const double sx = kScreenWidth * double(kUnitsPerPixel) / kMainDesignWidth;
        const double sy = kScreenHeight * double(kUnitsPerPixel) / kMainDesignHeight;
        const QPointF c = QRectF(r).center();
        const int x = int(c.x() * sx / kUnitsPerPixel);
        const int y = int(c.y() * sy / kUnitsPerPixel);
        Tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                         QStringLiteral("click"), QStringLiteral("1")});
    }

    void Screenshot(const QString &file)
    {
        QDir().mkpath(QStringLiteral(PELMORA_E2E_OUTPUT));
        Tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                        QStringLiteral(PELMORA_E2E_OUTPUT "/") + file});
    }

    VirtualDisplay display_;
    QTemporaryDir home_;
    QString trace_;
    QProcess program_;
};

TEST_F(EndToEnd, MotorisedReaderWithChipStripeEncodeSamAndContactless)
{
    StoreSetting(QStringLiteral("DeviceName"), QStringLiteral("E2E_Motor"));
    StoreSetting(QStringLiteral("EjectEnable"), QStringLiteral("0")); // the user ejects
    Launch();

    // The ID card: stripe, chip, name and photo.
    const QString photoFile = home_.filePath(QStringLiteral("timage1.jpg"));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(photoFile); }, 40000)) << "no photo was read";
    QThread::msleep(700);
    ASSERT_TRUE(Alive());
    Screenshot(QStringLiteral("window.png"));
    QFile photo(photoFile);
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const QByteArray photoBytes = photo.readAll();
    EXPECT_TRUE(photoBytes.startsWith("\xFF\xD8"));
    EXPECT_EQ(photoBytes, PhotoFromTrace(Trace()));

    // SAM 1 is selected and activated.
    Click("btnSAM1");
    EXPECT_TRUE(WaitForTrace(QStringLiteral("Call c=2 f=134 in=01 -> 0"), 1, 10000));

    // Eject: the blank card comes next; write the fixed tracks on it.
    Click("btnEject");
    ASSERT_TRUE(WaitForTrace(QStringLiteral("Call c=1 f=129 in= -> 0 st=0 out=0003000000"), 1, 30000));
    QThread::msleep(1500); // processing done, the card kept in the reader
    Click("btnEncode");
    EXPECT_TRUE(WaitForTrace(QStringLiteral("Call c=130 f=131"), 1, 10000));
    EXPECT_TRUE(WaitForTrace(QStringLiteral("Wait ctl=1 to=15000 -> 0 c=130 f=131"), 1, 20000));
    const QStringList writes = Trace().filter(QStringLiteral("Call c=1 f=132 in="));
    ASSERT_EQ(writes.size(), 3);
    EXPECT_TRUE(
        writes[0].contains(QStringLiteral("in=0100") +
                           QByteArray("B99991234567890^QUILLON/MARABEL^99121011445").toHex().toUpper()));
    Click("btnEject");

    // The contactless card: its message box is answered, then the command follows.
    ASSERT_TRUE(WaitForTrace(QStringLiteral(" c=14 "), 1, 30000)) << "no contactless card";
    QThread::msleep(800);
    Tool(QStringLiteral("xdotool"),
         {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
          QStringLiteral("--name"), QStringLiteral("^Pelmora$"), QStringLiteral("windowfocus"),
          QStringLiteral("--sync"), QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(WaitForTrace(QStringLiteral("Call c=14 f=129 in=3EDF7E0101"), 1, 15000));
    ASSERT_TRUE(Alive());

    Close();
    // At exit: indicator off (the default), transport off, device closed.
    const QStringList tail = Trace().mid(Trace().size() - 3);
    ASSERT_EQ(tail.size(), 3);
    EXPECT_TRUE(tail[0].contains(QStringLiteral("Set c=129 p=0 t=1 in=00000000"))) << tail[0].toStdString();
    EXPECT_TRUE(tail[1].contains(QStringLiteral("Set c=130 p=3 t=3 in=00"))) << tail[1].toStdString();
    EXPECT_TRUE(tail[2].contains(QStringLiteral("Close"))) << tail[2].toStdString();

    QSettings store(SettingsFile(), QSettings::IniFormat);
    for (const char *key :
         {"MSRReadDirManual", "ENCCoercivity", "SmartCardEnable", "PersonalEnabled", "PhotoEnabled",
          "ContRetry", "LatchEnable", "EjectEnable", "PowerFailDetectEnable", "LEDAtExitState"})
        EXPECT_TRUE(store.contains(QStringLiteral("Settings/") + QLatin1String(key))) << key;
    EXPECT_EQ(store.value(QStringLiteral("Settings/EjectEnable")).toString(), QStringLiteral("0"));
}

TEST_F(EndToEnd, ManualReaderLatchesReleasesAndReadsOnWithdrawal)
{
    StoreSetting(QStringLiteral("DeviceName"), QStringLiteral("E2E_Manual"));
    Launch();
    // Seated and latched, processed, released, pulled out, then the read
    // made on the way out is fetched.
    ASSERT_TRUE(WaitForTrace(QStringLiteral("Call c=130 f=128"), 1, 30000));
    ASSERT_TRUE(WaitForTrace(QStringLiteral("Call c=2 f=129"), 1, 30000));
    ASSERT_TRUE(WaitForTrace(QStringLiteral("Call c=130 f=129"), 2, 30000));
    ASSERT_TRUE(WaitForTrace(QStringLiteral("Call c=1 f=129"), 1, 30000)) << "no withdrawal read";
    const QStringList trace = Trace();
    const int latch = trace.indexOf(QRegularExpression(QStringLiteral(".*Call c=130 f=128.*")));
    const int read = trace.indexOf(QRegularExpression(QStringLiteral(".*Call c=1 f=129.*")));
    EXPECT_GT(read, latch);
    EXPECT_TRUE(trace[read].contains(QByteArray(";4000001234567899=2712101000000?").toHex().toUpper()));
    ASSERT_TRUE(Alive());
    Close();
    const QStringList tail = Trace().mid(Trace().size() - 2);
    EXPECT_TRUE(tail.value(0).contains(QStringLiteral("Set c=129 p=0 t=1")));
    EXPECT_TRUE(tail.value(1).contains(QStringLiteral("Close")));
}

} // namespace
