#pragma once
// Device paths offered as machine ports beside the detected USB bridges, for running the
// application against a simulated machine on a pseudo-terminal.
#include <QStringList>

// The entries of the colon-separated environment variable VANTREL_EXTRA_PORTS, empty ones skipped.
QStringList extraMachinePorts();
