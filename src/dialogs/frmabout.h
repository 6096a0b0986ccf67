#pragma once
// The About dialog: program name, version and part number, and the attached
// reader's model and software identification as last read.

#include "device/readeridentity.h"

#include <QDialog>

namespace pelmora {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    frmAbout(QWidget *owner, const ReaderIdentity &reader);

    void cmdOK_Click();

private:
    // Fills the version and the two device lines; runs once, when the dialog
    // is built, so later changes of the reader are not followed.
    void Form_Load(const ReaderIdentity &reader);
};

} // namespace pelmora
