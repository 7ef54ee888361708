// The tool's choice of event loop, made before the QApplication exists: Qt's own poll loop
// rather than GLib's. GLib signals its wake-up descriptor whenever a socket notifier is switched
// on or off, and QSerialPort switches its write notifier on and off for every request, so under
// GLib each request costs two more system calls and one more turn of the loop.
#pragma once

void chooseEventLoop();
