#include "dialogs/frmabout.h"
frmAbout::frmAbout(QWidget *owner) : QDialog(owner) {}
