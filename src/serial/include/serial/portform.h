// What port selection and save need from the window: which entries of the two lists are
// selected, and the modal messages. Entry texts are fixed (portlists.h); typed text in either
// list's edit field leaves no entry selected.
#pragma once

#include "serial/messagebox.h"

class PortForm : public MessagePresenter
{
public:
    static constexpr int kNoEntry = -1;

    virtual int selectedPortEntry() const = 0; // index in Combo1, or kNoEntry
    virtual int selectedRateEntry() const = 0; // index in Combo2, or kNoEntry
    // Select an entry programmatically; runs no handler.
    virtual void selectPortEntry(int index) = 0;
    virtual void selectRateEntry(int index) = 0;
};
