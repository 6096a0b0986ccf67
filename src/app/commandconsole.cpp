#include "app/commandconsole.h"

#include "base/eventlog.h"
#include "base/hex.h"
#include "base/linetext.h"
#include "base/wholefile.h"
#include "device/contractnames.h"
#include "device/resultname.h"
#include "smartcard/apdu.h"
#include "smartcard/apduscript.h"
#include "smartcard/scevents.h"
#include "smartcard/statusword.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace pelmora {

namespace {

// A script runs a whole file; one that never ends is not a user's intent.
constexpr qint64 kMaxScriptBytes = 1 << 20;

QString ExchangeStatusLine(const ApduExchange &e)
{
    return QStringLiteral("< ") + StatusWordHex(e.Sw1, e.Sw2) + QStringLiteral("  ") +
           StatusWordText(e.Sw1, e.Sw2) + QStringLiteral("  (%1 ms)").arg(e.ElapsedMs);
}

// The number an editable list shows: the chosen entry's, or the one typed
// ("130", "0x82", "transport (130)").
std::optional<int32_t> ComboNumber(const QComboBox *box)
{
    const QString text = box->currentText().trimmed();
    const int index = box->findText(text);
    if (index >= 0 && box->itemData(index).isValid())
        return box->itemData(index).toInt();
    static const QRegularExpression number(
        QStringLiteral("^(?:.*\\()?\\s*(0[xX][0-9A-Fa-f]+|-?\\d+)\\s*\\)?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = m.captured(1).toLongLong(&ok, 0);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int32_t(v);
}

void FillCombo(QComboBox *box, const std::vector<ContractName> &names)
{
    box->clear();
    for (const ContractName &n : names)
        box->addItem(QStringLiteral("%1 (%2)").arg(n.name).arg(n.number), n.number);
}

QString NameOf(const std::vector<ContractName> &names, int32_t number)
{
    for (const ContractName &n : names)
        if (n.number == number)
            return n.name + QStringLiteral(" (%1)").arg(number);
    return QString::number(number);
}

} // namespace

CommandConsole::CommandConsole(SmartCardReader &reader, RequestGate &gate, std::function<bool()> deviceOpen,
                               QWidget *owner)
    : QWidget(owner, Qt::Window), reader_(reader), gate_(gate), deviceOpen_(std::move(deviceOpen)),
      runner_(reader)
{
    setObjectName(QStringLiteral("frmCommands"));
    setWindowTitle(QStringLiteral("Commands"));
    resize(720, 520);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(BuildApduTab(), QStringLiteral("&APDU"));
    tabs_->addTab(BuildDeviceTab(), QStringLiteral("&Device request"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
}

// --- the APDU tab -----------------------------------------------------------

QWidget *CommandConsole::BuildApduTab()
{
    auto *tab = new QWidget;
    targetBox_ = new QComboBox;
    targetBox_->setObjectName(QStringLiteral("targetBox"));
    for (uint8_t slot = 0; slot <= 7; ++slot)
        targetBox_->addItem(SlotName(slot), slot);
    connect(targetBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { runner_.SetTarget(uint8_t(targetBox_->itemData(index).toInt())); });

    auto *reset = new QPushButton(QStringLiteral("&Reset"));
    reset->setToolTip(QStringLiteral("Activate the target again and show its ATR"));
    connect(reset, &QPushButton::clicked, this, &CommandConsole::ResetTarget);
    auto *script = new QPushButton(QStringLiteral("Run &script..."));
    script->setToolTip(
        QStringLiteral("One APDU per line, # comments, reset, => 90 00 to expect a status word"));
    connect(script, &QPushButton::clicked, this, &CommandConsole::OpenScript);
    auto *copy = new QPushButton(QStringLiteral("&Copy"));
    connect(copy, &QPushButton::clicked, this, &CommandConsole::CopyTranscript);
    auto *save = new QPushButton(QStringLiteral("Sa&ve..."));
    connect(save, &QPushButton::clicked, this, &CommandConsole::SaveTranscript);
    auto *clear = new QPushButton(QStringLiteral("C&lear"));
    connect(clear, &QPushButton::clicked, this, [this] { transcript_->clear(); });

    auto *top = new QHBoxLayout;
    auto *targetLabel = new QLabel(QStringLiteral("&Target:"));
    targetLabel->setBuddy(targetBox_);
    top->addWidget(targetLabel);
    top->addWidget(targetBox_);
    top->addWidget(reset);
    top->addStretch();
    top->addWidget(script);
    top->addWidget(copy);
    top->addWidget(save);
    top->addWidget(clear);

    transcript_ = new QPlainTextEdit;
    transcript_->setObjectName(QStringLiteral("transcript"));
    transcript_->setReadOnly(true);
    transcript_->setLineWrapMode(QPlainTextEdit::NoWrap);
    transcript_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    commandLine_ = new QLineEdit;
    commandLine_->setObjectName(QStringLiteral("commandLine"));
    commandLine_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    commandLine_->setPlaceholderText(QStringLiteral("APDU in hex, e.g. 00 A4 04 00 07 A0 00 00 00 03 10 10"));
    commandLine_->installEventFilter(this);
    auto *send = new QPushButton(QStringLiteral("Se&nd"));
    auto sendLine = [this] {
        const QString text = commandLine_->text();
        if (text.trimmed().isEmpty())
            return;
        SendText(text);
        commandLine_->clear();
    };
    connect(send, &QPushButton::clicked, this, sendLine);
    connect(commandLine_, &QLineEdit::returnPressed, this, sendLine);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(commandLine_);
    bottom->addWidget(send);

    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addWidget(transcript_);
    layout->addLayout(bottom);
    return tab;
}

void CommandConsole::SetTarget(uint8_t slot)
{
    targetBox_->setCurrentIndex(targetBox_->findData(slot));
}

bool CommandConsole::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == commandLine_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            RecallHistory(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandConsole::RecallHistory(int step)
{
    historyAt_ = std::clamp(historyAt_ + step, 0, int(history_.size()));
    commandLine_->setText(historyAt_ < history_.size() ? history_.at(historyAt_) : QString());
}

void CommandConsole::Say(const QString &line)
{
    transcript_->appendPlainText(line);
}

QString CommandConsole::Transcript() const
{
    return transcript_->toPlainText();
}

void CommandConsole::CopyTranscript()
{
    QGuiApplication::clipboard()->setText(Transcript());
}

std::optional<QString> CommandConsole::SaveTranscriptTo(const QString &path) const
{
    return WriteWholeFile(path, (Transcript() + u'\n').toUtf8());
}

void CommandConsole::SaveTranscript()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the transcript"),
                                                      QStringLiteral("commands.txt"));
    if (path.isEmpty())
        return;
    if (const std::optional<QString> failure = SaveTranscriptTo(path))
        Say(QStringLiteral("! Not saved: ") + *failure);
}

void CommandConsole::ShowTarget(const TargetReady &ready)
{
    const QString slot = SlotName(runner_.Target());
    switch (ready.kind) {
    case TargetReady::Kind::Ready: break;
    case TargetReady::Kind::Activated: Say(slot + QStringLiteral(": ATR ") + SpacedHex(ready.Atr)); break;
    case TargetReady::Kind::PoweredAgain:
        Say(slot + QStringLiteral(": powered up again, ATR ") + SpacedHex(ready.Atr));
        break;
    case TargetReady::Kind::Failed: Say(QStringLiteral("! ") + OneLineText(ready.Failure)); break;
    }
}

bool CommandConsole::EnsureReady(bool reset)
{
    if (!deviceOpen_()) {
        Say(QStringLiteral("! The reader is not open"));
        return false;
    }
    const TargetReady ready = runner_.Ready(reset);
    ShowTarget(ready);
    return ready.Ok();
}

void CommandConsole::ShowStep(const StepOutcome &outcome)
{
    ShowTarget(outcome.target);
    for (const ApduExchange &e : outcome.exchanges) {
        Say(QStringLiteral("> ") + SpacedHex(e.Command) +
            (e.FollowUp ? QStringLiteral("   (follow-up)") : QString()));
        if (!e.Answered) {
            Say(QStringLiteral("! No response: ") + e.Failure);
            continue;
        }
        for (const QString &row : HexAsciiRows(e.Data))
            Say(QStringLiteral("< ") + row);
        Say(ExchangeStatusLine(e));
    }
}

void CommandConsole::SendText(const QString &text)
{
    if (history_.isEmpty() || history_.constLast() != text)
        history_ << text;
    historyAt_ = int(history_.size());
    QString error;
    const std::optional<QByteArray> command = CommandFromText(text, &error);
    if (!command) {
        Say(QStringLiteral("! ") + OneLineText(error) + QStringLiteral(": nothing sent"));
        return;
    }
    gate_.Run([this, bytes = *command] {
        if (!deviceOpen_()) {
            Say(QStringLiteral("! The reader is not open"));
            return;
        }
        ScriptStep step;
        step.command = bytes;
        // A command typed by hand is shown whatever its status word says.
        ShowStep(runner_.Run(step, QStringLiteral("the command")));
    });
}

void CommandConsole::ResetTarget()
{
    gate_.Run([this] { EnsureReady(true); });
}

bool CommandConsole::RunScript(const QString &script)
{
    const ApduScript parsed = ParseApduScript(script);
    if (!parsed.errors.isEmpty()) {
        for (const QString &e : parsed.errors)
            Say(QStringLiteral("! ") + e);
        Say(QStringLiteral("! The script was not run"));
        return false;
    }
    // Run later when a card step holds the gate: the script is kept by value.
    auto passed = std::make_shared<bool>(false);
    gate_.Run([this, parsed, passed] {
        if (!EnsureReady(false))
            return;
        for (const ScriptStep &step : parsed.steps) {
            const StepOutcome outcome = runner_.Run(step, QStringLiteral("line %1").arg(step.line));
            ShowStep(outcome);
            if (!outcome.passed) {
                if (outcome.target.Ok())
                    Say(QStringLiteral("! ") + OneLineText(outcome.failure));
                return;
            }
        }
        Say(QStringLiteral("Script done: %1 lines run").arg(parsed.steps.size()));
        *passed = true;
    });
    return *passed;
}

void CommandConsole::OpenScript()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Run a script"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Say(QStringLiteral("! Cannot open ") + path + QStringLiteral(": ") + file.errorString());
        return;
    }
    if (file.size() > kMaxScriptBytes) {
        Say(QStringLiteral("! ") + path + QStringLiteral(" is larger than 1 MB: not run"));
        return;
    }
    Say(QStringLiteral("Script ") + path);
    RunScript(QString::fromUtf8(file.readAll()));
}

// --- the device request tab -------------------------------------------------

QWidget *CommandConsole::BuildDeviceTab()
{
    auto *tab = new QWidget;
    opBox_ = new QComboBox;
    opBox_->setObjectName(QStringLiteral("operationBox"));
    for (RequestOperation op :
         {RequestOperation::Get, RequestOperation::Set, RequestOperation::Call, RequestOperation::Wait})
        opBox_->addItem(QString::fromLatin1(OperationName(op)), int(op));
    componentBox_ = new QComboBox;
    componentBox_->setObjectName(QStringLiteral("componentBox"));
    componentBox_->setEditable(true);
    FillCombo(componentBox_, ComponentNames());
    memberBox_ = new QComboBox;
    memberBox_->setObjectName(QStringLiteral("memberBox"));
    memberBox_->setEditable(true);
    typeBox_ = new QComboBox;
    typeBox_->setObjectName(QStringLiteral("typeBox"));
    FillCombo(typeBox_, TypeNames());
    inDataLine_ = new QLineEdit;
    inDataLine_->setObjectName(QStringLiteral("inDataLine"));
    inDataLine_->setPlaceholderText(QStringLiteral("in-data in hex, e.g. 01 00 00 00"));
    timeoutBox_ = new QSpinBox;
    timeoutBox_->setRange(0, 60000);
    timeoutBox_->setSuffix(QStringLiteral(" ms"));
    connect(opBox_, &QComboBox::currentIndexChanged, this, &CommandConsole::FillMembers);
    connect(componentBox_, &QComboBox::currentIndexChanged, this, &CommandConsole::FillMembers);
    connect(memberBox_, &QComboBox::currentIndexChanged, this, &CommandConsole::FollowPropertyType);
    FillMembers();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Operation:"), opBox_);
    form->addRow(QStringLiteral("&Component:"), componentBox_);
    form->addRow(QStringLiteral("&Property / function:"), memberBox_);
    form->addRow(QStringLiteral("&Type:"), typeBox_);
    form->addRow(QStringLiteral("&In-data:"), inDataLine_);
    form->addRow(QStringLiteral("Wait ti&me-out:"), timeoutBox_);
    auto *send = new QPushButton(QStringLiteral("Se&nd request"));
    send->setObjectName(QStringLiteral("sendRequestButton"));
    connect(send, &QPushButton::clicked, this, &CommandConsole::SendDeviceRequestFromForm);
    connect(inDataLine_, &QLineEdit::returnPressed, this, &CommandConsole::SendDeviceRequestFromForm);

    deviceTranscript_ = new QPlainTextEdit;
    deviceTranscript_->setObjectName(QStringLiteral("deviceTranscript"));
    deviceTranscript_->setReadOnly(true);
    deviceTranscript_->setLineWrapMode(QPlainTextEdit::NoWrap);
    deviceTranscript_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(send, 0, Qt::AlignRight);
    layout->addWidget(deviceTranscript_);
    return tab;
}

void CommandConsole::FillMembers()
{
    const auto op = RequestOperation(opBox_->currentData().toInt());
    memberBox_->clear();
    if (op == RequestOperation::Wait)
        FillCombo(memberBox_, WaitControlNames());
    else if (const std::optional<int32_t> component = ComboNumber(componentBox_))
        FillCombo(memberBox_,
                  op == RequestOperation::Call ? FunctionNames(*component) : PropertyNames(*component));
    componentBox_->setEnabled(op != RequestOperation::Wait);
    typeBox_->setEnabled(op == RequestOperation::Get || op == RequestOperation::Set);
    inDataLine_->setEnabled(op == RequestOperation::Set || op == RequestOperation::Call);
    timeoutBox_->setEnabled(op == RequestOperation::Wait);
    FollowPropertyType();
}

void CommandConsole::FollowPropertyType()
{
    const auto op = RequestOperation(opBox_->currentData().toInt());
    if (op != RequestOperation::Get && op != RequestOperation::Set)
        return;
    const std::optional<int32_t> component = ComboNumber(componentBox_);
    const std::optional<int32_t> property = ComboNumber(memberBox_);
    if (!component || !property)
        return;
    // A property the contract does not name keeps the form the user chose.
    if (const std::optional<int32_t> type = PropertyType(*component, *property))
        typeBox_->setCurrentIndex(typeBox_->findData(*type));
}

void CommandConsole::SendDeviceRequestFromForm()
{
    RawRequest f;
    f.op = RequestOperation(opBox_->currentData().toInt());
    const std::optional<int32_t> component = ComboNumber(componentBox_);
    const std::optional<int32_t> code = ComboNumber(memberBox_);
    if ((f.op != RequestOperation::Wait && !component) || !code) {
        deviceTranscript_->appendPlainText(QStringLiteral("! Give the component and the property or function "
                                                          "by name or number: nothing sent"));
        return;
    }
    f.component = component.value_or(0);
    f.code = *code;
    f.type = f.op == RequestOperation::Wait ? timeoutBox_->value() : typeBox_->currentData().toInt();
    if (inDataLine_->isEnabled() && !inDataLine_->text().trimmed().isEmpty()) {
        QString error;
        const std::optional<QByteArray> bytes = BytesFromHexText(inDataLine_->text(), &error);
        if (!bytes) {
            deviceTranscript_->appendPlainText(QStringLiteral("! In-data: ") + OneLineText(error) +
                                               QStringLiteral(": nothing sent"));
            return;
        }
        f.inData = *bytes;
    }
    SendDeviceRequest(f);
}

void CommandConsole::SendDeviceRequest(const RawRequest &f)
{
    gate_.Run([this, f] {
        QString request = QString::fromLatin1(OperationName(f.op));
        if (f.op == RequestOperation::Wait) {
            request += QStringLiteral(" control %1, time-out %2 ms").arg(f.code).arg(f.type);
        } else {
            const auto members =
                f.op == RequestOperation::Call ? FunctionNames(f.component) : PropertyNames(f.component);
            request += u' ' + NameOf(ComponentNames(), f.component) + QStringLiteral(" / ") +
                       NameOf(members, f.code);
            if (f.op != RequestOperation::Call)
                request += QStringLiteral(", type ") + NameOf(TypeNames(), f.type);
            if (f.op != RequestOperation::Get)
                request += QStringLiteral(", in ") +
                           (f.inData.isEmpty() ? QStringLiteral("nothing") : SpacedHex(f.inData));
        }
        if (!deviceOpen_()) {
            deviceTranscript_->appendPlainText(request + QStringLiteral("\n! The reader is not open"));
            return;
        }
        const RawReply reply = SendRawRequest(reader_.Link(), f);
        const QString answer = QStringLiteral("-> %1, Status %2, OutLength %3")
                                   .arg(ResultText(reply.result))
                                   .arg(reply.status)
                                   .arg(reply.outLength);
        LogEvent(QStringLiteral("Commands: ") + request + u' ' + answer);
        deviceTranscript_->appendPlainText(request);
        deviceTranscript_->appendPlainText(answer);
        if (f.op == RequestOperation::Wait && reply.ok())
            deviceTranscript_->appendPlainText(QStringLiteral("   from %1 / %2")
                                                   .arg(NameOf(ComponentNames(), reply.component))
                                                   .arg(reply.function));
        for (const QString &row : HexAsciiRows(reply.outData))
            deviceTranscript_->appendPlainText(QStringLiteral("   ") + row);
    });
}

QString CommandConsole::DeviceTranscript() const
{
    return deviceTranscript_->toPlainText();
}

} // namespace pelmora
