#pragma once
// The "Commands" window: APDUs of the user's own to the card or a SAM of the
// open reader, scripts of them, and raw device requests for integrators.
// Not modal. It sends nothing unless the user asks, and a request asked for
// while a card step runs waits until the step is over.

#include "device/rawrequest.h"
#include "device/requestgate.h"
#include "smartcard/commandrunner.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

namespace pelmora {

class CommandConsole final : public QWidget {
    Q_OBJECT
public:
    // `deviceOpen` tells whether the session holds an open device now.
    CommandConsole(SmartCardReader &reader, RequestGate &gate, std::function<bool()> deviceOpen,
                   QWidget *owner = nullptr);

    // --- the APDU tab ---
    // Sends the command typed as `text` to the chosen target (activating it
    // first when needed); a text that is no command is one line of error.
    void SendText(const QString &text);
    // Re-activates the chosen target and shows its ATR.
    void ResetTarget();
    // Runs a script in scriptor's format; false when it could not run, a
    // status word was not the one expected (the transcript says where), or
    // it waits for a card step to end.
    bool RunScript(const QString &script);
    void OpenScript();
    // 0: the card, 1..7: SAMs.
    void SetTarget(uint8_t slot);

    QString Transcript() const;
    void CopyTranscript();
    void SaveTranscript();
    // Writes the transcript to `path`; the reason when it could not.
    std::optional<QString> SaveTranscriptTo(const QString &path) const;

    // --- the device request tab ---
    // Sends one request as given and shows what came back.
    void SendDeviceRequest(const RawRequest &request);
    QString DeviceTranscript() const;

    QLineEdit *CommandLine() const { return commandLine_; }
    QTabWidget *Tabs() const { return tabs_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildApduTab();
    QWidget *BuildDeviceTab();
    void FillMembers();
    // The Type box shows the chosen property's value form.
    void FollowPropertyType();
    void SendDeviceRequestFromForm();

    // Within the gate: the target ready, or why not (on the transcript).
    bool EnsureReady(bool reset);
    // Puts what making the target ready took on the transcript.
    void ShowTarget(const TargetReady &ready);
    // Puts a step's exchanges (and its target's preparation) on the transcript.
    void ShowStep(const StepOutcome &outcome);
    void Say(const QString &line);
    void RecallHistory(int step);

    SmartCardReader &reader_;
    RequestGate &gate_;
    std::function<bool()> deviceOpen_;
    CommandRunner runner_;

    QTabWidget *tabs_ = nullptr;
    QComboBox *targetBox_ = nullptr;
    QPlainTextEdit *transcript_ = nullptr;
    QLineEdit *commandLine_ = nullptr;
    QStringList history_;
    int historyAt_ = 0; // history_.size(): a new line

    QComboBox *opBox_ = nullptr;
    QComboBox *componentBox_ = nullptr;
    QComboBox *memberBox_ = nullptr;
    QComboBox *typeBox_ = nullptr;
    QLineEdit *inDataLine_ = nullptr;
    QSpinBox *timeoutBox_ = nullptr;
    QPlainTextEdit *deviceTranscript_ = nullptr;
};

} // namespace pelmora
