#pragma once

// Programming the connected instrument: its amplifier (the "Flash" item "Transmitter") or its
// sensor ("Transducer"). Each identifies the unit, asks the user, chooses and checks the
// programming file for the unit, sends it with the record sender and re-tests the unit, then
// shows a report; from access level 4 the same file can go to further units. Every way out
// puts back what the command changed: the reply time-out, the port settings where the sequence
// says so, the current folder and the pointer.
//
// Programming runs only over a direct serial line or a dial-up modem or link server (the paths
// that carry programming records); on the others both commands refuse before anything is sent.
// The port's settings are changed only on the direct serial line: on a modem or link-server
// connection the port is the modem's, not the unit's.

namespace vz::flash {

// Programs the amplifier at glDeviceID.
void FlashTransmitter();

// Programs the sensor at glDeviceID at the sensor port settings.
void FlashSensor();

}  // namespace vz::flash
