#include "dialogs/frmsetup.h"
struct frmSetup::Impl {};
frmSetup::frmSetup(QWidget *owner) : QDialog(owner), d(new Impl) {}
frmSetup::~frmSetup() { delete d; }
void frmSetup::btnOK_Click() { accept(); }
void frmSetup::btnCancel_Click() { reject(); }
void frmSetup::btnExit_Click() { reject(); }
