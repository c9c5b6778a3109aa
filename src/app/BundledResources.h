// The resources compiled into the static library (release notes, licence
// texts, the icon). Naming their initialiser where they are read is what
// makes the linker keep them. Any thread; cheap after the first call.
#pragma once

namespace BundledResources {

void ensureRegistered();

} // namespace BundledResources
