#pragma once
// The magnetic-stripe side of the main window: the read result and track
// display, the reader's notifications and the contactless command.

#include <cstdint>

class frmMain;

class MagStripe {
public:
    explicit MagStripe(frmMain &form) : f_(form) {}

    // Fetches the read result of the card just read and shows it.
    void ProcessMagRead();
    // Blanks the magnetic-stripe area and lets it repaint.
    void ClearMagData();
    // Sends the contactless unit its command (last byte 01 for true, 03 for false).
    void ContactlessCommand(bool flag);
    // One poll of the reader's notifications (Timer2 tick).
    void PollNotifications();
    // Writes the fixed sample tracks to the card in the reader.
    void btnEncode_Click();
    // Puts the Encode button back to its idle look once the card has gone.
    void RestoreEncodeButton();

private:
    frmMain &f_;
};
