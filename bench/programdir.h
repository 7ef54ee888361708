// A fresh program directory for one benchmark run, removed with everything in it at the end:
// the comm.set the tool reads at start-up and the comN link that names its port.
#pragma once

#include <filesystem>
#include <string>

class ProgramDir
{
public:
    ProgramDir();
    ProgramDir(const ProgramDir&) = delete;
    ProgramDir& operator=(const ProgramDir&) = delete;
    ~ProgramDir();

    const std::filesystem::path& path() const { return m_path; }

    // comm.set with "port,rate" and CR LF.
    void writeSettings(int port, int rate) const;
    // comN -> device.
    void linkPort(int port, const std::string& device) const;
    // comm.set "5,9600" and com5 -> device: a tool started here opens COM5 on device.
    void openCom5On(const std::string& device) const;

private:
    std::filesystem::path m_path;
};
