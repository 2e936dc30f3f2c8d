#pragma once
// Before the first dump of a backup run the tools must match the client
// library: gbak of another version fails, or writes a backup the server
// cannot read. The program's folder holds gbak, gfix and firebird.msg with
// their versioned copies (gbak_3.0.11.33637, firebird_2.5.msg, ...); this
// puts the copies matching the client in place, and does the same for the
// message file of the Firebird root, keeping every replaced file under its
// versioned name. A file with no matching copy is left as it is.

namespace tn {

void AlinharFerramentasFirebird();

} // namespace tn
