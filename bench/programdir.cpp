/*
 * Creates a uniquely named directory under the system's temporary path, puts the settings file and
 * port links in it on request, and deletes the whole tree on destruction.
 */
#include "programdir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

ProgramDir::ProgramDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ProgramDir::~ProgramDir()
{
    // With an error_code, remove_all reports failure without throwing a filesystem_error out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void ProgramDir::writeSettings(int port, int rate) const
{
    std::ofstream(m_path / "comm.set", std::ios::binary) << port << ',' << rate << "\r\n";
}

void ProgramDir::linkPort(int port, const std::string& device) const
{
    const auto link = m_path / ("com" + std::to_string(port));
    std::error_code ec;
    // create_symlink fails on an existing name, so an earlier link goes first.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(device, link);
}

void ProgramDir::openCom5On(const std::string& device) const
{
    writeSettings(5, 9600);
    linkPort(5, device);
}
