#pragma once
// The Setup dialog: device instance and reader options. Built afresh at each
// opening (the constructor runs the load step); the caller shows it modally
// with exec() and reads the results from the settings globals and the store;
// exec() returns kExitRequested when the user chose Exit.

#include "dialogs/setupcontrols.h"

#include <QDialog>
#include <vector>

class QCheckBox;

namespace pelmora {

class DeviceLink;

// Every control of the list is a member of the dialog, under its own name.
class frmSetup : public QDialog, private SetupControls {
    Q_OBJECT
public:
    // `link`: the device link the instances are listed through (the
    // session's, which may have a device open meanwhile).
    frmSetup(DeviceLink &link, QWidget *owner);

    // The dialog's result when its Exit button closed it: the program ends.
    static constexpr int kExitRequested = 2;

    void btnOK_Click();
    void btnCancel_Click();
    void btnExit_Click();

private:
    // Sets every control from the settings globals and lists the device
    // instances; runs once, when the dialog is built.
    void Form_Load();

    DeviceLink &link_;
    // Check boxes whose flag had no box state (3 or more) and which the user
    // has not touched since.
    std::vector<const QCheckBox *> keptFlags_;
};

} // namespace pelmora
