// The link's state shared between port selection and the transactions: the port and rate in
// use or stored, and the flag that lets the polling timer send.
#pragma once

#include <cstdint>

struct LinkState
{
    std::int16_t CommNum = 0;  // port number, 1 to 16 when it names an entry of the port list
    std::int16_t CommRate = 0; // baud rate; 0 means none stored
    bool CommOK = false;       // set by port selection and save, cleared when a send finds no port
};
