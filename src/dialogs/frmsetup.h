#pragma once
// The Setup dialog: device instance and reader options. Built afresh at each
// opening (the constructor runs the load step); the caller shows it modally
// with exec() and reads the results from the settings globals, the store and
// ExitRequested.

#include <QDialog>

class frmSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSetup(QWidget *owner);
    ~frmSetup() override;

    void btnOK_Click();
    void btnCancel_Click();
    void btnExit_Click();

private:
    // Sets every control from the settings globals and lists the device
    // instances; runs once, when the dialog is built.
    void Form_Load();

    struct Impl;
    Impl *d;
};
