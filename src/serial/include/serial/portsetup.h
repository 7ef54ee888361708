// Port selection, the save of the port settings, and their restore at start-up. Plain C++ over
// the serial control interface and the window's port lists; comm.set is read and written by
// settingsfile.h. A step the serial control refuses is skipped and the procedure goes on.
#pragma once

#include "serial/linkstate.h"
#include "serial/portform.h"
#include "serial/serialcontrol.h"

#include <filesystem>

class PortSetup
{
public:
    // settingsFile: the comm.set beside the executable.
    PortSetup(SerialControl& port, PortForm& form, LinkState& link,
              std::filesystem::path settingsFile);

    // Click of Combo1: reopen the link on the selected entry at CommRate.
    void portSelected();
    // Click of cmdCom: apply both lists, reopen, store comm.set, confirm.
    void save();
    // Arms the receive event after every open: RThreshold 1, binary input.
    void OpenOnComm();

    // Start-up restore step 1: CommNum and CommRate from comm.set.
    void readStoredSettings();
    // Start-up restore steps 2 to 7: set up the control, select the stored rate and port (the
    // port selection then opens the port).
    void restoreControl();

private:
    // Closes the port, then takes the port number of the selected entry; false (after the
    // message) when no entry is selected.
    bool closeAndTakeSelectedPort();

    SerialControl& m_port;
    PortForm& m_form;
    LinkState& m_link;
    std::filesystem::path m_settingsFile;
    bool m_storedUsable = false; // comm.set gave two numbers at the last read
};
