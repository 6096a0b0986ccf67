#pragma once
// The About dialog: program name, version and part number, and the attached
// reader's model and software identification as last read.

#include <QDialog>

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *owner);
};
