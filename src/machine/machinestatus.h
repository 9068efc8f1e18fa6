#pragma once
// Values of the link status word and the machine model index shared by the panels and the link.

// Machine model index: 0 "Vantrel Basic", 1 "Vantrel Plus", 2 "Vantrel Pro".
typedef int MachineModel;

// Values of Machine::machineStatus.
enum MachineStatus {
    NotConnected = 1,   // no confirmed link (before the first "A", after an error or a completed disconnect)
    WaitingForAck = 2,  // a message was written and its "A" has not arrived
    Ready = 4,          // the machine acknowledged or reported; the next message may go
    ReplyP = 8,         // the machine sent "P"
    ReplyQ = 16,        // the machine sent "Q"
    Disconnecting = 32  // "#" is queued or written and its "A" is awaited
};
