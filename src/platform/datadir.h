#pragma once
#include <QString>

namespace platform {

// The folder of the files the program writes for the WiFi transfer and the camera (the WiFi job
// file, hostID.txt, port.txt, the machine's trusted host keys, camera frames, the update feed and
// the firmware files): the application
// directory when it is writable, else the user's application data folder (created when missing).
QString dataDir();
// Makes `dir` the data folder from now on; an empty path goes back to the default.
void setDataDir(const QString &dir);

// The folder of the transfer scripts shipped beside the program: the application directory.
QString scriptDir();
// Makes `dir` the script folder from now on; an empty path goes back to the default.
void setScriptDir(const QString &dir);

// python3 as an absolute path, looked up on the PATH once ("python" when there is no python3);
// the bare name "python3" when neither is found, so that starting it fails visibly.
QString pythonInterpreter();
// Makes `program` the interpreter from now on; empty looks it up again.
void setPythonInterpreter(const QString &program);

} // namespace platform
