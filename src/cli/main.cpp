// qx7719k-cli: the sensor tool's rules without a window, for scripts and production lines.
#include "cli/cliargs.h"
#include "cli/exitcodes.h"
#include "cli/session.h"
#include "cli/stopsignals.h"
#include "serial/settingsplace.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

ExitCode run(Session& s)
{
    switch (s.args().command) {
    case Command::Read:
        return runRead(s);
    case Command::Poll:
        return runPoll(s);
    case Command::ParamGet:
        return runParamGet(s);
    case Command::ParamSet:
        return runParamSet(s);
    case Command::ParamDump:
        return runParamDump(s);
    case Command::ParamLoad:
        return runParamLoad(s);
    case Command::AddressGet:
        return runAddressGet(s);
    case Command::AddressSet:
        return runAddressSet(s);
    case Command::Scan:
        return runScan(s);
    case Command::Send:
        return runSend(s);
    case Command::None:
        break;
    }
    return ExitCode::Usage;
}

} // namespace

int main(int argc, char* argv[])
{
    // The signals are caught before anything else, so that none ends a transaction half-way.
    QCoreApplication app(argc, argv);
    StopSignals stop;

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const ParsedCli parsed = parseCli(args);
    if (parsed.args.help) {
        std::fputs(usageText().c_str(), stdout);
        return code(ExitCode::Done);
    }
    if (parsed.args.version) {
        std::puts("qx7719k-cli " QX_VERSION);
        return code(ExitCode::Done);
    }
    if (!parsed.error.empty()) {
        Session::printError(parsed.error);
        Session::printError("用 qx7719k-cli --help 查看用法。");
        return code(ExitCode::Usage);
    }
    // comm.set and the comN links live where the window keeps them.
    Session session(parsed.args,
                    settingsFolder(QCoreApplication::applicationDirPath().toStdString()), stop);
    return code(run(session));
}
