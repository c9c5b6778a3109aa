// A mount namespace of the process's own, for tests and benchmarks that
// mount a stand-in drive or share: what they mount stays inside the process
// and goes with it.
#pragma once

namespace MountNamespace {

// Moves the process into a mount namespace of its own, where it may mount
// (as root, else inside a user namespace of its own that maps the user to
// root). Call it while the process has one thread. False when the system
// refuses.
bool enter();

} // namespace MountNamespace
