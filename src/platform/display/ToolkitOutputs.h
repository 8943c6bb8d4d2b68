#pragma once

// Lets this process's toolkit take in the compositor's outputs as they are now: on Qt's own
// Wayland connection, one round trip for new outputs to be bound and one for their properties.
// Does nothing outside a Qt GUI application on Wayland, or off its main thread.
//
// Qt 6.4's Wayland client frees its screen of an output the compositor removes but leaves the
// output's proxy listening: an output bound at one dispatch and removed before its properties
// came then hands them to freed memory. The main thread waits in our display calls while the
// compositor adds and removes our monitors, so Qt may see one appear only once it is already
// gone. Called whenever one of ours has come and before one of ours goes, this closes that gap.
void letToolkitTakeInOutputs();
