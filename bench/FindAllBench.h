// find-all as a whole process: the release build, spawned over files that
// are written to the temporary folder for the run and removed after it.
#pragma once

namespace gleaner::bench {
void registerFindAll();
}
