#pragma once
// A scripted device-access library for the program's tests. A device link
// made on it (a window's, a session's) goes through it; it records every call with a
// copy of the request record as it was at the call, and answers from simple
// reader state (instances, model, transport status) or from rules a test
// adds for particular requests.

#include "device/kvo.h"
#include "support/printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

using namespace pelmora;

struct KvoCallRecord {
    std::string op; // Enum, Open, Close, Get, Set, Call, Wait
    int32_t handle = 0;
    QByteArray name;      // Open only
    DeviceRecord request; // as the program handed it over
    QString line;         // compact form, see Line()
};

class ScriptedKvo : public KvoLibrary {
public:
    ScriptedKvo();
    ~ScriptedKvo() override;

    // --- reader state behind the default answers ---
    std::vector<QByteArray> instances{"Vantrel_COM1"};
    int32_t enumEndCode = 62; // result after the last instance
    int32_t openResult = 0;
    int32_t nextHandle = 81;
    QByteArray model = "Tolvane M2"; // component 0, property 0
    int32_t modelResult = 0;
    QByteArray softwareId = "TEST 1.0";
    int32_t softwareIdResult = 0;
    int transportStatus = 0; // component 130, property 0 (low byte)
    int32_t transportResult = 0;
    // What KvoPcscReaders answers: pcscd up with these readers' instances,
    // or a failure code (1062 no pcscd, 50 no PC/SC); never a recorded call.
    int32_t pcscResult = 0;
    QList<QByteArray> pcscReaders;
    int pcscQueries = 0;

    // A rule answers requests of one operation on one component with one
    // function (Call, Wait) or property (Get, Set); -1 matches any. Newer
    // rules win; `times` limits how often a rule applies (-1: always).
    using Answer = std::function<int32_t(DeviceRecord &)>;
    void On(const std::string &op, int component, int code, Answer answer, int times = -1);

    std::vector<KvoCallRecord> calls;
    // The compact lines of all calls, optionally without some operations
    // (e.g. {"Wait"}).
    QStringList Lines(const std::vector<std::string> &skipOps = {}) const;
    void Clear() { calls.clear(); }

    // "Get c130 p0 t1", "Set c129 p0 t1 in=02 00 00 00", "Call c1 f128 in=",
    // "Wait ctl0 to0", "Open Vantrel_COM1", "Close 81", "Enum".
    static QString Line(const std::string &op, int32_t handle, const QByteArray &name, const DeviceRecord &r);

    int32_t KvoEnum(DeviceRecord &request) override;
    int32_t KvoOpen(const QByteArray &name, int32_t &handle) override;
    int32_t KvoClose(int32_t handle) override;
    int32_t KvoGet(int32_t handle, DeviceRecord &request) override;
    int32_t KvoSet(int32_t handle, DeviceRecord &request) override;
    int32_t KvoCall(int32_t handle, DeviceRecord &request) override;
    int32_t KvoWait(int32_t handle, DeviceRecord &request) override;
    int32_t KvoPcscReaders(QList<QByteArray> &names) override;

private:
    struct Rule {
        std::string op;
        int component;
        int code;
        Answer answer;
        int times;
    };
    std::vector<Rule> rules_;
    void Record(const std::string &op, int32_t handle, const QByteArray &name, const DeviceRecord &r);
    bool Apply(const std::string &op, DeviceRecord &r, int32_t &result);
};

// Helpers for answers.
void SetReply(DeviceRecord &r, const QByteArray &bytes);    // OutData/OutLength
void SetTextReply(DeviceRecord &r, const QByteArray &text); // counts a NUL
QByteArray Hex(const QByteArray &bytes);                    // "02 00 00 00"
QByteArray FromHex(const char *spaced);                     // "90 00" -> bytes
