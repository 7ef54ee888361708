// What the benchmarks that start the real qx7719k-tool as a child stand on: the simulated sensor
// with fixed values, and a program directory whose comm.set ("5,9600") and com5 link make a tool
// started from it open COM5 on the sensor's pseudo-terminal. ok() is false, and error() says
// why, when the sensor did not start.
#pragma once

#include "programdir.h"
#include "simchild.h"

#include <string>

class FixedSensor
{
public:
    FixedSensor();

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& device() const { return m_sim.slavePath(); }
    const ProgramDir& dir() const { return m_dir; }

private:
    SimChild m_sim;
    ProgramDir m_dir;
    std::string m_error;
};
