#include "platform/FreedMemory.h"

#include "platform/Tasks.h"

#include <malloc.h>

namespace FreedMemory {

void releaseSoon()
{
    Tasks::start(TaskPriority::Background, [] { release(); });
}

void release()
{
    ::malloc_trim(0);
}

void limitArenas()
{
    ::mallopt(M_ARENA_MAX, 4);
}

} // namespace FreedMemory
